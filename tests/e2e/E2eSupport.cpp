#include "E2eSupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "web/HttpClient.h"

namespace e2e {

QString SourcePath(const QString &relative) {
  return QStringLiteral(ORBILOG_SOURCE_DIR "/") + relative;
}

// ---------------------------------------------------------------------------------------------
// The site

TSiteProcess::TSiteProcess(QString dbPath)
    : FDbPath(std::move(dbPath)), FPortFile(FDbPath + QStringLiteral(".port")) {}

TSiteProcess::~TSiteProcess() { Stop(); }

pid_t TSiteProcess::Spawn(const QStringList &arguments, QString &error) const {
  std::vector<QByteArray> bytes{QByteArray(ORBILOG_SITE_PROGRAM)};
  for (const QString &a : arguments) bytes.push_back(a.toUtf8());
  std::vector<char *> argv;
  for (QByteArray &b : bytes) argv.push_back(b.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // Child: only async-signal-safe calls until exec.
    const int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, STDOUT_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (pid < 0) error = QStringLiteral("could not start orbilog-site: ") + QString::fromLocal8Bit(strerror(errno));
  return pid;
}

bool TSiteProcess::WaitEnded(int ms) {
  if (FPid <= 0) return true;
  QDeadlineTimer deadline(ms);
  do {
    int status = 0;
    const pid_t r = waitpid(FPid, &status, WNOHANG);
    if (r == FPid || (r < 0 && errno == ECHILD)) {
      FPid = -1;
      return true;
    }
    QThread::msleep(10);
  } while (!deadline.hasExpired());
  return false;
}

bool TSiteProcess::Seed(QString &error) const {
  const pid_t pid = Spawn({QStringLiteral("--db"), FDbPath, QStringLiteral("--add-pilot"), kPilotID,
                           kPassword, QStringLiteral("120.0")},
                          error);
  if (pid < 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = QStringLiteral("seeding the site failed (status %1)").arg(status);
    return false;
  }
  return true;
}

bool TSiteProcess::Start(int port, QString &error) {
  if (Running()) return true;
  QFile::remove(FPortFile);
  FPid = Spawn({QStringLiteral("--db"), FDbPath, QStringLiteral("--port"), QString::number(port),
                QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--timetable"),
                SourcePath(QStringLiteral("data/schedules/orbilog_2012.csv")),
                QStringLiteral("--versions"), QStringLiteral("0003000000000000"),
                QStringLiteral("0003000000010002"), QStringLiteral("--port-file"), FPortFile,
                QStringLiteral("--api-open-on-loopback")},
               error);
  if (FPid < 0) return false;
  // The site writes its port to the port file once it is bound.
  QDeadlineTimer deadline(15000);
  while (!deadline.hasExpired()) {
    QFile file(FPortFile);
    if (file.open(QIODevice::ReadOnly)) {
      bool ok = false;
      const int bound = file.readAll().trimmed().toInt(&ok);
      if (ok && bound > 0) {
        FPort = bound;
        return true;
      }
    }
    if (!Running()) break;
    QThread::msleep(20);
  }
  error = QStringLiteral("orbilog-site is not listening");
  Kill();
  return false;
}

void TSiteProcess::Kill() {
  if (FPid <= 0) return;
  kill(FPid, SIGKILL);
  kill(FPid, SIGCONT); // a stopped process dies only once it runs again
  WaitEnded(10000);
}

void TSiteProcess::Stop() {
  if (FPid <= 0) return;
  kill(FPid, SIGTERM);
  if (!WaitEnded(10000)) Kill();
}

void TSiteProcess::Pause() {
  if (FPid > 0) kill(FPid, SIGSTOP);
}

void TSiteProcess::Resume() {
  if (FPid > 0) kill(FPid, SIGCONT);
}

bool TSiteProcess::Running() const {
  if (FPid <= 0) return false;
  int status = 0;
  return waitpid(FPid, &status, WNOHANG) == 0;
}

QString TSiteProcess::BaseURL() const { return QStringLiteral("http://127.0.0.1:%1/").arg(FPort); }

QByteArray TSiteProcess::Get(const QString &path) const {
  const THttpResult result = THttpClient(10).Get(BaseURL() + path);
  return result.Completed ? result.Body : QByteArray();
}

QJsonArray TSiteProcess::Requests() const {
  return QJsonDocument::fromJson(Get(QStringLiteral("api/requests"))).array();
}

QJsonObject TSiteProcess::State() const {
  return QJsonDocument::fromJson(Get(QStringLiteral("api/state"))).object();
}

QList<QJsonObject> TSiteProcess::StatusRequests() const {
  QList<QJsonObject> result;
  for (const QJsonValue &entry : Requests()) {
    const QJsonObject request = entry.toObject();
    if (request.value(QStringLiteral("endpoint")).toString() !=
        QLatin1String("acars_status_2012.php"))
      continue;
    QJsonObject pairs;
    for (const QJsonValue &pair : request.value(QStringLiteral("pairs")).toArray())
      pairs.insert(pair.toArray().at(0).toString(), pair.toArray().at(1).toString());
    result.append(QJsonObject{{QStringLiteral("action"), pairs.value(QStringLiteral("action"))},
                              {QStringLiteral("pairs"), pairs},
                              {QStringLiteral("reply"), request.value(QStringLiteral("reply"))}});
  }
  return result;
}

} // namespace e2e
