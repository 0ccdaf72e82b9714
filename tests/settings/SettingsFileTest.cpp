#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "settings/LinkSettings.h"
#include "settings/SettingsFile.h"

TEST(SettingsFile, WriteCreatesTheFileAndDeleteRemovesOnlyThatKey) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("orbilog.ini"));
  {
    TSettingsFile f(path);
    f.WriteInteger(QStringLiteral("MainForm"), QStringLiteral("Left"), -5);
    f.WriteString(QStringLiteral("AlreadyAnnouncedNewVersion"), QStringLiteral("Version"),
                  QStringLiteral("000300010002000A"));
    ASSERT_TRUE(f.Save());
  }
  {
    TSettingsFile f(path);
    EXPECT_EQ(f.ReadInteger(QStringLiteral("MainForm"), QStringLiteral("Left"), -1), -5);
    EXPECT_EQ(f.ReadString(QStringLiteral("AlreadyAnnouncedNewVersion"), QStringLiteral("Version"),
                           QString()),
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
  ASSERT_TRUE(TSettingsFile::WriteOneString(
      path, QStringLiteral("LastFiled"), QStringLiteral("LocatedAtICAO"), QStringLiteral("LKPR")));
  ASSERT_TRUE(TSettingsFile::WriteOneString(
      path, QStringLiteral("Login"), QStringLiteral("Username"), QStringLiteral("Žluťoučký")));
  TSettingsFile f(path);
  EXPECT_EQ(f.ReadString(QStringLiteral("LastFiled"), QStringLiteral("LocatedAtICAO"), QString()),
            QStringLiteral("LKPR"));
  EXPECT_EQ(f.ReadString(QStringLiteral("Login"), QStringLiteral("Username"), QString()),
            QStringLiteral("Žluťoučký"));
  EXPECT_EQ(
      f.ReadString(QStringLiteral("Login"), QStringLiteral("Missing"), QStringLiteral("dflt")),
      QStringLiteral("dflt"));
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

namespace {

QByteArray ReadBytes(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void WriteBytes(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// A settings file as a pilot's installation holds it, Windows line endings and all.
const QString kTypicalIni =
    QStringLiteral("[Website]\r\nBaseURL=http://airline.example/acars/\r\n"
                   "[MainOptions]\r\nEndFlightMode=2\r\nDisableLogBook=1\r\n"
                   "[GERouteLog]\r\nAddPointInterval=7\r\n"
                   "[LastFiled]\r\nLocatedAtICAO=LKPR\r\n"
                   "[Login]\r\nUsername=Jiří Novák\r\nPassword=\r\n"
                   "[MainForm]\r\nLeft=120\r\nTop=40\r\n");

// Every key of the file with its value, as "section/key=value".
QStringList Everything(const TSettingsFile &file) {
  QStringList all;
  for (const QString &section : file.Sections())
    for (const QString &key : file.Keys(section))
      all << section + QLatin1Char('/') + key + QLatin1Char('=') +
                 file.ReadString(section, key, QStringLiteral("<missing>"));
  return all;
}

} // namespace

// Windows editors save UTF-16 with a byte-order mark. Every key reads as written, and a save (the
// first login writes the [Login] keys) keeps every other key and the file's own encoding.
TEST(SettingsFile, KeepsEveryKeyAndTheEncodingOfAUnicodeFile) {
  struct TCase {
    const char *name;
    QByteArray bom;
    QStringConverter::Encoding encoding;
  };
  const TCase cases[] = {
      {"UTF-16 LE", "\xFF\xFE", QStringConverter::Utf16LE},
      {"UTF-16 BE", "\xFE\xFF", QStringConverter::Utf16BE},
      {"UTF-8 with BOM", "\xEF\xBB\xBF", QStringConverter::Utf8},
      {"UTF-8", "", QStringConverter::Utf8},
  };
  const QStringList expected{
      QStringLiteral("Website/BaseURL=http://airline.example/acars/"),
      QStringLiteral("MainOptions/EndFlightMode=2"),
      QStringLiteral("MainOptions/DisableLogBook=1"),
      QStringLiteral("GERouteLog/AddPointInterval=7"),
      QStringLiteral("LastFiled/LocatedAtICAO=LKPR"),
      QStringLiteral("Login/Username=Jiří Novák"),
      QStringLiteral("Login/Password="),
      QStringLiteral("MainForm/Left=120"),
      QStringLiteral("MainForm/Top=40"),
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("orbilog.ini"));
    WriteBytes(path, c.bom + QStringEncoder(c.encoding).encode(kTypicalIni));
    {
      TSettingsFile file(path);
      EXPECT_FALSE(file.Unreadable());
      EXPECT_EQ(Everything(file), expected);
      EXPECT_EQ(file.ReadInteger(QStringLiteral("MainOptions"), QStringLiteral("EndFlightMode"), 0),
                2);
      file.WriteString(QStringLiteral("Login"), QStringLiteral("Username"),
                       QStringLiteral("KVR0001"));
      file.WriteString(QStringLiteral("Login"), QStringLiteral("Password"),
                       QStringLiteral("sb1:xyz"));
      ASSERT_TRUE(file.Save()) << file.ErrorText().toStdString();
    }
    const QByteArray bytes = ReadBytes(path);
    ASSERT_TRUE(bytes.startsWith(c.bom));
    QStringDecoder decoder(c.encoding);
    const QString text = decoder.decode(bytes.mid(c.bom.size()));
    EXPECT_FALSE(decoder.hasError());
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nLocatedAtICAO=LKPR\r\n"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
    QStringList after = expected;
    after[5] = QStringLiteral("Login/Username=KVR0001");
    after[6] = QStringLiteral("Login/Password=sb1:xyz");
    EXPECT_EQ(Everything(TSettingsFile(path)), after);
  }
}

// A file the reader cannot take in whole reads as empty, says why, and a save leaves it as it is.
TEST(SettingsFile, AFileThatCannotBeReadWholeIsNeverWrittenOver) {
  struct TCase {
    const char *name;
    QByteArray bytes;
    const char *why;
  };
  static const char withNul[] = "[Login]\nUsername=KVR0001\n[MainForm]\nLeft=1\0\n[GERouteLog]\n"
                                "Enabled=0\n";
  const TCase cases[] = {
      {"a NUL byte", QByteArray(withNul, sizeof withNul - 1), "NUL"},
      {"Windows-1252 text", "[Login]\nUsername=Ren\xE9\n", "not UTF-8"},
      {"UTF-16 cut in a character", QByteArray("\xFF\xFE[\0L\0o", 7), "not valid UTF-16"},
      {"UTF-16 with NUL", QByteArray("\xFF\xFE[\0a\0]\0\0\0", 10), "NUL"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("orbilog.ini"));
    WriteBytes(path, c.bytes);
    TSettingsFile file(path);
    EXPECT_TRUE(file.Unreadable());
    EXPECT_TRUE(file.ErrorText().contains(QLatin1String(c.why))) << file.ErrorText().toStdString();
    EXPECT_TRUE(Everything(file).isEmpty()) << Everything(file).join(' ').toStdString();
    file.WriteString(QStringLiteral("Login"), QStringLiteral("Username"), QStringLiteral("x"));
    EXPECT_FALSE(file.Save());
    EXPECT_EQ(ReadBytes(path), c.bytes);
  }
}

// Comments, notes without "=", an unclosed "[" and a line with no key are no settings: the
// reader skips them, and a save writes every one of them back, each before the entry it stood
// before; the keys after an unclosed "[" stay in their section.
TEST(SettingsFile, CommentsAndLinesThatAreNoSettingSurviveASave) {
  const QByteArray original = "; ORBILOG settings of the club machine\n"
                              "\n"
                              "[Website]\n"
                              "# our own site\n"
                              "BaseURL=http://airline.example/\n"
                              "Ask the club before changing this\n"
                              "[unclosed\n"
                              "Note=kept\n"
                              "   indented note\n"
                              "=no key\n"
                              "[MainOptions]\n"
                              ";\x01looks like a mark\n"
                              "EndFlightMode=1\n"
                              "; the end\n";
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("orbilog.ini"));
  WriteBytes(path, original);
  {
    TSettingsFile file(path);
    EXPECT_EQ(Everything(file),
              (QStringList{QStringLiteral("Website/BaseURL=http://airline.example/"),
                           QStringLiteral("Website/Note=kept"),
                           QStringLiteral("MainOptions/EndFlightMode=1")}));
    file.WriteInteger(QStringLiteral("MainForm"), QStringLiteral("Left"), 5);
    ASSERT_TRUE(file.Save()) << file.ErrorText().toStdString();
  }
  const QByteArray saved = ReadBytes(path);
  QList<QByteArray> lines = saved.split('\n');
  lines.removeAll(QByteArray());
  QList<QByteArray> expected = original.split('\n');
  expected.removeAll(QByteArray());
  expected << "[MainForm]"
           << "Left=5";
  EXPECT_EQ(lines, expected) << saved.constData();
  const TSettingsFile back(path);
  EXPECT_EQ(back.ReadString(QStringLiteral("Website"), QStringLiteral("Note"), {}),
            QStringLiteral("kept"));
  EXPECT_EQ(back.ReadInteger(QStringLiteral("MainForm"), QStringLiteral("Left"), -1), 5);
}

// A folder that takes no new files while the guard lives: read-only for its owner, or, for root
// (who writes into any folder), marked immutable, which root must obey too. The files inside stay
// writable. Undone when the guard goes, whatever the test did.
class TNoNewFilesFolder {
public:
  explicit TNoNewFilesFolder(const QString &folder) : Folder(folder) {
    if (geteuid() != 0) {
      FHow = chmod(qPrintable(folder), 0555) == 0 ? How::Mode : How::None;
      return;
    }
    const int fd = open(qPrintable(folder), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      if (ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0) FHow = How::Immutable;
    }
    if (fd >= 0) close(fd);
  }
  ~TNoNewFilesFolder() {
    if (FHow == How::Mode) chmod(qPrintable(Folder), 0755);
    if (FHow != How::Immutable) return;
    const int fd = open(qPrintable(Folder), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_IMMUTABLE_FL;
      ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    if (fd >= 0) close(fd);
  }
  bool Active() const { return FHow != How::None; }

private:
  enum class How { None, Mode, Immutable };
  QString Folder;
  How FHow = How::None;
};

// A program folder that takes no new files (installed read-only) with a settings file the pilot
// may write: the file is written in place instead of through a temporary file beside it.
TEST(SettingsFile, ReadOnlyFolderWithAWritableFileIsWrittenInPlace) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("program"));
  const QString path = folder + QStringLiteral("/orbilog.ini");
  ASSERT_TRUE(QDir().mkpath(folder));
  WriteBytes(path, "[Login]\nUsername=KVR0001\n");
  bool saved = false;
  {
    const TNoNewFilesFolder readOnly(folder);
    if (!readOnly.Active())
      GTEST_SKIP() << "cannot make a folder refuse new files here (root without the right to "
                      "mark a folder immutable)";
    QFile probe(folder + QStringLiteral("/probe"));
    ASSERT_FALSE(probe.open(QIODevice::WriteOnly)) << "the folder still takes new files";
    TSettingsFile file(path);
    file.WriteInteger(QStringLiteral("MainForm"), QStringLiteral("Left"), 9);
    saved = file.Save();
    EXPECT_TRUE(saved) << file.ErrorText().toStdString();
  }
  const TSettingsFile back(path);
  EXPECT_EQ(back.ReadInteger(QStringLiteral("MainForm"), QStringLiteral("Left"), -1), 9);
  EXPECT_EQ(back.ReadString(QStringLiteral("Login"), QStringLiteral("Username"), {}),
            QStringLiteral("KVR0001"));
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("orbilog.ini")});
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
