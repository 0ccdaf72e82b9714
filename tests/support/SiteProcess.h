#pragma once
// The reference site (orbilog-site) as a real child process on a free loopback port, with its own
// database in a temporary folder, seeded with the demo pilot. Owned by one test; used on the
// test's thread. Needs the ORBILOG_SOURCE_DIR and ORBILOG_BINARY_DIR definitions of the tests.

#include <httplib.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <array>
#include <string>
#include <vector>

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
    ServeArgs = serveArgs;
    Ok = Ok && Serve();
  }
  ~TSiteProcess() { Stop(); }
  // Ends the site (the airline's site goes down); its database stays.
  void Stop() {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) process.kill();
    process.waitForFinished(5000);
  }
  // Serves again on the same database, on a new free port (BaseUrl changes).
  bool Serve() {
    Stop();
    QStringList args = {QStringLiteral("--db"),        db,
                        QStringLiteral("--port"),      QStringLiteral("0"),
                        QStringLiteral("--timetable"), TimetablePath(),
                        // /api/* (the request log, the stored state) for this test on loopback
                        QStringLiteral("--api-open-on-loopback")};
    args << ServeArgs;
    process.setProgram(Program());
    process.setArguments(args);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    bool ok = process.waitForStarted(10000);
    while (ok && !process.canReadLine())
      ok = process.waitForReadyRead(10000);
    if (ok) {
      FirstLine = QString::fromUtf8(process.readLine()).trimmed();
      BaseUrl = FirstLine.mid(FirstLine.indexOf(QStringLiteral("http://")));
    }
    return ok;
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
  QStringList ServeArgs;
  QTemporaryDir dir;
  QProcess process;
};
