#pragma once
// A stand-in for FlightGear in the bridge's tests: it sends datagrams of the "orbilog" generic
// protocol over UDP (lines of a capture from a real FlightGear flight) and serves the property
// server's commands over TCP on loopback, as FlightGear does: "data" and "prompt", "get" with
// a bare answer in data mode, "set" (recorded, and applied to the datagrams that follow for the
// speed-up, the clock warp and the pause), "quit".
//
// The TCP side runs on a thread of its own; every public operation may be called from the test's
// thread. Datagrams are sent synchronously, so on loopback they wait in the bridge's socket before
// the call returns.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A UDP port free on loopback at the time of the call.
std::uint16_t FreeUdpPort();

class TFlightGearStandIn {
public:
  explicit TFlightGearStandIn(std::string aero = "c172p");
  ~TFlightGearStandIn();

  // Opens the property server on a free loopback port (or on port); false when it cannot.
  bool Start(std::uint16_t port = 0);
  // FlightGear closes: the property server and every connection go away.
  void Stop();
  std::uint16_t CommandPort() const { return Port; }

  // Sends one datagram to the bridge, with the effects of the commands received so far applied.
  void Send(const std::string &datagram, std::uint16_t dataPort);

  // Every command line received, in order (without the line end).
  std::vector<std::string> Commands();
  // The "set" commands received whose line starts with prefix.
  std::vector<std::string> CommandsStartingWith(const std::string &prefix);
  // Waits up to limit for a command starting with prefix.
  bool WaitForCommand(const std::string &prefix, std::chrono::milliseconds limit);
  int ConnectionsAccepted();
  void ClearCommands();

private:
  struct TServer;
  void Serve();
  std::string Apply(const std::string &datagram);
  void Handle(const std::string &line, std::string &answer);

  std::string Aero;
  std::uint16_t Port = 0;
  std::unique_ptr<TServer> Server;
  std::thread Worker;

  std::mutex Lock;
  std::condition_variable Changed;
  std::vector<std::string> Received;
  std::map<std::string, std::string> Properties; // values set by commands
  int Accepted = 0;
};

// A captured flight: the datagrams of a real FlightGear flight, one per line as received, with
// "#" comment lines.
struct TCapturedFlight {
  std::vector<std::string> Datagrams;
  std::vector<double> Elapsed; // each datagram's /sim/time/elapsed-sec

  static TCapturedFlight Load(const std::string &path);
};
