#pragma once
// The airline web sites the refresh benchmark meets besides the reference site (TSiteProcess), on
// loopback only: a site that accepts every connection and never answers, and an address that
// swallows connection attempts (a listening socket whose accept queue is full, so the kernel
// drops every further SYN and the client waits for its connect time-out). Owned by the benchmark's
// main(); the silent site accepts on its own thread.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QString>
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
    for (int c : Held)
      ::close(c);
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

} // namespace bench
