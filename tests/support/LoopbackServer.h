#pragma once
// Test servers on loopback: a cpp-httplib server on 127.0.0.1 and a free port that listens on its
// own thread and can record every request as received (method line, headers, body), the decoding
// of a form body into its pairs, and a base address where nothing listens. Owned by one test;
// handlers and recording run on the server's threads, everything else on the test's thread.

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Platform.h"
#include "web/StatusRequests.h"

// One request as the server saw it.
struct TRecordedRequest {
  std::string Method, Path, Version, Body;
  httplib::Headers Headers;
};

// The (key, value) pairs of a form body, percent-decoded and read in the program's code page.
inline TFormPairs DecodeFormPairs(const std::string &body) {
  TFormPairs pairs;
  for (const QByteArray &item : QByteArray::fromStdString(body).split('&')) {
    const int eq = item.indexOf('=');
    const QByteArray key = eq < 0 ? item : item.left(eq);
    const QByteArray value = eq < 0 ? QByteArray() : item.mid(eq + 1);
    pairs.append({FromCodePage(QByteArray::fromPercentEncoding(key)),
                  FromCodePage(QByteArray::fromPercentEncoding(value))});
  }
  return pairs;
}

// Register handlers on Server, then Start(); the destructor stops the server and joins its thread.
class TLoopbackServer {
public:
  TLoopbackServer() {
    Server.set_socket_options([](socket_t sock) {
      int yes = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
  }
  ~TLoopbackServer() { Stop(); }
  TLoopbackServer(const TLoopbackServer &) = delete;
  TLoopbackServer &operator=(const TLoopbackServer &) = delete;

  // Binds a free port on host (loopback, unless a test must hold a port on every interface) and
  // returns once the server is running.
  void Start(const char *host = "127.0.0.1") {
    FPort = Server.bind_to_any_port(host);
    Thread = std::thread([this] { Server.listen_after_bind(); });
    while (!Server.is_running())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void Stop() {
    if (!Thread.joinable()) return;
    Server.stop();
    Thread.join();
  }
  int Port() const { return FPort; }
  QString BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(FPort); }

  // Called by a handler: keeps the request as received.
  void Record(const httplib::Request &req) {
    std::lock_guard lock(Mutex);
    FRequests.push_back({req.method, req.path, req.version, req.body, req.headers});
  }
  std::vector<TRecordedRequest> Requests() {
    std::lock_guard lock(Mutex);
    return FRequests;
  }
  TRecordedRequest Last() {
    std::lock_guard lock(Mutex);
    return FRequests.empty() ? TRecordedRequest{} : FRequests.back();
  }
  void ClearRequests() {
    std::lock_guard lock(Mutex);
    FRequests.clear();
  }

  httplib::Server Server;

private:
  int FPort = 0;
  std::thread Thread;
  std::mutex Mutex;
  std::vector<TRecordedRequest> FRequests;
};

// A base address where nothing listens: every exchange is refused at once. The port was free a
// moment ago (bound and closed again without listening).
inline QString DeadBaseUrl() {
  const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool bound = sock >= 0 &&
                     ::bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
                     ::getsockname(sock, reinterpret_cast<sockaddr *>(&address), &length) == 0;
  if (sock >= 0) ::close(sock);
  if (!bound) throw std::runtime_error("no free loopback port for a dead base address");
  return QStringLiteral("http://127.0.0.1:%1/").arg(ntohs(address.sin_port));
}
