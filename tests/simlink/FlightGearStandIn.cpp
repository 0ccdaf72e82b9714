/*
 * Plays FlightGear on the loopback address for the tests. A worker thread serves a line-based
 * property protocol over TCP, logging commands and storing what "set" gives; Send passes a
 * datagram through Apply, which patches those stored properties into its fields, and sends it by
 * UDP. The worker and the test threads share the properties, the command log and the connection
 * count, all guarded by Lock. Start begins with Stop, and the destructor calls it too, so one
 * worker at most is running.
 */
#include "FlightGearStandIn.h"

#include <asio.hpp>

#include <charconv>
#include <cmath>
#include <fstream>
#include <list>
#include <sstream>

using asio::ip::tcp;
using asio::ip::udp;

// Port 0 lets the system pick a free port. The socket closes on return, so the number isn't
// reserved for the caller.
std::uint16_t FreeUdpPort() {
  asio::io_context io;
  udp::socket s(io, udp::endpoint(asio::ip::address_v4::loopback(), 0));
  return s.local_endpoint().port();
}

// Io comes first so that it is destroyed last, after the sockets that use it. Sockets is a list
// because each TConnection keeps a reference to its element, which must not move when others are
// added.
struct TFlightGearStandIn::TServer {
  asio::io_context Io;
  tcp::acceptor Acceptor{Io};
  std::list<tcp::socket> Sockets;
  udp::socket Sender{Io, udp::v4()};
};

TFlightGearStandIn::TFlightGearStandIn(std::string aero) : Aero(std::move(aero)) {}

TFlightGearStandIn::~TFlightGearStandIn() { Stop(); }

bool TFlightGearStandIn::Start(std::uint16_t port) {
  Stop();
  Server = std::make_unique<TServer>();
  std::error_code ec;
  Server->Acceptor.open(tcp::v4(), ec);
  // Has to be set before bind to have an effect on it.
  if (!ec) Server->Acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) Server->Acceptor.bind(tcp::endpoint(asio::ip::address_v4::loopback(), port), ec);
  if (!ec) Server->Acceptor.listen(8, ec);
  if (ec) {
    Server.reset();
    return false;
  }
  // Read back from the socket, so that a requested port of 0 ends up as the real one.
  Port = Server->Acceptor.local_endpoint().port();
  // The first accept must be pending before the worker starts, as run() returns at once when it
  // has no work.
  Serve();
  Worker = std::thread([server = Server.get()] { server->Io.run(); });
  return true;
}

void TFlightGearStandIn::Stop() {
  if (!Server) return;
  // The sockets are closed on the worker thread because asio sockets must not be used from two
  // threads at once.
  asio::post(Server->Io, [server = Server.get()] {
    std::error_code ec;
    server->Acceptor.close(ec);
    for (tcp::socket &s : server->Sockets)
      s.close(ec);
    server->Io.stop();
  });
  // The worker has to end before Server is destroyed, since it is still running on its Io.
  if (Worker.joinable()) Worker.join();
  Server.reset();
}

namespace {

// Kept alive by the handler of its pending read, which holds a shared pointer; after a read error
// no new read is queued and the object goes away.
struct TConnection : std::enable_shared_from_this<TConnection> {
  tcp::socket &Socket;
  std::string Buffer;
  bool Prompt = true;
  std::function<void(const std::string &, std::string &, bool &)> Handle;
  explicit TConnection(tcp::socket &s) : Socket(s) {}

  void Read() {
    auto self = shared_from_this();
    asio::async_read_until(Socket, asio::dynamic_buffer(Buffer), '\n',
                           [self](const std::error_code &e, std::size_t n) {
                             if (e) return;
                             std::string line = self->Buffer.substr(0, n);
                             // The read may have taken in more than one line; only the first n
                             // bytes, newline included, are removed, and the rest serves the next
                             // Read.
                             self->Buffer.erase(0, n);
                             while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                               line.pop_back();
                             std::string answer;
                             self->Handle(line, answer, self->Prompt);
                             // Checked after Handle, so "data" already silences its own answer and
                             // "prompt" is answered with a prompt.
                             if (self->Prompt) answer += "/> ";
                             if (!answer.empty()) {
                               std::error_code ec;
                               asio::write(self->Socket, asio::buffer(answer), ec);
                             }
                             self->Read();
                           });
  }
};

} // namespace

void TFlightGearStandIn::Serve() {
  TServer *server = Server.get();
  server->Acceptor.async_accept([this, server](const std::error_code &e, tcp::socket socket) {
    // Closing the acceptor in Stop ends up here, and the chain of accepts stops because Serve
    // isn't called again.
    if (e) return;
    {
      std::lock_guard<std::mutex> guard(Lock);
      ++Accepted;
    }
    server->Sockets.push_back(std::move(socket));
    auto connection = std::make_shared<TConnection>(server->Sockets.back());
    connection->Handle = [this](const std::string &line, std::string &answer, bool &prompt) {
      // The two mode switches are handled here and don't enter the command log.
      if (line == "data") {
        prompt = false;
      } else if (line == "prompt") {
        prompt = true;
      } else {
        Handle(line, answer);
      }
    };
    connection->Read();
    Serve();
  });
}

void TFlightGearStandIn::Handle(const std::string &line, std::string &answer) {
  std::lock_guard<std::mutex> guard(Lock);
  Received.push_back(line);
  Changed.notify_all();
  std::istringstream words(line);
  std::string command, path;
  words >> command >> path;
  if (command == "get") {
    // Answered from the constructor's value, so a "set" of this path doesn't change it.
    if (path == "/sim/aero")
      answer = Aero + "\r\n";
    else
      answer = (Properties.count(path) ? Properties[path] : std::string()) + "\r\n";
  } else if (command == "set") {
    // The value is the rest of the line, words joined by single spaces, as FlightGear does.
    std::string word, value;
    while (words >> word)
      value += (value.empty() ? "" : " ") + word;
    Properties[path] = value;
  }
}

namespace {

std::vector<std::string> Split(const std::string &line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = line.find(',', start);
    // Without a further comma the length is huge and substr cuts it at the end of the line. Empty
    // fields are kept: "a,,b" gives three.
    fields.push_back(line.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return fields;
}

double Number(const std::string &text) {
  // Stays 0 when the text doesn't start with a number; from_chars neither throws nor depends on
  // the locale.
  double v = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

} // namespace

std::string TFlightGearStandIn::Apply(const std::string &datagram) {
  std::vector<std::string> f = Split(datagram);
  if (f.size() != 30) return datagram;
  std::lock_guard<std::mutex> guard(Lock);
  if (Properties.count("/sim/speed-up")) f[9] = Properties["/sim/speed-up"];
  if (Properties.count("/sim/freeze/master"))
    f[10] = Properties["/sim/freeze/master"] == "true" ? "1" : "0";
  if (Properties.count("/sim/time/warp")) {
    const double warp = Number(Properties["/sim/time/warp"]);
    // The shift is the set warp less the one already in the datagram, so a datagram that carries
    // the new warp isn't shifted twice.
    const long delta = std::lround(warp - Number(f[8]));
    const long utc =
        (std::stol(f[4]) * 3600 + std::stol(f[5]) * 60 + std::stol(f[6]) + delta) % 86400;
    // The remainder can be negative: 0:00:10 shifted by -60 gives -50, which becomes 86350, or
    // 23:59:10.
    const long u = (utc + 86400) % 86400;
    const long local = ((std::stol(f[7]) + delta) % 86400 + 86400) % 86400;
    f[4] = std::to_string(u / 3600);
    f[5] = std::to_string(u / 60 % 60);
    f[6] = std::to_string(u % 60);
    f[7] = std::to_string(local);
    f[8] = Properties["/sim/time/warp"];
  }
  std::string out;
  for (std::size_t i = 0; i < f.size(); ++i)
    out += (i ? "," : "") + f[i];
  return out;
}

void TFlightGearStandIn::Send(const std::string &datagram, std::uint16_t dataPort) {
  // Uses a context and socket of its own, so it works from any thread and without Start. A send
  // error is dropped.
  asio::io_context io;
  udp::socket s(io, udp::v4());
  const std::string line = Apply(datagram) + "\n";
  std::error_code ec;
  s.send_to(asio::buffer(line), udp::endpoint(asio::ip::address_v4::loopback(), dataPort), 0, ec);
}

std::vector<std::string> TFlightGearStandIn::Commands() {
  std::lock_guard<std::mutex> guard(Lock);
  return Received;
}

std::vector<std::string> TFlightGearStandIn::CommandsStartingWith(const std::string &prefix) {
  std::lock_guard<std::mutex> guard(Lock);
  std::vector<std::string> out;
  for (const std::string &c : Received)
    if (c.rfind(prefix, 0) == 0) out.push_back(c);
  return out;
}

bool TFlightGearStandIn::WaitForCommand(const std::string &prefix,
                                        std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> guard(Lock);
  // Looks at the whole log first, so a command received before the call counts too; call
  // ClearCommands beforehand to wait for a new one.
  return Changed.wait_for(guard, limit, [&] {
    for (const std::string &c : Received)
      if (c.rfind(prefix, 0) == 0) return true;
    return false;
  });
}

int TFlightGearStandIn::ConnectionsAccepted() {
  std::lock_guard<std::mutex> guard(Lock);
  return Accepted;
}

void TFlightGearStandIn::ClearCommands() {
  std::lock_guard<std::mutex> guard(Lock);
  // Only the log is emptied; the stored properties stay and Apply goes on using them.
  Received.clear();
}

TCapturedFlight TCapturedFlight::Load(const std::string &path) {
  TCapturedFlight flight;
  // A file that can't be opened gives an empty flight, not an error.
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = Split(line);
    if (f.size() < 2) continue;
    flight.Datagrams.push_back(line);
    // Pushed together with the line, so both vectors share their indexes.
    flight.Elapsed.push_back(Number(f[1]));
  }
  return flight;
}
