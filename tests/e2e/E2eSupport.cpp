#include "E2eSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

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

TSiteProcess::TSiteProcess(QString dbPath) : FDbPath(std::move(dbPath)) {
  FProcess.setProgram(QStringLiteral(ORBILOG_SITE_PROGRAM));
  FProcess.setProcessChannelMode(QProcess::SeparateChannels);
}

TSiteProcess::~TSiteProcess() { Stop(); }

bool TSiteProcess::Seed(QString &error) const {
  QProcess seed;
  seed.start(QStringLiteral(ORBILOG_SITE_PROGRAM),
             {QStringLiteral("--db"), FDbPath, QStringLiteral("--add-pilot"), kPilotID, kPassword,
              QStringLiteral("120.0")});
  if (!seed.waitForFinished(30000) || seed.exitStatus() != QProcess::NormalExit ||
      seed.exitCode() != 0) {
    error = QStringLiteral("seeding the site failed: ") + seed.errorString() + QLatin1Char(' ') +
            QString::fromLocal8Bit(seed.readAllStandardError());
    return false;
  }
  return true;
}

bool TSiteProcess::Start(int port, QString &error) {
  if (Running()) return true;
  FProcess.setArguments(
      {QStringLiteral("--db"), FDbPath, QStringLiteral("--port"), QString::number(port),
       QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--timetable"),
       SourcePath(QStringLiteral("data/schedules/orbilog_2012.csv")), QStringLiteral("--versions"),
       QStringLiteral("0003000000000000"), QStringLiteral("0003000000010002")});
  FProcess.start();
  if (!FProcess.waitForStarted(10000)) {
    error = QStringLiteral("orbilog-site did not start: ") + FProcess.errorString();
    return false;
  }
  // The first line on standard output names the address once the port is bound.
  static const QRegularExpression listening(
      QStringLiteral("^orbilog-site listening on http://127\\.0\\.0\\.1:(\\d+)/"));
  QByteArray output;
  QDeadlineTimer deadline(15000);
  while (!deadline.hasExpired()) {
    if (FProcess.canReadLine() || FProcess.waitForReadyRead(100)) {
      output += FProcess.readLine();
      const QRegularExpressionMatch match = listening.match(QString::fromUtf8(output));
      if (match.hasMatch()) {
        FPort = match.captured(1).toInt();
        return true;
      }
    }
    if (FProcess.state() == QProcess::NotRunning) break;
  }
  error = QStringLiteral("orbilog-site is not listening: ") + QString::fromUtf8(output) +
          QString::fromLocal8Bit(FProcess.readAllStandardError());
  Kill();
  return false;
}

void TSiteProcess::Kill() {
  if (FProcess.state() == QProcess::NotRunning) return;
  FProcess.kill();
  FProcess.waitForFinished(10000);
}

void TSiteProcess::Stop() {
  if (FProcess.state() == QProcess::NotRunning) return;
  FProcess.terminate();
  if (!FProcess.waitForFinished(10000)) Kill();
}

bool TSiteProcess::Running() const { return FProcess.state() == QProcess::Running; }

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

TScriptedPilot::TScriptedPilot(QString baseUrl, QString keyFolder)
    : FBaseURL(std::move(baseUrl)), FKeyFolder(std::move(keyFolder)) {}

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
  return RunLogin(view, login, *this, enteredPilotID, reply);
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
  const THttpResult result = THttpClient(10).Get(url);
  if (!result.Completed) {
    ShowMessage(result.Error);
    return false;
  }
  target = result.Body;
  return true;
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
                   double speed, const QString &keyFolder)
    : Pilot(baseUrl, keyFolder), LiveFeed(LivePosition) {
  // The peers as an installer writes them into the settings file, read the program's way.
  const QString ini = programFolder + QStringLiteral("orbilog.ini");
  WriteIni(ini, QStringLiteral("Website"), QStringLiteral("BaseURL"), baseUrl);
  WriteIni(ini, QStringLiteral("Simulator"), QStringLiteral("Source"), QStringLiteral("recorded"));
  WriteIni(ini, QStringLiteral("Simulator"), QStringLiteral("RecordedFlight"), flightFile);
  WriteIni(ini, QStringLiteral("Simulator"), QStringLiteral("Speed"), QString::number(speed));
  Link.Load(ini);

  TWorkflowTuning tuning;
  tuning.LiveFeedPort = 0;
  tuning.HttpTimeoutSeconds = 10;
  // The program's own simulator-link factory and window-to-workflow events.
  Workflow = std::make_unique<TMainWorkflow>(Form, Pilot, Clock, programFolder, Link,
                                             MakeSimulatorLinkFactory(Link, programFolder),
                                             LivePosition, LiveFeed, tuning);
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
