// The airline web site failing during the login and the timetable download: refusing
// connections, answering 500, answering garbage, breaking off, or answering only after the
// client's time-out. The pilot gets the message for that failure, the store file stays as it was,
// and once the site answers again the request goes through.

#include <gtest/gtest.h>

#include "HttpDownload.h"
#include "SiteFaults.h"
#include "schedules/ScheduleUpdate.h"
#include "web/HttpClient.h"

namespace {

TEST(SiteFaults, LoginShowsTheMessageOfEachFailureThenSucceeds) {
  TFaultySite site;
  site.SetAnswer(SiteAnswers({}));
  QTemporaryDir dir;
  TScriptedDialogs messages;
  const TPilotLogin login(site.BaseUrl(), dir.filePath(QStringLiteral("orbilog.ini")), messages,
                          TDataProtection(), kTimeout);
  for (const TFaultCase &c : kFaults) {
    SCOPED_TRACE(FaultName(c.Fault));
    site.SetFault(c.Fault);
    messages.Log.clear();
    TLoginReply reply;
    reply.PilotHours = -1.0;
    EXPECT_FALSE(login.SendLogin(QStringLiteral("KVR0001"), QStringLiteral("demo"), reply));
    // An HTML error page or garbage is not a login reply; everything else is a failed exchange.
    const QString expected = c.Completes ? kInvalidReply : kConnectionError;
    const std::vector<QString> shown = messages.Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].section(QLatin1Char('\r'), 0, 0), expected); // a failed exchange adds where
    EXPECT_EQ(reply.PilotHours, -1.0);
  }
  site.SetFault(TSiteFault::None);
  messages.Log.clear();
  TLoginReply reply;
  EXPECT_TRUE(login.SendLogin(QStringLiteral("KVR0001"), QStringLiteral("demo"), reply));
  EXPECT_TRUE(messages.Messages().empty());
  EXPECT_EQ(reply.PilotHours, 120.0);
}

TEST(SiteFaults, TimetableDownloadFailureKeepsTheStoreFile) {
  const QByteArray timetable = BundledTimetable();
  const QString digest = Md5Upper(timetable);
  TFaultySite site;
  site.SetAnswer(SiteAnswers(timetable));
  QTemporaryDir dir;
  const QString storePath = dir.filePath(QStringLiteral("flight_schedules.dat"));

  // An older timetable in the store: one flight fewer.
  QByteArray older = timetable;
  older.replace("1205\t", "1299\t");
  {
    TSchedules old(storePath);
    ASSERT_TRUE(old.ImportCsv(older)) << old.LastError().toStdString();
    ASSERT_TRUE(old.SaveToFile());
  }
  const QByteArray before = FileBytes(storePath);

  TScriptedDialogs messages;
  THttpDownload download(messages, kTimeout);
  for (const TFaultCase &c : kFaults) {
    SCOPED_TRACE(FaultName(c.Fault));
    site.SetFault(c.Fault);
    messages.Log.clear();
    TSchedules store(storePath);
    EXPECT_FALSE(UpdateSchedules(store, digest, site.BaseUrl(), messages, download));
    // The announcement of the update, then what went wrong.
    EXPECT_GE(messages.Messages().size(), 2u) << "the pilot must be told";
    for (const QString &m : messages.Messages())
      EXPECT_FALSE(m.trimmed().isEmpty());
    EXPECT_EQ(FileBytes(storePath), before);
  }
  site.SetFault(TSiteFault::None);
  messages.Log.clear();
  TSchedules store(storePath);
  EXPECT_TRUE(UpdateSchedules(store, digest, site.BaseUrl(), messages, download));
  TSchedules reloaded(storePath);
  ASSERT_TRUE(reloaded.LoadFromFile());
  EXPECT_EQ(reloaded.DataDigest, digest);
}

} // namespace
