#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "settings/LinkSettings.h"
#include "settings/SettingsFile.h"

TEST(SettingsFile, WriteCreatesTheFileAndDeleteRemovesOnlyThatKey) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("orbilog.ini"));
  {
    TSettingsFile f(path);
    f.WriteInteger(QStringLiteral("MainForm"), QStringLiteral("Left"), -5);
    f.WriteString(QStringLiteral("AlreadyAnnouncedNewVersion"), QStringLiteral("Version"), QStringLiteral("000300010002000A"));
    ASSERT_TRUE(f.Save());
  }
  {
    TSettingsFile f(path);
    EXPECT_EQ(f.ReadInteger(QStringLiteral("MainForm"), QStringLiteral("Left"), -1), -5);
    EXPECT_EQ(f.ReadString(QStringLiteral("AlreadyAnnouncedNewVersion"), QStringLiteral("Version"), QString()),
              QStringLiteral("000300010002000A"));
    f.DeleteKey(QStringLiteral("AlreadyAnnouncedNewVersion"), QStringLiteral("Version"));
    ASSERT_TRUE(f.Save());
  }
  TSettingsFile f(path);
  EXPECT_FALSE(f.HasKey(QStringLiteral("AlreadyAnnouncedNewVersion"), QStringLiteral("Version")));
  EXPECT_TRUE(f.HasKey(QStringLiteral("MainForm"), QStringLiteral("Left")));
  // No temporary file is left behind.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("orbilog.ini")});
}

TEST(SettingsFile, TextKeepsNonAsciiAndStringsSurviveRoundTrip) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("orbilog.ini"));
  ASSERT_TRUE(TSettingsFile::WriteOneString(path, QStringLiteral("LastFiled"), QStringLiteral("LocatedAtICAO"), QStringLiteral("LKPR")));
  ASSERT_TRUE(TSettingsFile::WriteOneString(path, QStringLiteral("Login"), QStringLiteral("Username"), QStringLiteral("Žluťoučký")));
  TSettingsFile f(path);
  EXPECT_EQ(f.ReadString(QStringLiteral("LastFiled"), QStringLiteral("LocatedAtICAO"), QString()), QStringLiteral("LKPR"));
  EXPECT_EQ(f.ReadString(QStringLiteral("Login"), QStringLiteral("Username"), QString()), QStringLiteral("Žluťoučký"));
  EXPECT_EQ(f.ReadString(QStringLiteral("Login"), QStringLiteral("Missing"), QStringLiteral("dflt")), QStringLiteral("dflt"));
}

TEST(SettingsFile, AFileThatCannotBeReadIsNeverOverwritten) {
  QTemporaryDir dir;
  // A folder where the file should be: it exists but cannot be read as a file.
  const QString path = dir.filePath(QStringLiteral("orbilog.ini"));
  ASSERT_TRUE(QDir().mkpath(path));
  TSettingsFile f(path);
  EXPECT_EQ(f.ReadInteger(QStringLiteral("MainForm"), QStringLiteral("Left"), -1), -1);
  f.WriteInteger(QStringLiteral("MainForm"), QStringLiteral("Left"), 3);
  EXPECT_FALSE(f.Save());
  EXPECT_FALSE(f.ErrorText().isEmpty());
  EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST(LinkSettings, DefaultsAndOverrides) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("orbilog.ini"));
  TLinkSettings defaults;
  defaults.Load(path);
  EXPECT_EQ(defaults.BaseURL, QStringLiteral("http://127.0.0.1:8012/"));
  EXPECT_EQ(defaults.SimulatorSource, TLinkSettings::DefaultSimulatorSource());
  EXPECT_EQ(defaults.RateCapCode, 6814);
  EXPECT_EQ(defaults.ReplaySpeed, 1.0);

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[Website]\nBaseURL=http://airline.example/acars\n[Simulator]\nSource=Recorded\n"
             "RecordedFlight=/tmp/x.flight\nSpeed=20.5\n[Access]\nRateCapCode=1234\n");
  file.close();
  TLinkSettings s;
  s.Load(path);
  EXPECT_EQ(s.BaseURL, QStringLiteral("http://airline.example/acars/"));
  EXPECT_EQ(s.SimulatorSource, QStringLiteral("recorded"));
  EXPECT_EQ(s.RecordedFlight, QStringLiteral("/tmp/x.flight"));
  EXPECT_EQ(s.ReplaySpeed, 20.5);
  EXPECT_EQ(s.RateCapCode, 1234);

  for (const char *bad : {"inf", "1e300", "-1", "fast", "nan"}) {
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray("[Simulator]\nSpeed=") + bad + "\n");
    file.close();
    TLinkSettings t;
    t.Load(path);
    EXPECT_EQ(t.ReplaySpeed, 1.0) << bad;
  }
}
