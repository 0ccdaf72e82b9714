#pragma once
// Support for the whole-flight tests: the reference site as a real child process on loopback,
// a scripted pilot that answers every dialog (running the real login and download code) and
// records what the program showed, and the program itself wired as the program entry wires it:
// the real main window (offscreen), the real workflow, the real polling thread over a recorded
// flight. Everything here lives on the test's (UI) thread; only the polling thread and the
// site process run beside it.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <sys/types.h>

#include <functional>
#include <memory>

#include "earth/LiveFeed.h"
#include "settings/LinkSettings.h"
#include "ui/Main.h"
#include "web/SiteWorker.h"
#include "workflow/Clock.h"
#include "workflow/MainWorkflow.h"
#include "workflow/PilotDialogs.h"

namespace e2e {

// The bundled demo pilot.
inline const QString kPilotID = QStringLiteral("KVR0001");
inline const QString kPassword = QStringLiteral("demo");

QString SourcePath(const QString &relative);

// orbilog-site run as its own process with a database of its own.
class TSiteProcess {
public:
  explicit TSiteProcess(QString dbPath);
  ~TSiteProcess();

  // Adds the demo pilot to the database (orbilog-site --add-pilot); false with error.
  bool Seed(QString &error) const;
  // Serves on 127.0.0.1:port (0: a free port) with the bundled timetable and versions that
  // accept this program; returns once the site listens. False with error.
  bool Start(int port, QString &error);
  // Kills the process at once (SIGKILL), as when the machine behind the site goes away.
  void Kill();
  // Ends the process with SIGTERM and waits for it.
  void Stop();
  // Stops the process where it stands (SIGSTOP): its port still accepts connections, nothing is
  // answered. Resume (SIGCONT) lets it go on with what it was sent meanwhile.
  void Pause();
  void Resume();
  bool Running() const;

  int Port() const { return FPort; }
  QString BaseURL() const;
  // GET of a path below the base address, parsed as JSON; an empty document on failure.
  QJsonArray Requests() const; // /api/requests
  QJsonObject State() const;   // /api/state
  // The status endpoint's requests only, each as {action: ..., pairs: {key: value}}.
  QList<QJsonObject> StatusRequests() const;

private:
  QByteArray Get(const QString &path) const;

  // Runs the site program with arguments; the child's pid, or -1 with error set.
  pid_t Spawn(const QStringList &arguments, QString &error) const;
  // Waits up to ms for the child to end; true when it ended (and is reaped).
  bool WaitEnded(int ms);

  QString FDbPath;
  QString FPortFile;
  // A plain fork and exec rather than QProcess: after QProcess has run, the thread sanitizer
  // stops seeing this process's mutexes and reports races in correctly locked code.
  pid_t FPid = -1;
  int FPort = 0;
};

// The pilot, scripted. Every message, question and dialog is recorded in order in Log
// ("message: ...", "question: ...", "dialog: ..."); messages also go to Messages.
class TScriptedPilot : public IPilotDialogs {
public:
  // keyFolder: where the saved password's key lives (a temporary folder); site carries the
  // login request.
  TScriptedPilot(QString baseUrl, QString keyFolder, ISiteExchanges &site);

  QStringList Log;
  QStringList Messages;
  bool AnswerYes = true;
  int FlightToSelect = 1204;
  QString Comment = QStringLiteral("Nice & smooth = 100%");
  bool Vatsim = true;
  int FilePirepCount = 0;

  void ShowMessage(const QString &text) override;
  bool AskYesNo(const QString &text) override;
  bool ExecuteLogin(const QString &programFolder, QString &enteredPilotID,
                    TLoginReply &reply) override;
  bool ShowNewVersionNotice() override;
  void ShowUpdateRequiredNotice() override;
  bool DownloadSchedulesData(const QString &url, QByteArray &target) override;
  bool SelectFlight(TSchedules &store, TCurrentFlight &flight,
                    const QString &lastFiledIcao) override;
  bool ExecuteTimeShift(TDateTime plannedTime, TDateTime currentTime, bool &apply,
                        TDateTime &newTime) override;
  bool ExecuteOptions(TAppOptions &options) override;
  bool ExecuteEndFlightQuestion() override;
  bool ExecuteFilePirep(bool &vatsim, QString &comment) override;
  bool InputCode(QString &text) override;
  void PlaySoundAsync(const QString &fileName) override;

private:
  QString FBaseURL;
  QString FKeyFolder;
  ISiteExchanges &FSite;
};

// The program as the program entry builds it, with the scripted pilot instead of the Qt dialogs,
// a program folder of its own and a recorded flight played at speed. httpTimeoutSeconds is the
// status requests' time-out per network operation.
class TProgram {
public:
  TProgram(const QString &programFolder, const QString &baseUrl, const QString &flightFile,
           double speed, const QString &keyFolder, long httpTimeoutSeconds = 10);
  ~TProgram();

  TSiteWorker Site; // the program's own worker: every exchange off the UI thread
  TfrmMain Form;
  TScriptedPilot Pilot;
  TSystemClock Clock;
  TLivePosition LivePosition;
  TLiveFeedServer LiveFeed;
  TLinkSettings Link;
  std::unique_ptr<TMainWorkflow> Workflow;

  // FormCreate, then shows the window when start-up allowed it.
  bool Start();
  // Clicks a button of the window by its object name (only when it is enabled).
  bool Click(const char *buttonName);
  // One tick of the 30 s report timer, fired through the window's own timer signal.
  void FireReportTimer();
  // The window's refresh timer, to count its ticks.
  QTimer *RefreshTimer() const;
  QString Label(TMainLabel label) const { return Form.Label(label); }
  bool ButtonEnabled(TMainButton button) const { return Form.ButtonEnabled(button); }
  // Processes events until condition holds or timeoutMs passes.
  static bool Until(const std::function<bool()> &condition, int timeoutMs);

private:
  std::unique_ptr<TMainWorkflowEvents> Events;
};

// Writes keys into an INI file (creating it), as an installer or the pilot would beforehand.
void WriteIni(const QString &path, const QString &section, const QString &key,
              const QString &value);

} // namespace e2e
