// "Keep ORBILOG on top": the stored option reaches the window at start-up, and a confirmed
// Options dialog hands the new choice over at once; a cancelled one changes nothing.
#include "WorkflowHarness.h"

#include "settings/SettingsFile.h"

TEST(KeepOnTop, StoredChoiceReachesTheWindowAtStartUp) {
  for (bool onTop : {false, true}) {
    SCOPED_TRACE(onTop ? "on top" : "not on top");
    TWorkflowHarness h;
    ASSERT_TRUE(TSettingsFile::WriteOneString(h.SettingsPath(), QStringLiteral("MainOptions"),
                                              QStringLiteral("KeepOnTop"),
                                              onTop ? QStringLiteral("1") : QStringLiteral("0")));
    h.View.OnTop = !onTop;
    h.Started();
    EXPECT_EQ(h.View.OnTop, onTop);
  }
}

TEST(KeepOnTop, ConfirmedOptionsApplyAtOnceAndCancelledDoNot) {
  TWorkflowHarness h;
  TMainWorkflow &w = h.Started();
  EXPECT_FALSE(h.View.OnTop); // the default
  h.Dialogs.OptionsDialog = [](TAppOptions &o) {
    o.KeepOnTop = true;
    return false;
  };
  w.btnOptionsClick();
  EXPECT_FALSE(h.View.OnTop);
  h.Dialogs.OptionsDialog = [](TAppOptions &o) {
    o.KeepOnTop = true;
    return true;
  };
  w.btnOptionsClick();
  EXPECT_TRUE(h.View.OnTop);
  EXPECT_TRUE(TSettingsFile(h.SettingsPath())
                  .ReadBool(QStringLiteral("MainOptions"), QStringLiteral("KeepOnTop"), false));
}
