#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "settings/Options.h"

namespace {
QString Write(const QTemporaryDir &dir, const QByteArray &text) {
  const QString path = dir.filePath(QStringLiteral("orbilog.ini"));
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
  return path;
}

TAppOptions LoadFrom(const QString &path) {
  TAppOptions o;
  o.InitDefaults();
  o.FileName = path;
  o.Load();
  return o;
}
} // namespace

TEST(Options, DefaultsWithoutAFile) {
  QTemporaryDir dir;
  TAppOptions o = LoadFrom(dir.filePath(QStringLiteral("orbilog.ini")));
  EXPECT_FALSE(o.CurrentPositionForGE_OnStartup);
  EXPECT_TRUE(o.StageMessageOut && o.StageMessageOff && o.StageMessageOn && o.StageMessageIn);
  EXPECT_TRUE(o.GERouteLogEnabled);
  EXPECT_EQ(o.AddPointInterval, 5);
  EXPECT_EQ(o.SaveLogInterval, 1);
  EXPECT_EQ(o.EndFlightMode, efmFile);
  EXPECT_FALSE(o.DisableLogBook);
  EXPECT_FALSE(o.PauseAtTODDefaultEnabled);
  EXPECT_EQ(o.PauseAtTODDistance, 150);
  EXPECT_EQ(o.DisableIfShorterThan, 150);
  EXPECT_TRUE(o.PauseAtTODPlaySound);
  EXPECT_FALSE(o.KeepOnTop);
  EXPECT_FALSE(QFile::exists(o.FileName)) << "loading must not create the file";
}

TEST(Options, ValidationOfStoredValues) {
  struct Case {
    const char *section, *key, *value;
    int TAppOptions::*field;
    int expected;
  };
  const Case cases[] = {
      {"GERouteLog", "AddPointInterval", "0", &TAppOptions::AddPointInterval, 5},
      {"GERouteLog", "AddPointInterval", "61", &TAppOptions::AddPointInterval, 5},
      {"GERouteLog", "AddPointInterval", "60", &TAppOptions::AddPointInterval, 60},
      {"GERouteLog", "AddPointInterval", "1", &TAppOptions::AddPointInterval, 1},
      {"GERouteLog", "AddPointInterval", "abc", &TAppOptions::AddPointInterval, 5},
      {"GERouteLog", "SaveLogInterval", "0", &TAppOptions::SaveLogInterval, 0},
      {"GERouteLog", "SaveLogInterval", "-1", &TAppOptions::SaveLogInterval, 1},
      {"GERouteLog", "SaveLogInterval", "61", &TAppOptions::SaveLogInterval, 1},
      {"MainOptions", "EndFlightMode", "2", &TAppOptions::EndFlightMode, 2},
      {"MainOptions", "EndFlightMode", "3", &TAppOptions::EndFlightMode, 0},
      {"MainOptions", "EndFlightMode", "-1", &TAppOptions::EndFlightMode, 0},
      {"PauseAtTOD", "Distance", "-10", &TAppOptions::PauseAtTODDistance, 0},
      {"PauseAtTOD", "Distance", "5000", &TAppOptions::PauseAtTODDistance, 5000},
      {"PauseAtTOD", "DisableIfShorterThan", "-1", &TAppOptions::DisableIfShorterThan, 0},
      {"PauseAtTOD", "Distance", "12x", &TAppOptions::PauseAtTODDistance, 150},
      {"PauseAtTOD", "Distance", "99999999999", &TAppOptions::PauseAtTODDistance, 150},
  };
  for (const Case &c : cases) {
    QTemporaryDir dir;
    const QString path =
        Write(dir, QByteArray("[") + c.section + "]\n" + c.key + "=" + c.value + "\n");
    TAppOptions o = LoadFrom(path);
    EXPECT_EQ(o.*(c.field), c.expected) << c.key << "=" << c.value;
  }
}

TEST(Options, BooleansReadAnyNonZeroIntegerAsTrue) {
  QTemporaryDir dir;
  const QString path =
      Write(dir, "[MainOptions]\nDisableLogBook=7\nCurrentPositionForGE_OnStartup=-1\n"
                 "[StageChangeFSMessage]\nOut=0\nOff=yes\nOn=\nIn=0\n"
                 "[GERouteLog]\nEnabled=0\n[PauseAtTOD]\nPlaySound=0\nDefaultEnabled=1\n");
  TAppOptions o = LoadFrom(path);
  EXPECT_TRUE(o.DisableLogBook);
  EXPECT_TRUE(o.CurrentPositionForGE_OnStartup);
  EXPECT_FALSE(o.StageMessageOut);
  EXPECT_TRUE(o.StageMessageOff) << "non-numeric text reads as the default";
  EXPECT_TRUE(o.StageMessageOn) << "an empty value reads as the default";
  EXPECT_FALSE(o.StageMessageIn);
  EXPECT_FALSE(o.GERouteLogEnabled);
  EXPECT_FALSE(o.PauseAtTODPlaySound);
  EXPECT_TRUE(o.PauseAtTODDefaultEnabled);
}

TEST(Options, NewFileHasSectionsAndKeysInOrder) {
  QTemporaryDir dir;
  TAppOptions o;
  o.InitDefaults();
  o.FileName = dir.filePath(QStringLiteral("orbilog.ini"));
  ASSERT_TRUE(o.Save());
  QFile f(o.FileName);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray expected =
      "[MainOptions]\nEndFlightMode=0\nDisableLogBook=0\nCurrentPositionForGE_OnStartup=0\n"
      "KeepOnTop=0\n"
      "[StageChangeFSMessage]\nOut=1\nOff=1\nOn=1\nIn=1\n"
      "[GERouteLog]\nEnabled=1\nAddPointInterval=5\nSaveLogInterval=1\n"
      "[PauseAtTOD]\nDefaultEnabled=0\nDistance=150\nDisableIfShorterThan=150\nPlaySound=1\n";
  QByteArray lines; // the file without its blank separator lines
  for (const QByteArray &line : f.readAll().split('\n'))
    if (!line.isEmpty()) lines += line + '\n';
  EXPECT_EQ(lines, expected);
}

TEST(Options, SaveKeepsOtherKeysAndRoundTrips) {
  QTemporaryDir dir;
  const QString path = Write(dir, "[Login]\nUsername=KVR0001\nPassword=sb1:abc\n"
                                  "[MainForm]\nLeft=10\nTop=20\n"
                                  "[GERouteLog]\nEnabled=0\nCustom=keep me\n");
  TAppOptions o = LoadFrom(path);
  o.EndFlightMode = efmAsk;
  o.AddPointInterval = 17;
  o.DisableIfShorterThan = 0;
  o.StageMessageOn = false;
  o.KeepOnTop = true;
  ASSERT_TRUE(o.Save());

  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  EXPECT_TRUE(text.startsWith("[Login]\nUsername=KVR0001\nPassword=sb1:abc\n")) << text.constData();
  EXPECT_TRUE(text.contains("[MainForm]\nLeft=10\nTop=20\n"));
  EXPECT_TRUE(text.contains("Custom=keep me"));

  TAppOptions back = LoadFrom(path);
  EXPECT_EQ(back.EndFlightMode, efmAsk);
  EXPECT_EQ(back.AddPointInterval, 17);
  EXPECT_EQ(back.DisableIfShorterThan, 0);
  EXPECT_FALSE(back.StageMessageOn);
  EXPECT_FALSE(back.GERouteLogEnabled);
  EXPECT_TRUE(back.KeepOnTop);
  EXPECT_TRUE(text.contains("[MainOptions]\nEndFlightMode=2\nDisableLogBook=0\n"
                            "CurrentPositionForGE_OnStartup=0\nKeepOnTop=1\n"));
}

TEST(Options, AssignCopiesEverythingButTheFileName) {
  TAppOptions a, b;
  a.InitDefaults();
  a.FileName = QStringLiteral("/a/orbilog.ini");
  a.PauseAtTODDistance = 77;
  a.DisableLogBook = true;
  b.FileName = QStringLiteral("/b/orbilog.ini");
  b.Assign(a);
  EXPECT_EQ(b.PauseAtTODDistance, 77);
  EXPECT_TRUE(b.DisableLogBook);
  EXPECT_EQ(b.FileName, QStringLiteral("/b/orbilog.ini"));
  b.InitDefaults();
  EXPECT_EQ(b.PauseAtTODDistance, 150);
  EXPECT_EQ(b.FileName, QStringLiteral("/b/orbilog.ini"));
}
