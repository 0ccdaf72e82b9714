// Version texts, the comparison with the own version and the whole check with its notices.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "web/VersionCheck.h"

namespace {
TVersionInfo Own(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
  TVersionInfo v;
  v.Major = a, v.Minor = b, v.Release = c, v.Build = d;
  return v;
}

class TScriptedNotices : public INoticeDialogs {
public:
  bool Dismiss = false;
  int NewShown = 0, RequiredShown = 0;
  QString Offered;
  bool ShowNewVersionNotice(const QString &latestVersion) override {
    ++NewShown;
    Offered = latestVersion;
    return Dismiss;
  }
  void ShowUpdateRequiredNotice() override { ++RequiredShown; }
};
const QString kWrongVersion = QStringLiteral("Wrong version returned!");
} // namespace

TEST(VersionInfo, IsAtLeastTable) {
  const TVersionInfo own = Own(3, 1, 2, 5);
  const struct {
    const char *text;
    bool atLeast;
    bool readable;
  } cases[] = {
      {"0003000100020005", true, true},    {"0003000100020006", false, true},
      {"0002FFFF00000000", true, true},    {"0002ffff00000000", true, true},
      {"0003000100020004xyz", true, true}, {"0004000000000000", false, true},
      {"000300010002", false, false},      {"0003000100020", true, true}, // last group "0"
      {"000300010002000", true, true},     {"00030001000200A", false, true},
      {"000300010002000G", false, false},  {"0x03000100020005", false, false},
      {" 003000100020005", false, false},  {"", false, false},
  };
  for (const auto &c : cases) {
    TRecordingPilot messages;
    EXPECT_EQ(own.IsAtLeast(QString::fromUtf8(c.text), messages), c.atLeast) << c.text;
    EXPECT_EQ(messages.Shown, c.readable ? QStringList() : QStringList{kWrongVersion}) << c.text;
  }
  // Components are unsigned 16-bit and compared most significant first.
  TRecordingPilot messages;
  EXPECT_TRUE(Own(0xFFFF, 0, 0, 0).IsAtLeast(QStringLiteral("7FFFFFFFFFFFFFFF"), messages));
  EXPECT_FALSE(Own(3, 0, 0xFFFF, 0xFFFF).IsAtLeast(QStringLiteral("0003000100000000"), messages));
}

TEST(VersionInfo, UnreadableTextNamesTheGroup) {
  TVersionInfo version;
  QString why;
  EXPECT_FALSE(ParseVersionText(QStringLiteral("00030001000G0005"), version, &why));
  EXPECT_EQ(why, QStringLiteral("characters 9 to 12 (\"000G\") are not hex digits"));
  EXPECT_FALSE(ParseVersionText(QStringLiteral("000300010002"), version, &why));
  EXPECT_EQ(why, QStringLiteral("characters 13 to 16 are missing"));
}

TEST(VersionInfo, OwnVersionFromTheBuild) {
  TVersionInfo own;
  ASSERT_TRUE(own.LoadFromExecutable());
  EXPECT_EQ(own.Text(), QStringLiteral("3.0.1.2"));
  EXPECT_EQ(TVersionInfo::OwnVersionText(), QStringLiteral("3.0.1.2"));
  EXPECT_EQ(Own(3, 1, 2, 5).Text(), QStringLiteral("3.1.2.5"));
}

TEST(CheckProgramVersion, NoticesAndAnnouncedVersion) {
  const std::optional<TVersionInfo> own = Own(3, 1, 2, 5);
  const QString newer = QStringLiteral("000300010002000A");
  struct Case {
    const char *name;
    QString minimum, latest, announced;
    bool dismiss;
    bool result;
    int newShown, requiredShown;
    QString announcedAfter;
    QStringList messages;
  } cases[] = {
      {"equal versions",
       "0003000100020005",
       "0003000100020005",
       "keep",
       false,
       true,
       0,
       0,
       "keep",
       {}},
      {"older latest",
       "0003000000000000",
       "0003000000000000",
       "keep",
       false,
       true,
       0,
       0,
       "keep",
       {}},
      {"dismissed", "0003000000000000", newer, "", true, true, 1, 0, newer, {}},
      {"acknowledged", "0003000000000000", newer, newer.toLower(), false, true, 1, 0, "", {}},
      {"already announced",
       "0003000000000000",
       newer,
       " " + newer + " ",
       false,
       true,
       0,
       0,
       " " + newer + " ",
       {}},
      {"too old", "0003000100020006", newer, "keep", false, false, 0, 1, "keep", {}},
      {"unreadable minimum",
       "000300010002",
       newer,
       "keep",
       false,
       false,
       0,
       1,
       "keep",
       {kWrongVersion}},
      {"empty latest, empty announced", "0003000000000000", "", "", false, true, 0, 0, "", {}},
      {"empty latest, announced",
       "0003000000000000",
       "",
       newer,
       true,
       true,
       1,
       0,
       "",
       {kWrongVersion}},
  };
  for (Case &c : cases) {
    TRecordingPilot messages;
    TScriptedNotices notices;
    notices.Dismiss = c.dismiss;
    QString announced = c.announced;
    EXPECT_EQ(CheckProgramVersion(c.minimum, c.latest, announced, own, messages, notices), c.result)
        << c.name;
    EXPECT_EQ(notices.NewShown, c.newShown) << c.name;
    EXPECT_EQ(notices.RequiredShown, c.requiredShown) << c.name;
    EXPECT_EQ(announced, c.announcedAfter) << c.name;
    EXPECT_EQ(messages.Shown, c.messages) << c.name;
  }
}

TEST(CheckProgramVersion, DismissedNoticeStaysSilentUntilANewLatest) {
  const std::optional<TVersionInfo> own = Own(3, 1, 2, 5);
  TRecordingPilot messages;
  TScriptedNotices notices;
  notices.Dismiss = true;
  QString announced;
  const QString min = QStringLiteral("0003000000000000");
  EXPECT_TRUE(CheckProgramVersion(min, QStringLiteral("000300010002000A"), announced, own, messages,
                                  notices));
  EXPECT_TRUE(CheckProgramVersion(min, QStringLiteral("000300010002000A"), announced, own, messages,
                                  notices));
  EXPECT_EQ(notices.NewShown, 1);
  EXPECT_EQ(notices.Offered, QStringLiteral("000300010002000A")); // the notice names it
  EXPECT_TRUE(CheckProgramVersion(min, QStringLiteral("000300010002000B"), announced, own, messages,
                                  notices));
  EXPECT_EQ(notices.NewShown, 2);
  EXPECT_EQ(notices.Offered, QStringLiteral("000300010002000B"));
  EXPECT_EQ(announced, QStringLiteral("000300010002000B"));
}

TEST(CheckProgramVersion, MissingVersionInfoEndsWithoutANotice) {
  TRecordingPilot messages;
  TScriptedNotices notices;
  QString announced;
  EXPECT_FALSE(CheckProgramVersion(QStringLiteral("0000000000000000"),
                                   QStringLiteral("0000000000000000"), announced, std::nullopt,
                                   messages, notices));
  EXPECT_EQ(messages.Shown, QStringList{QStringLiteral("Error loading version info!")});
  EXPECT_EQ(notices.NewShown + notices.RequiredShown, 0);
}
