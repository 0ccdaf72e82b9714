// Every input the fuzzers ever found a fault with (fuzz/regressions/<target>/), and their seeds,
// fed to the real parser of that target: each must be parsed or refused with a reason, never
// crash. Under the sanitizer build this also catches the undefined behaviour the fuzzers saw.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <map>

#include "SiteForm.h"
#include "journal/FlightJournal.h"
#include "platform/Platform.h"
#include "schedules/Schedules.h"
#include "settings/Options.h"
#include "settings/SettingsFile.h"
#include "simlink/FSOffsets.h"
#include "simlink/RecordedFlight.h"
#include "web/Login.h"

namespace {

// Feeds one input to the parser; returns what is wrong (empty when all is well).
using TFeed = std::function<std::string(const QByteArray &input, const QString &scratchFolder)>;

QString WriteScratch(const QString &folder, const QString &name, const QByteArray &input) {
  const QString path = folder + QLatin1Char('/') + name;
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(input);
  return path;
}

const std::map<QString, TFeed> &Feeds() {
  static const std::map<QString, TFeed> feeds = {
      {QStringLiteral("timetable"),
       [](const QByteArray &input, const QString &) -> std::string {
         TSchedules store(QStringLiteral("unused.dat"));
         if (!store.ImportCsv(input) && store.LastError().isEmpty())
           return "refused without a reason";
         return {};
       }},
      {QStringLiteral("store"),
       [](const QByteArray &input, const QString &folder) -> std::string {
         TSchedules store(WriteScratch(folder, QStringLiteral("flight_schedules.dat"), input));
         (void)store.ReadFileDigest();
         if (!store.LoadFromFile() && store.LastError().isEmpty())
           return "refused without a reason";
         return {};
       }},
      {QStringLiteral("login"),
       [](const QByteArray &input, const QString &) -> std::string {
         TLoginReply reply;
         const TLoginOutcome outcome = ParseLoginReply(FromCodePage(input), reply);
         if (outcome != TLoginOutcome::Success && LoginOutcomeMessage(outcome).isEmpty())
           return "refused without a message";
         (void)DecodeLegacyPassword(FromCodePage(input));
         return {};
       }},
      {QStringLiteral("settings"),
       [](const QByteArray &input, const QString &folder) -> std::string {
         TAppOptions options;
         options.FileName = WriteScratch(folder, QStringLiteral("orbilog.ini"), input);
         options.Load();
         if (options.AddPointInterval < 1 || options.AddPointInterval > 60)
           return "interval out of range";
         return {};
       }},
      {QStringLiteral("site_form"),
       [](const QByteArray &input, const QString &) -> std::string {
         TSitePairs pairs;
         std::string error;
         if (!DecodeFormBody(input.toStdString(), pairs, error) && error.empty())
           return "refused without a reason";
         if (BoundedPairsJson(pairs).size() > kLoggedEntryBytes)
           return "log entry beyond its bound";
         return {};
       }},
      {QStringLiteral("journal"),
       [](const QByteArray &input, const QString &) -> std::string {
         // The record, and after a NUL byte the points text (as the fuzz target reads it).
         const qsizetype nul = input.indexOf('\0');
         const TJournalText text{input.left(nul < 0 ? input.size() : nul),
                                 nul < 0 ? QByteArray() : input.mid(nul + 1)};
         TFlightJournal journal;
         QString error;
         if (JournalFromText(text, journal, error) != TJournalParse::Ok)
           return error.isEmpty() ? "refused without a reason" : std::string();
         const TJournalText written = JournalToText(journal);
         TFlightJournal back;
         if (JournalFromText(written, back, error) != TJournalParse::Ok ||
             JournalToText(back).Json != written.Json ||
             JournalToText(back).Points != written.Points)
           return "does not read back as written";
         return {};
       }},
      {QStringLiteral("recorded_flight"),
       [](const QByteArray &input, const QString &) -> std::string {
         TRecordedFlight flight;
         TFlightParseError error;
         if (!TRecordedFlight::Parse(std::string_view(input.constData(), input.size()), flight,
                                     error))
           return error.Message.empty() ? "refused without a reason" : std::string();
         // Played as the polling thread reads it, in 64 cycles spread over the whole flight (a
         // cycle plays a tenth of the speed in flight seconds).
         TRecordedFlightSource source(flight, flight.EndTime > 0 ? flight.EndTime / 6.0 : 0.0);
         if (!source.IpcOpen(0)) return {};
         std::uint8_t buffer[8] = {};
         for (int cycle = 0; cycle < 64 && !source.Finished(); ++cycle) {
           source.IpcRead(fso::Crashed, 2, buffer);
           source.IpcRead(fso::RadioAltitude, 4, buffer);
           source.IpcRead(fso::Altitude, 8, buffer);
           source.IpcRead(fso::Heading, 4, buffer);
           (void)source.IpcProcess();
         }
         return {};
       }},
  };
  return feeds;
}

TEST(FuzzInputs, EverySavedInputIsParsedOrRefusedWithAReason) {
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  std::map<QString, int> fed; // per target: a target with no input at all is tested by nothing
  for (const char *root :
       {ORBILOG_SOURCE_DIR "/fuzz/regressions", ORBILOG_SOURCE_DIR "/fuzz/seeds"}) {
    for (const auto &[target, feed] : Feeds()) {
      QDirIterator files(QString::fromUtf8(root) + QLatin1Char('/') + target, QDir::Files);
      while (files.hasNext()) {
        const QString path = files.next();
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(feed(file.readAll(), scratch.path()), std::string());
        ++fed[target];
      }
    }
  }
  for (const auto &[target, feed] : Feeds())
    EXPECT_GT(fed[target], 0) << "no saved inputs found for " << target.toStdString();
}

// A saved input for a target nobody feeds would be tested by nothing.
TEST(FuzzInputs, EveryFolderHasAFeed) {
  for (const char *root :
       {ORBILOG_SOURCE_DIR "/fuzz/regressions", ORBILOG_SOURCE_DIR "/fuzz/seeds"}) {
    for (const QString &target :
         QDir(QString::fromUtf8(root)).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
      EXPECT_TRUE(Feeds().count(target)) << root << "/" << target.toStdString();
  }
}

} // namespace
