#pragma once
// Raw HTTP over loopback for the hostile-client tests and the server benchmarks: every byte on
// the wire is the test's, the source address can be any of 127.0.0.0/8 (so that one test can
// play many clients against per-address limits), and every wait is bounded. Connections that
// are held open (idle, or sending a request a byte at a time) live in THeldConnections. Owned by
// one test; not thread-safe.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

// A socket connected from local (an address of 127.0.0.0/8, "" for the kernel's choice) to
// 127.0.0.1:port, or -1 when the connection did not open within timeoutMs.
inline int ConnectFrom(const std::string &local, int port, int timeoutMs = 2000) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (!local.empty()) {
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, local.c_str(), &from.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof(from)) != 0) {
      close(fd);
      return -1;
    }
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  if (connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof(to)) != 0 && errno != EINPROGRESS) {
    close(fd);
    return -1;
  }
  pollfd p{fd, POLLOUT, 0};
  int err = 0;
  socklen_t len = sizeof(err);
  if (poll(&p, 1, timeoutMs) != 1 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 ||
      err != 0) {
    close(fd);
    return -1;
  }
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  return fd;
}

// Sends all of data within the deadline; false when the peer closed or the time ran out.
inline bool SendAll(int fd, const std::string &data, int timeoutMs = 5000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLOUT, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) != 1) return false;
  }
  return true;
}

struct TRawReply {
  bool Complete = false; // the whole answer arrived (the peer closed after it)
  int Status = 0;
  std::string Head, Body;
  std::size_t Bytes = 0; // everything received, head included
};

// Reads until the peer closes (requests are sent with "Connection: close") or the deadline;
// keeps at most keep bytes of the answer (the rest is counted only).
inline TRawReply ReadReply(int fd, int timeoutMs = 5000, std::size_t keep = 1 << 22) {
  TRawReply reply;
  std::string data;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char buffer[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) != 1) break;
    const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) {
      reply.Complete = n == 0;
      break;
    }
    reply.Bytes += static_cast<std::size_t>(n);
    if (data.size() < keep) data.append(buffer, static_cast<std::size_t>(n));
  }
  const std::size_t headEnd = data.find("\r\n\r\n");
  reply.Head = data.substr(0, headEnd);
  if (headEnd != std::string::npos) reply.Body = data.substr(headEnd + 4);
  if (data.rfind("HTTP/1.", 0) == 0 && data.size() > 12) reply.Status = std::atoi(data.c_str() + 9);
  reply.Complete = reply.Complete && headEnd != std::string::npos;
  return reply;
}

// One whole exchange from local: connect, send request, read the answer.
inline TRawReply Exchange(const std::string &local, int port, const std::string &request,
                          int timeoutMs = 5000) {
  const int fd = ConnectFrom(local, port, timeoutMs);
  if (fd < 0) return {};
  TRawReply reply;
  if (SendAll(fd, request, timeoutMs)) reply = ReadReply(fd, timeoutMs);
  close(fd);
  return reply;
}

// A request with "Connection: close" and the given extra header lines (each ending in \r\n).
inline std::string RawRequest(const std::string &method, const std::string &path, int port,
                              const std::string &body = {}, const std::string &headers = {},
                              bool withLength = true) {
  std::string request = method + " " + path +
                        " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                        "\r\nConnection: close\r\n" + headers;
  if (withLength && (!body.empty() || method == "POST"))
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  return request + "\r\n" + body;
}

inline std::string FormPost(const std::string &path, int port, const std::string &body,
                            const std::string &headers = {}) {
  return RawRequest("POST", path, port, body,
                    "Content-Type: application/x-www-form-urlencoded\r\n" + headers);
}

// Connections held open against a server: idle ones (connected, nothing sent) and trickling ones
// (a request's first line sent a byte at a time by Trickle()). Spread over source addresses
// 127.0.<block>.1, .2, ... with perAddress connections each.
class THeldConnections {
public:
  THeldConnections(int port, int idle, int trickling, int perAddress, int block = 1) : Port(port) {
    int index = 0;
    const auto next = [&] {
      const int address = index++ / perAddress;
      return "127.0." + std::to_string(block + address / 250) + "." +
             std::to_string(1 + address % 250);
    };
    for (int i = 0; i < idle + trickling; ++i) {
      const int fd = ConnectFrom(next(), port);
      if (fd < 0) continue;
      (i < idle ? FIdle : FTrickling).push_back(fd);
    }
  }
  ~THeldConnections() { CloseAll(); }
  THeldConnections(const THeldConnections &) = delete;
  THeldConnections &operator=(const THeldConnections &) = delete;

  // Sends the next byte of "GET / HTTP/1.1\r\nX-Slow: aaaa..." on every trickling connection.
  void Trickle() {
    static const std::string head = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    const char byte = Sent < head.size() ? head[Sent] : 'a';
    ++Sent;
    for (int fd : FTrickling)
      send(fd, &byte, 1, MSG_NOSIGNAL);
  }
  // How many held connections the server has closed so far (a read returns end of file).
  int ClosedByServer() const {
    int closed = 0;
    for (const auto *list : {&FIdle, &FTrickling})
      for (int fd : *list) {
        char c;
        const ssize_t n = recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) ++closed;
      }
    return closed;
  }
  int Idle() const { return static_cast<int>(FIdle.size()); }
  int Trickling() const { return static_cast<int>(FTrickling.size()); }
  void CloseAll() {
    for (auto *list : {&FIdle, &FTrickling}) {
      for (int fd : *list)
        close(fd);
      list->clear();
    }
  }

private:
  int Port;
  std::vector<int> FIdle, FTrickling;
  std::size_t Sent = 0;
};
