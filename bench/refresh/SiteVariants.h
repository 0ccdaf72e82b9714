#pragma once
// The airline web site as the refresh benchmark meets it, on loopback only: the reference site
// (orbilog-site as a child process with a fresh database), a site that accepts every connection
// and never answers, and an address that swallows connection attempts (a listening socket whose
// accept queue is full, so the kernel drops every further SYN and the client waits for its
// connect time-out). Owned by the benchmark's main(); the silent site accepts on its own thread.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace bench {

// A socket bound to a free loopback port and listening with the given backlog; -1 on failure.
inline int ListenLoopback(int backlog, int &port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
      ::listen(fd, backlog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
    ::close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

// Accepts every connection and keeps it open without reading or writing a byte.
class TSilentSite {
public:
  TSilentSite() {
    Fd = ListenLoopback(64, Port);
    if (Fd >= 0) Acceptor = std::thread([this] { Accept(); });
  }
  ~TSilentSite() {
    Stopping = true;
    if (Acceptor.joinable()) Acceptor.join();
    for (int c : Held) ::close(c);
    if (Fd >= 0) ::close(Fd);
  }
  bool Ok() const { return Fd >= 0; }
  QString BaseURL() const { return QStringLiteral("http://127.0.0.1:%1/").arg(Port); }

private:
  void Accept() {
    while (!Stopping) {
      pollfd p{Fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int c = ::accept4(Fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (c >= 0) Held.push_back(c); // only this thread touches Held until the join
    }
  }
  int Fd = -1;
  int Port = 0;
  std::atomic<bool> Stopping{false};
  std::vector<int> Held;
  std::thread Acceptor;
};

// A listening socket that never accepts, its one-place accept queue filled by a connection of our
// own: every further connection attempt stays unanswered.
class TSwallowingSite {
public:
  TSwallowingSite() {
    Fd = ListenLoopback(0, Port);
    if (Fd < 0) return;
    Filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(Port));
    if (Filler < 0 ||
        ::connect(Filler, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
      ::close(Fd);
      Fd = -1;
    }
  }
  ~TSwallowingSite() {
    if (Filler >= 0) ::close(Filler);
    if (Fd >= 0) ::close(Fd);
  }
  bool Ok() const { return Fd >= 0; }
  QString BaseURL() const { return QStringLiteral("http://127.0.0.1:%1/").arg(Port); }

private:
  int Fd = -1;
  int Filler = -1;
  int Port = 0;
};

// orbilog-site with the demo pilot in a fresh database, on a free loopback port.
class TReferenceSite {
public:
  TReferenceSite(const QString &program, const QString &folder, const QString &timetable) {
    const QString db = folder + QStringLiteral("/site.db");
    const QString portFile = folder + QStringLiteral("/site.port");
    const pid_t seed = Spawn(program, {QStringLiteral("--db"), db, QStringLiteral("--add-pilot"),
                                       QStringLiteral("KVR0001"), QStringLiteral("demo"),
                                       QStringLiteral("120.0")});
    int status = 0;
    if (seed < 0 || ::waitpid(seed, &status, 0) != seed || status != 0) return;
    Pid = Spawn(program, {QStringLiteral("--db"), db, QStringLiteral("--port"), QStringLiteral("0"),
                          QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                          QStringLiteral("--timetable"), timetable, QStringLiteral("--port-file"),
                          portFile});
    for (int i = 0; i < 500 && Pid > 0 && Port == 0; ++i) {
      QFile file(portFile);
      if (file.open(QIODevice::ReadOnly)) Port = file.readAll().trimmed().toInt();
      if (Port == 0) QThread::msleep(20);
    }
  }
  ~TReferenceSite() {
    if (Pid <= 0) return;
    ::kill(Pid, SIGTERM);
    int status = 0;
    ::waitpid(Pid, &status, 0);
  }
  bool Ok() const { return Port > 0; }
  QString BaseURL() const { return QStringLiteral("http://127.0.0.1:%1/").arg(Port); }

private:
  static pid_t Spawn(const QString &program, const QStringList &arguments) {
    std::vector<QByteArray> bytes{program.toLocal8Bit()};
    for (const QString &a : arguments) bytes.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : bytes) argv.push_back(b.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int devnull = ::open("/dev/null", O_WRONLY);
      if (devnull >= 0) ::dup2(devnull, STDOUT_FILENO);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    return pid;
  }
  pid_t Pid = -1;
  int Port = 0;
};

} // namespace bench
