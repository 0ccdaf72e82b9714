#pragma once
// Test helpers for the web link: a loopback HTTP server with a configurable reply that records
// every request as received, and the orbilog-site tool started as a real process.

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <httplib.h>

#include <array>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "LoopbackServer.h"
#include "RecordingPilot.h"

// The loopback server answering every GET and POST with the configured reply and recording the
// request. Stops on destruction.
class TRecordingServer {
public:
  TRecordingServer() {
    const auto handler = [this](const httplib::Request &req, httplib::Response &res) {
      std::function<void()> delay;
      {
        std::lock_guard lock(mutex);
        server.Record(req);
        res.status = replyStatus;
        res.set_content(replyBody, "text/plain");
        delay = replyDelay;
      }
      if (delay) delay();
    };
    server.Server.Get(".*", handler);
    server.Server.Post(".*", handler);
    server.Start();
    port = server.Port();
  }

  QString BaseUrl() const { return server.BaseUrl(); }
  void Reply(std::string body, int status = 200) {
    std::lock_guard lock(mutex);
    replyBody = std::move(body);
    replyStatus = status;
  }
  void DelayReplies(std::function<void()> delay) {
    std::lock_guard lock(mutex);
    replyDelay = std::move(delay);
  }
  std::vector<TRecordedRequest> Requests() { return server.Requests(); }
  TRecordedRequest Last() { return server.Last(); }

  int port = -1;

private:
  std::mutex mutex;
  std::string replyBody = "OK";
  int replyStatus = 200;
  std::function<void()> replyDelay;
  TLoopbackServer server; // last: stopped before the reply settings its handler reads go away
};

// Readable QString values in test failures.
inline void PrintTo(const QString &text, std::ostream *os) {
  *os << '"' << text.toStdString() << '"';
}

// orbilog-site as a real process on a free port, with its own database in a temporary folder.
class TSiteProcess {
public:
  // Adds the demo pilot plus extraPilots (id, password, hours), then starts serving.
  explicit TSiteProcess(const std::vector<std::array<QString, 3>> &extraPilots = {},
                        const QStringList &serveArgs = {}) {
    db = dir.filePath(QStringLiteral("site.sqlite"));
    std::vector<std::array<QString, 3>> pilots = {
        {QStringLiteral("KVR0001"), QStringLiteral("demo"), QStringLiteral("120.0")}};
    pilots.insert(pilots.end(), extraPilots.begin(), extraPilots.end());
    for (const auto &p : pilots)
      Ok = Ok &&
           QProcess::execute(Program(), {QStringLiteral("--db"), db, QStringLiteral("--add-pilot"),
                                         p[0], p[1], p[2]}) == 0;
    QStringList args = {QStringLiteral("--db"),        db,
                        QStringLiteral("--port"),      QStringLiteral("0"),
                        QStringLiteral("--timetable"), TimetablePath()};
    args << serveArgs;
    process.setProgram(Program());
    process.setArguments(args);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    Ok = Ok && process.waitForStarted(10000);
    while (Ok && !process.canReadLine())
      Ok = process.waitForReadyRead(10000);
    if (Ok) {
      FirstLine = QString::fromUtf8(process.readLine()).trimmed();
      BaseUrl = FirstLine.mid(FirstLine.indexOf(QStringLiteral("http://")));
    }
  }
  ~TSiteProcess() {
    process.terminate();
    if (!process.waitForFinished(5000)) process.kill();
    process.waitForFinished(5000);
  }
  static QString Program() { return QStringLiteral(ORBILOG_BINARY_DIR "/bin/orbilog-site"); }
  static QString TimetablePath() {
    return QStringLiteral(ORBILOG_SOURCE_DIR "/data/schedules/orbilog_2012.csv");
  }
  int Port() const {
    const QString tail = BaseUrl.mid(BaseUrl.lastIndexOf(QLatin1Char(':')) + 1);
    return tail.left(tail.size() - 1).toInt();
  }
  // GET of a path on the site through cpp-httplib's own client.
  httplib::Result Get(const std::string &path) const {
    httplib::Client client("127.0.0.1", Port());
    client.set_read_timeout(5, 0);
    return client.Get(path.c_str());
  }
  QJsonArray Requests() const {
    const auto res = Get("/api/requests");
    return res ? QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).array()
               : QJsonArray();
  }

  bool Ok = true;
  QString FirstLine, BaseUrl, db;
  QTemporaryDir dir;
  QProcess process;
};

// The pairs of a logged request as (key, value) strings.
inline std::vector<std::pair<QString, QString>> PairsOf(const QJsonValue &request) {
  std::vector<std::pair<QString, QString>> pairs;
  for (const QJsonValue &pair : request.toObject().value(QStringLiteral("pairs")).toArray())
    pairs.emplace_back(pair.toArray().at(0).toString(), pair.toArray().at(1).toString());
  return pairs;
}
