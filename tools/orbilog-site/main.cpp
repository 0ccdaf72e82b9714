// orbilog-site: the reference airline web site for ORBILOG (login, status requests, timetable
// download, a live page), on loopback by default, with SQLite storage and hashed passwords.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <httplib.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iostream>
#include <pthread.h>
#include <string>
#include <thread>

#include "SiteServer.h"
#include "SiteStore.h"
#include "platform/SocketOptions.h"

namespace {
const char *kUsage = R"(Usage:
  orbilog-site --db FILE [--port N] [--bind ADDR] [--timetable FILE]
               [--versions MIN LATEST] [--port-file FILE]
      Serves the site. --port 8012 by default (0 picks a free port), --bind 127.0.0.1 by
      default, --timetable data/schedules/orbilog_2012.csv by default (relative to the working
      folder), --versions 0003000000000000 0003000000010002 by default (16 hex digits each).
      The first line on standard output is "orbilog-site listening on http://ADDR:PORT/";
      --port-file also writes the port number to FILE once the port is bound.
  orbilog-site --db FILE --add-pilot ID PASSWORD HOURS
      Adds or replaces a pilot (the password is stored as a libsodium hash; "-" reads it from
      the first line of standard input).
  orbilog-site --help
      Shows this text.

Endpoints: POST /acars_pwd_2012.php, POST /acars_status_2012.php,
GET /schedules/orbilog_2012.csv, GET / (live page), GET /api/requests (every request's decoded
pairs, passwords hidden), GET /api/state (live flights and reports).
)";

int Fail(const std::string &text) {
  std::cerr << "orbilog-site: " << text << "\n(see orbilog-site --help)\n";
  return 2;
}

bool IsVersionText(const std::string &text) {
  if (text.size() != 16) return false;
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool ParseNumber(const std::string &text, double &value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

bool ParsePort(const std::string &text, int &port) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size() && port >= 0 &&
         port <= 65535;
}

bool WritePortFile(const std::string &path, int port) {
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(QByteArray::number(port) + '\n');
  return file.commit();
}

int AddPilot(TSiteStore &store, const std::string &id, std::string password,
             const std::string &hoursText) {
  double hours = 0;
  if (!ParseNumber(hoursText, hours) || hours < 0)
    return Fail("HOURS is not a number: " + hoursText);
  if (id.empty()) return Fail("empty pilot ID");
  if (password == "-" && !std::getline(std::cin, password))
    return Fail("no password on standard input");
  if (!store.AddPilot(id, password, hours)) return Fail(store.Error());
  std::cout << "pilot " << id << " stored\n";
  return 0;
}

int Serve(TSiteStore &store, TSiteConfig config, const std::string &bind, int port,
          const std::string &portFile) {
  if (!QFile::exists(QString::fromStdString(config.TimetablePath)))
    std::cerr << "orbilog-site: warning: timetable " << config.TimetablePath
              << " not found; logins will fail until it exists\n";

  // Signals are taken by one waiting thread, which stops the server cleanly.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  TSiteServer site(store, std::move(config));
  httplib::Server server;
  server.set_socket_options(SetListenSocketOptions);
  server.set_payload_max_length(1 << 20);
  site.Register(server);

  if (port == 0) {
    port = server.bind_to_any_port(bind);
    if (port < 0) return Fail("cannot bind to " + bind);
  } else if (!server.bind_to_port(bind, port)) {
    return Fail("cannot bind to " + bind + ":" + std::to_string(port) + " (in use?)");
  }
  if (!portFile.empty() && !WritePortFile(portFile, port)) return Fail("cannot write " + portFile);
  const std::string host = bind.find(':') != std::string::npos ? "[" + bind + "]" : bind;
  std::cout << "orbilog-site listening on http://" << host << ":" << port << "/" << std::endl;

  std::atomic<bool> listenerDone{false};
  std::thread listener([&server, &listenerDone] {
    server.listen_after_bind();
    listenerDone = true;
  });
  std::thread stopper([&server, &listenerDone, stopSignals] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    // A stop before the listener runs would be lost: wait until it runs (or has ended).
    while (!listenerDone && !server.is_running())
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    server.stop();
  });
  listener.join();
  // When listening ended by itself (an error), wake the stopper so that it ends too.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  return 0;
}
} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  std::string db, bind = "127.0.0.1", portFile;
  int port = 8012;
  TSiteConfig config;
  config.TimetablePath = "data/schedules/orbilog_2012.csv";
  bool addPilot = false;
  std::string pilotID, password, hours;

  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto need = [&](int count) { return i + count < argc; };
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--db" && need(1)) {
      db = argv[++i];
    } else if (arg == "--port" && need(1)) {
      if (!ParsePort(argv[++i], port)) return Fail(std::string("bad port: ") + argv[i]);
    } else if (arg == "--bind" && need(1)) {
      bind = argv[++i];
    } else if (arg == "--timetable" && need(1)) {
      config.TimetablePath = argv[++i];
    } else if (arg == "--port-file" && need(1)) {
      portFile = argv[++i];
    } else if (arg == "--versions" && need(2)) {
      config.MinimumVersion = argv[++i];
      config.LatestVersion = argv[++i];
      if (!IsVersionText(config.MinimumVersion) || !IsVersionText(config.LatestVersion))
        return Fail("versions must be 16 hex digits each");
    } else if (arg == "--add-pilot" && need(3)) {
      addPilot = true;
      pilotID = argv[++i];
      password = argv[++i];
      hours = argv[++i];
    } else {
      return Fail("unknown or incomplete option: " + arg);
    }
  }
  if (db.empty()) return Fail("--db FILE is required");

  TSiteStore store;
  if (!store.Open(db)) return Fail(store.Error());
  if (addPilot) return AddPilot(store, pilotID, password, hours);
  return Serve(store, config, bind, port, portFile);
}
