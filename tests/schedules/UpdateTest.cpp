// The timetable update against a real loopback server.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <atomic>

#include "HttpDownload.h"
#include "LoopbackServer.h"
#include "QStringPrinter.h"
#include "RecordingPilot.h"
#include "TestDocuments.h"
#include "schedules/ScheduleUpdate.h"
#include "schedules/Schedules.h"
#include "web/HttpClient.h"

namespace {
const QString kUpdateMessage = QStringLiteral(
    "A new update for the flight schedules is available! Click OK and it will be downloaded and "
    "installed automatically.");
const QString kConversion =
    QStringLiteral("Conversion error!Downloaded flight schedules data are invalid!");
const QString kFlyWithStored =
    QStringLiteral("Do you want to fly with the timetable stored on this computer?\r"
                   "It does not hold the airline's latest changes.");

class ScheduleUpdate : public testing::Test {
protected:
  void SetUp() override {
    FServer.Server.Get(
        "/schedules/orbilog_2012.csv", [this](const httplib::Request &, httplib::Response &res) {
          ++Requests;
          if (Status != 200) {
            res.status = Status;
            return;
          }
          res.set_content(Body.constData(), static_cast<size_t>(Body.size()), "text/plain");
        });
    FServer.Start();
  }
  QString StorePath() const { return Dir.filePath(QStringLiteral("flight_schedules.dat")); }
  bool Update(const QString &digest) {
    TSchedules store(StorePath());
    THttpDownload download(Pilot, 5);
    const bool ok = UpdateSchedules(store, digest, FServer.BaseUrl(), Pilot, download);
    FlightsInMemory = store.Flights.RowCount();
    return ok;
  }
  QByteArray StoreBytes() const {
    QFile file(StorePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
  }

  QTemporaryDir Dir;
  TLoopbackServer FServer;
  QByteArray Body = BundledDocument();
  int Status = 200;
  std::atomic<int> Requests{0};
  TRecordingPilot Pilot;
  int FlightsInMemory = 0;
};
} // namespace

TEST_F(ScheduleUpdate, DownloadsConvertsSavesAndThenSkips) {
  const QString digest = Md5Upper(Body);
  ASSERT_TRUE(Update(digest));
  EXPECT_EQ(Pilot.Shown, QStringList{kUpdateMessage});
  EXPECT_EQ(Requests, 1);
  EXPECT_GT(FlightsInMemory, 30);
  TSchedules store(StorePath());
  EXPECT_EQ(store.ReadFileDigest(), digest);
  ASSERT_TRUE(store.LoadIfPresent());
  EXPECT_EQ(store.Flights.RowCount(), FlightsInMemory);

  // Second start: same digest, valid tag, nothing downloaded, nothing shown.
  ASSERT_TRUE(Update(digest));
  EXPECT_EQ(Requests, 1);
  EXPECT_EQ(Pilot.Shown.size(), 1);
}

TEST_F(ScheduleUpdate, WrongTagOrDifferentDigestDownloadsAgain) {
  const QString digest = Md5Upper(Body);
  ASSERT_TRUE(Update(digest));
  QByteArray bytes = StoreBytes();
  bytes[0] = 0x03; // digest still matches, tag does not
  {
    QFile file(StorePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  ASSERT_TRUE(Update(digest));
  EXPECT_EQ(Requests, 2);
  // A lower-case digest never equals the stored one, and then fails the download check.
  EXPECT_FALSE(Update(digest.toLower()));
  EXPECT_EQ(Requests, 3);
  EXPECT_EQ(Pilot.Shown.last(), QStringLiteral("Downloaded flight schedules data are invalid!"));
}

TEST_F(ScheduleUpdate, FailuresLeaveTheStoreFileUntouched) {
  ASSERT_TRUE(Update(Md5Upper(Body)));
  const QByteArray before = StoreBytes();
  const QByteArray good = Body;

  // Each case publishes a new timetable (digest) that the stored file does not hold.
  const QByteArray newer = good + FlightLine(4242, "A", "AAAA", "B", "BBBB").toLatin1() + '\n';
  const auto conversion = [](const char *detail) {
    return kConversion + QLatin1Char('\r') + QLatin1String(detail);
  };
  const QByteArray shortLine = Document({QStringLiteral("1\tonly two")});
  const QByteArray badNumber =
      Document({FlightLine(1, "A", "AAAA", "B", "BBBB").replace(0, 1, "X1")});
  const QByteArray noBlankFirst = good.mid(1);
  const QByteArray noSections = QByteArray("\n") + kFlightHeader + "\n";
  struct Case {
    const char *name;
    int status;
    QByteArray body;
    QString digest;
    QStringList messages;
  };
  // A document that does not convert names the place; the valid store file here then brings the
  // question, answered No.
  const Case cases[] = {
      {"http error", 404, newer, Md5Upper(newer), {QStringLiteral("HTTP/1.0 404")}},
      {"cut short",
       200,
       newer.left(newer.size() / 2),
       Md5Upper(newer),
       {QStringLiteral("Downloaded flight schedules data are invalid!")}},
      {"short line",
       200,
       shortLine,
       Md5Upper(shortLine),
       {conversion(
            "line 3: 2 values, but the header of the flights section (line 2) names 16 columns"),
        kFlyWithStored}},
      {"bad flight number",
       200,
       badNumber,
       Md5Upper(badNumber),
       {conversion("line 3, column 1 (\"flight_id\"): \"X1\" is not an integer"), kFlyWithStored}},
      {"no blank first line",
       200,
       noBlankFirst,
       Md5Upper(noBlankFirst),
       {conversion("line 1: text before the first blank line (the document must open with a "
                   "blank line)"),
        kFlyWithStored}},
      {"missing sections",
       200,
       noSections,
       Md5Upper(noSections),
       {conversion("the categories section is missing (no header line)"), kFlyWithStored}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Status = c.status;
    Body = c.body;
    Pilot.Shown.clear();
    EXPECT_FALSE(Update(c.digest));
    EXPECT_EQ(Pilot.Shown, QStringList{kUpdateMessage} + c.messages)
        << Pilot.Shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(StoreBytes(), before);
    EXPECT_EQ(FlightsInMemory, 0); // a fresh store keeps its empty tables
  }
}

TEST_F(ScheduleUpdate, NoServer) {
  const QString base = FServer.BaseUrl();
  FServer.Stop();
  TSchedules store(StorePath());
  THttpDownload download(Pilot, 5);
  EXPECT_FALSE(UpdateSchedules(store, Md5Upper(Body), base, Pilot, download));
  ASSERT_EQ(Pilot.Shown.size(), 2);
  EXPECT_FALSE(Pilot.Shown[1].isEmpty());
  EXPECT_FALSE(QFile::exists(StorePath()));
  EXPECT_EQ(download.Urls, QStringList{base + QStringLiteral("schedules/orbilog_2012.csv")});
}

// A published timetable that does not convert: with a store file that loads, the pilot may fly
// with it (Yes) or end as before (No); without one, nothing is asked.
TEST_F(ScheduleUpdate, BadPublishedTimetableOffersTheStoredOne) {
  ASSERT_TRUE(Update(Md5Upper(Body)));
  const QByteArray before = StoreBytes();
  const int storedFlights = FlightsInMemory;
  const QByteArray bad =
      Document({FlightLine(7, "A", "AAAA", "B", "BBBB", "08:00", "09:00", "A320", "C1", "4x.5")});
  Body = bad;
  const QString detail =
      kConversion + QStringLiteral("\rline 3, column 6 (\"from_lat\"): \"4x.5\" is not a number");

  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    Pilot.Shown.clear();
    Pilot.Answer = yes;
    EXPECT_EQ(Update(Md5Upper(bad)), yes);
    EXPECT_EQ(Pilot.Shown, (QStringList{kUpdateMessage, detail, kFlyWithStored}));
    EXPECT_EQ(StoreBytes(), before) << "the stored timetable is flown as it is";
    TSchedules store(StorePath());
    ASSERT_TRUE(store.LoadIfPresent());
    EXPECT_EQ(store.Flights.RowCount(), storedFlights);
  }

  // A store that does not load (damaged), or none at all: the detail, and no question.
  QByteArray damaged = before;
  damaged.chop(5);
  for (const QByteArray &file : {damaged, QByteArray()}) {
    SCOPED_TRACE(file.isEmpty() ? "no store" : "damaged store");
    QFile::remove(StorePath());
    if (!file.isEmpty()) {
      QFile out(StorePath());
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(file);
    }
    Pilot.Shown.clear();
    Pilot.Answer = true;
    EXPECT_FALSE(Update(Md5Upper(bad)));
    EXPECT_EQ(Pilot.Shown, (QStringList{kUpdateMessage, detail}));
  }
}
