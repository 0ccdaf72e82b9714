#pragma once
// Shared by the site fault tests: the faults to go through, the messages the pilot must get, and
// the faulty site's normal answers. The client time-out is 1 s; the slow site waits 10 s (curl
// counts the bytes a POST just sent in its speed window, so a POST gives up after a few seconds).

#include <gtest/gtest.h>
#include <ostream>

#include <QFile>
#include <QUrlQuery>

#include "../workflow/WorkflowHarness.h"
#include "FaultySite.h"
#include "QStringPrinter.h"
#include "schedules/ScheduleUpdate.h"
#include "web/HttpClient.h"

inline constexpr long kTimeout = 1; // seconds per network operation

inline const QString kConnectionError =
    QStringLiteral("Error connecting server! Check your connection to internet and try again!");
inline const QString kInvalidReply = QStringLiteral("Error! Response from server is invalid");
inline const QString kPirepNotSent = QStringLiteral(
    "Error sending flight report! Please, check you internet connection and try again!");
inline const QString kPirepRejected =
    QStringLiteral("Error sending flight report! Error in response!");

// The faults, and whether the exchange still completes (an HTTP answer arrived, whatever it says).
struct TFaultCase {
  TSiteFault Fault;
  bool Completes;
};
inline const TFaultCase kFaults[] = {
    {TSiteFault::Refuse, false},     {TSiteFault::Status500, true},  {TSiteFault::NotHttp, false},
    {TSiteFault::GarbageBody, true}, {TSiteFault::Truncated, false}, {TSiteFault::Slow, false},
};

inline QString Action(const TSiteRequest &request) {
  return QUrlQuery(QString::fromLatin1(request.Body)).queryItemValue(QStringLiteral("action"));
}

inline std::vector<TSiteRequest> WithAction(const std::vector<TSiteRequest> &all,
                                            const char *action) {
  std::vector<TSiteRequest> out;
  for (const TSiteRequest &r : all)
    if (Action(r) == QLatin1String(action)) out.push_back(r);
  return out;
}

inline QByteArray FileBytes(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The site's normal answers: a login reply, "1#pirep" to a report, the timetable document.
inline TFaultySite::TAnswer SiteAnswers(const QByteArray &timetable) {
  return [timetable](const TSiteRequest &r) -> std::string {
    if (r.Path.find("acars_pwd_2012.php") != std::string::npos)
      return "1,120.0,0123456789abcdef0123456789abcdef,0003000000010002,0003000000010002";
    if (r.Body.rfind("action=pirep", 0) == 0) return "1#pirep";
    if (r.Method == "GET") return timetable.toStdString();
    return "OK";
  };
}
