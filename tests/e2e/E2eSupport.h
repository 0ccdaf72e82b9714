#pragma once
// Support for the whole-flight tests: the reference site as a real child process on loopback.
// The scripted pilot and the program it flies are shared with orbilog-unattended
// (tests/support/ScriptedPilot.h). Everything here lives on the test's (UI) thread; only the
// polling thread and the site process run beside it.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <sys/types.h>

// The scripted pilot and the program it flies (TScriptedPilot, TProgram, WriteIni, kPilotID).
#include "ScriptedPilot.h"

namespace e2e {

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

} // namespace e2e
