#include "E2eSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "HttpDownload.h"
#include "schedules/Schedules.h"
#include "settings/SettingsFile.h"
#include "web/HttpClient.h"
#include "web/Login.h"
#include "workflow/FSThreadLink.h"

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
                QStringLiteral("0003000000010002"), QStringLiteral("--port-file"), FPortFile},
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

// ---------------------------------------------------------------------------------------------
// The pilot

namespace {

// The login dialog as the pilot fills it: the demo credentials typed once, OK pressed; shown a
// second time (the first login failed) the pilot cancels.
class TTypingLoginView : public ILoginView {
public:
  bool ShowModal() override {
    if (++Shown > 1) return false;
    PilotID = kPilotID;
    Password = kPassword;
    return true;
  }
  QString PilotIDText() const override { return PilotID; }
  QString PasswordText() const override { return Password; }
  void SetPilotIDText(const QString &text) override { PilotID = text; }
  void SetPasswordText(const QString &text) override { Password = text; }

  int Shown = 0;
  QString PilotID;
  QString Password;
};

} // namespace

TScriptedPilot::TScriptedPilot(QString baseUrl, QString keyFolder, ISiteExchanges &site)
    : FBaseURL(std::move(baseUrl)), FKeyFolder(std::move(keyFolder)), FSite(site) {}

void TScriptedPilot::ShowMessage(const QString &text) {
  Log << QStringLiteral("message: ") + text;
  Messages << text;
}

bool TScriptedPilot::AskYesNo(const QString &text) {
  Log << QStringLiteral("question: ") + text;
  return AnswerYes;
}

bool TScriptedPilot::ExecuteLogin(const QString &programFolder, QString &enteredPilotID,
                                  TLoginReply &reply) {
  Log << QStringLiteral("dialog: login");
  TTypingLoginView view;
  const TPilotLogin login(FBaseURL, programFolder + QStringLiteral("orbilog.ini"), *this,
                          TDataProtection(FKeyFolder), 10);
  return RunLogin(view, login, FSite, *this, enteredPilotID, reply);
}

bool TScriptedPilot::ShowNewVersionNotice() {
  Log << QStringLiteral("dialog: new version notice");
  return true;
}

void TScriptedPilot::ShowUpdateRequiredNotice() {
  Log << QStringLiteral("dialog: update required notice");
}

bool TScriptedPilot::DownloadSchedulesData(const QString &url, QByteArray &target) {
  Log << QStringLiteral("dialog: download ") + url;
  return THttpDownload(*this, 10).DownloadSchedulesData(url, target);
}

bool TScriptedPilot::SelectFlight(TSchedules &store, TCurrentFlight &flight, const QString &) {
  Log << QStringLiteral("dialog: select flight %1").arg(FlightToSelect);
  store.FillCurrentFlight(FlightToSelect, flight);
  return flight.FlightID == FlightToSelect;
}

bool TScriptedPilot::ExecuteTimeShift(TDateTime, TDateTime, bool &apply, TDateTime &) {
  Log << QStringLiteral("dialog: time shift");
  apply = false;
  return true;
}

bool TScriptedPilot::ExecuteOptions(TAppOptions &) {
  Log << QStringLiteral("dialog: options");
  return false;
}

bool TScriptedPilot::ExecuteEndFlightQuestion() {
  Log << QStringLiteral("dialog: end flight question");
  return true;
}

bool TScriptedPilot::ExecuteFilePirep(bool &vatsim, QString &comment) {
  Log << QStringLiteral("dialog: file pirep");
  ++FilePirepCount;
  vatsim = Vatsim;
  comment = Comment;
  return true;
}

bool TScriptedPilot::InputCode(QString &) {
  Log << QStringLiteral("dialog: code");
  return false;
}

void TScriptedPilot::PlaySoundAsync(const QString &fileName) {
  Log << QStringLiteral("sound: ") + fileName;
}

// ---------------------------------------------------------------------------------------------
// The program

TProgram::TProgram(const QString &programFolder, const QString &baseUrl, const QString &flightFile,
                   double speed, const QString &keyFolder, long httpTimeoutSeconds)
    : Pilot(baseUrl, keyFolder, Site), LiveFeed(LivePosition) {
  // The peers as an installer writes them into the settings file, read the program's way.
  const QString ini = programFolder + QStringLiteral("orbilog.ini");
  WriteIni(ini, QStringLiteral("Website"), QStringLiteral("BaseURL"), baseUrl);
  WriteIni(ini, QStringLiteral("Simulator"), QStringLiteral("Source"), QStringLiteral("recorded"));
  WriteIni(ini, QStringLiteral("Simulator"), QStringLiteral("RecordedFlight"), flightFile);
  WriteIni(ini, QStringLiteral("Simulator"), QStringLiteral("Speed"), QString::number(speed));
  Link.Load(ini);

  TWorkflowTuning tuning;
  tuning.LiveFeedPort = 0;
  tuning.HttpTimeoutSeconds = httpTimeoutSeconds;
  // The program's own simulator-link factory and window-to-workflow events.
  Workflow = std::make_unique<TMainWorkflow>(Form, Pilot, Clock, programFolder, Link,
                                             MakeSimulatorLinkFactory(Link, programFolder),
                                             LivePosition, LiveFeed, Site, tuning);
  Events = std::make_unique<TMainWorkflowEvents>(*Workflow);
  Form.SetEvents(Events.get());
}

TProgram::~TProgram() {
  // A polling thread still running (the window was not closed) is stopped with the program's
  // own one-second wait, then the destroy step runs while the workflow still exists.
  Workflow->btnDisconnectClick();
  Form.DestroyForm();
}

bool TProgram::Start() {
  if (!Workflow->FormCreate() || Form.TerminateRequested()) return false;
  if (Form.ShowAllowed()) Form.show();
  return true;
}

bool TProgram::Click(const char *buttonName) {
  QPushButton *button = Form.findChild<QPushButton *>(QString::fromLatin1(buttonName));
  if (!button || !button->isEnabled()) return false;
  button->click();
  return true;
}

void TProgram::FireReportTimer() {
  QTimer *timer = Form.findChild<QTimer *>(QStringLiteral("tmrDataSend"));
  if (timer && timer->isActive()) QMetaObject::invokeMethod(timer, "timeout");
}

QTimer *TProgram::RefreshTimer() const {
  return Form.findChild<QTimer *>(QStringLiteral("tmrRefresh"));
}

bool TProgram::Until(const std::function<bool()> &condition, int timeoutMs) {
  return QTest::qWaitFor(condition, timeoutMs);
}

void WriteIni(const QString &path, const QString &section, const QString &key,
              const QString &value) {
  TSettingsFile file(path);
  file.WriteString(section, key, value);
  file.Save();
}

} // namespace e2e
