// A settings file that cannot be read whole (here: a NUL byte, as a damaged disk or an editor
// leaves it): start-up tells the pilot once, every later save that is refused stays quiet, and
// the file keeps every byte it had.
#include "WorkflowHarness.h"

#include <QFile>

#include "QStringPrinter.h"
#include "settings/SettingsFile.h"

namespace {
QByteArray Bytes(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}
} // namespace

TEST(UnreadableSettings, ThePilotIsToldOnceAndTheFileIsNeverWrittenOver) {
  TWorkflowHarness h;
  static const char damaged[] = "[Login]\nUsername=KVR0001\n[MainForm]\nLeft=40\0\n[LastFiled]\n"
                                "LocatedAtICAO=EGLL\n";
  const QByteArray bytes(damaged, sizeof damaged - 1);
  {
    QFile file(h.SettingsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }
  h.Make();
  ASSERT_TRUE(h.Workflow->FormCreate());
  // Told once, right after the login (the timetable's first download follows).
  const std::vector<QString> told = h.Dialogs.Messages();
  ASSERT_EQ(told.size(), 2u);
  EXPECT_TRUE(told[1].startsWith(QStringLiteral("A new update for the flight schedules")));
  EXPECT_EQ(told[0], QStringLiteral("The settings file ") + h.SettingsPath() +
                         QStringLiteral(" cannot be read whole: it holds a NUL character "
                                        "(character 44).\rORBILOG leaves it as it is and uses "
                                        "the defaults; settings are not saved until the file is "
                                        "repaired or removed."));
  // Read as defaults: no last destination, the designed window position.
  EXPECT_TRUE(h.Workflow->LastFiledICAO.isEmpty());
  EXPECT_EQ(h.View.MoveCount, 0);

  h.Dialogs.Log.clear();
  TMainWorkflow &w = *h.Workflow;
  h.Dialogs.OptionsDialog = [](TAppOptions &o) {
    o.KeepOnTop = true;
    return true;
  };
  w.btnOptionsClick();
  w.SaveLastFiledLocation(QStringLiteral("LOWW"));
  w.FormClose();
  EXPECT_TRUE(h.Dialogs.Messages().empty());
  EXPECT_EQ(Bytes(h.SettingsPath()), bytes);
}
