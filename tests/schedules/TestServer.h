#pragma once
// A cpp-httplib server on a free loopback port, listening on its own thread for one test.

#include <httplib.h>
#include <sys/socket.h>

#include <QString>
#include <chrono>
#include <thread>

class TTestServer {
public:
  TTestServer() {
    Server.set_socket_options([](socket_t sock) {
      int yes = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
  }
  ~TTestServer() { Stop(); }

  // Call after registering the handlers.
  void Start() {
    m_port = Server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { Server.listen_after_bind(); });
    while (!Server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void Stop() {
    if (!m_thread.joinable()) return;
    Server.stop();
    m_thread.join();
  }
  QString BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }

  httplib::Server Server;

private:
  int m_port = 0;
  std::thread m_thread;
};
