#pragma once
// A stand-in for the airline web site on 127.0.0.1 that can misbehave on purpose: answer
// normally, refuse connections (its port closed), answer 500, answer garbage that is not HTTP,
// answer 200 with a garbage body, break off in the middle of the body, or answer only after a
// delay beyond the client's time-out. The behaviour can change between requests while the port
// stays the same, so a workflow built with this address sees the fault and then the recovery.
// Raw sockets, so that every byte on the wire is ours; one thread per connection.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

enum class TSiteFault { None, Refuse, Status500, NotHttp, GarbageBody, Truncated, Slow };

inline const char *FaultName(TSiteFault fault) {
  switch (fault) {
  case TSiteFault::None:
    return "None";
  case TSiteFault::Refuse:
    return "Refuse";
  case TSiteFault::Status500:
    return "Status500";
  case TSiteFault::NotHttp:
    return "NotHttp";
  case TSiteFault::GarbageBody:
    return "GarbageBody";
  case TSiteFault::Truncated:
    return "Truncated";
  case TSiteFault::Slow:
    return "Slow";
  }
  return "?";
}

// One request as received: method, path and body (the body of a form POST stays encoded).
struct TSiteRequest {
  std::string Method, Path, Body;
};

class TFaultySite {
public:
  // The normal answer to a request (status 200); by default "OK".
  using TAnswer = std::function<std::string(const TSiteRequest &)>;

  TFaultySite() {
    Listen(0);
    Acceptor = std::thread([this] { AcceptLoop(); });
  }
  ~TFaultySite() {
    {
      std::lock_guard lock(M);
      Stopping = true;
    }
    Wake.notify_all();
    Acceptor.join();
    std::vector<std::thread> workers;
    {
      std::lock_guard lock(M);
      workers.swap(Workers);
    }
    for (std::thread &w : workers)
      w.join();
    CloseListener();
  }

  QString BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(Port); }

  void SetAnswer(TAnswer answer) {
    std::lock_guard lock(M);
    Answer = std::move(answer);
  }
  // Takes effect for the next connection; Refuse closes the port, anything else opens it again.
  // With only set, the fault hits only requests whose body starts with it (others are answered
  // normally); Refuse ignores it.
  void SetFault(TSiteFault fault, std::string only = {}) {
    std::lock_guard lock(M);
    FaultOnly = std::move(only);
    if (fault == TSiteFault::Refuse && ListenFd >= 0) CloseListener();
    if (fault != TSiteFault::Refuse && ListenFd < 0) Listen(Port);
    Fault = fault;
    Wake.notify_all(); // a slow answer under way is let go
  }
  std::vector<TSiteRequest> Requests() {
    std::lock_guard lock(M);
    return Received;
  }
  void ClearRequests() {
    std::lock_guard lock(M);
    Received.clear();
  }
  // How long a slow answer waits before it is sent (it is sent at once when the fault changes).
  std::chrono::milliseconds SlowDelay{10000};

private:
  void Listen(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(fd, 128) != 0) {
      ::close(fd);
      throw std::runtime_error("faulty site: cannot listen on port " + std::to_string(port));
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    Port = ntohs(address.sin_port);
    ListenFd = fd;
  }
  void CloseListener() {
    if (ListenFd >= 0) ::close(ListenFd);
    ListenFd = -1;
  }

  void AcceptLoop() {
    for (;;) {
      int fd;
      {
        std::unique_lock lock(M);
        if (Stopping) return;
        fd = ListenFd;
      }
      if (fd < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      std::unique_lock lock(M);
      if (fd != ListenFd) continue; // closed (Refuse) while polling
      const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      Workers.emplace_back([this, client] { Serve(client); });
    }
  }

  // Reads the head and the body (by Content-Length); false when the peer went away.
  static bool ReadRequest(int fd, TSiteRequest &request) {
    std::string data;
    char buffer[4096];
    std::size_t headEnd = std::string::npos;
    std::size_t bodyLength = 0;
    for (;;) {
      if (headEnd == std::string::npos) {
        headEnd = data.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
          const std::string head = data.substr(0, headEnd);
          std::size_t space1 = head.find(' ');
          std::size_t space2 = head.find(' ', space1 + 1);
          request.Method = head.substr(0, space1);
          request.Path = head.substr(space1 + 1, space2 - space1 - 1);
          std::string lower = head;
          for (char &c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          const std::size_t cl = lower.find("\r\ncontent-length:");
          if (cl != std::string::npos) bodyLength = std::stoul(lower.substr(cl + 17));
        }
      }
      if (headEnd != std::string::npos && data.size() >= headEnd + 4 + bodyLength) {
        request.Body = data.substr(headEnd + 4, bodyLength);
        return true;
      }
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) return false;
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      data.append(buffer, static_cast<std::size_t>(n));
    }
  }

  static void SendAll(int fd, const std::string &bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  }

  static std::string Response(const char *status, const std::string &body) {
    return std::string("HTTP/1.0 ") + status +
           "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
  }

  void Serve(int fd) {
    TSiteRequest request;
    if (ReadRequest(fd, request)) {
      TSiteFault fault;
      TAnswer answer;
      {
        std::unique_lock lock(M);
        Received.push_back(request);
        fault = Fault;
        if (!FaultOnly.empty() && request.Body.rfind(FaultOnly, 0) != 0) fault = TSiteFault::None;
        answer = Answer;
        if (fault == TSiteFault::Slow)
          Wake.wait_for(lock, SlowDelay, [&] { return Stopping || Fault != TSiteFault::Slow; });
      }
      const std::string body = answer ? answer(request) : std::string("OK");
      switch (fault) {
      case TSiteFault::None:
      case TSiteFault::Refuse: // a connection accepted just before the port closed
      case TSiteFault::Slow:
        SendAll(fd, Response("200 OK", body));
        break;
      case TSiteFault::Status500:
        SendAll(fd, Response("500 Internal Server Error",
                             "<html><body><h1>500 Internal Server Error</h1></body></html>"));
        break;
      case TSiteFault::NotHttp:
        SendAll(fd, std::string("\x00\xff\x13garbage\x7f\r\n\r\n\x01\x02", 17));
        break;
      case TSiteFault::GarbageBody:
        static const char garbage[] = "\xff\xfe\x00 <%~garbage\x01\x80\x81#";
        SendAll(fd, Response("200 OK", std::string(garbage, sizeof garbage - 1)));
        break;
      case TSiteFault::Truncated: {
        const std::string full = Response("200 OK", body + std::string(4096, '#'));
        SendAll(fd, full.substr(0, full.size() - 2048));
        break;
      }
      }
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }

  std::mutex M;
  std::condition_variable Wake;
  bool Stopping = false;
  int ListenFd = -1;
  int Port = 0;
  TSiteFault Fault = TSiteFault::None;
  std::string FaultOnly;
  TAnswer Answer;
  std::vector<TSiteRequest> Received;
  std::thread Acceptor;
  std::vector<std::thread> Workers;
};
