#pragma once
// Support of the tests that run the Windows client under Wine: the responder program started as
// a simulator of its own, its request log read back, and the process resources (handles, mapped
// views, global atoms, named sections, threads) that the leak checks count.
//
// Used on the test's main thread only.

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "simlink/FPCuser.h"

// One record of a request as the responder walked it.
struct TLoggedRecord {
  bool IsWrite = false;
  std::uint32_t Offset = 0;
  std::uint32_t Size = 0;
  std::string Bytes; // a write's data
};

// One processing request the responder received.
struct TLoggedRequest {
  int Number = 0;
  bool Hung = false;
  long Answer = -1;
  std::uint32_t End = 0; // position of the terminator in the block
  std::string Error;
  std::vector<TLoggedRecord> Records;

  // The data of the first write to offset, or nullptr.
  const TLoggedRecord *WriteTo(std::uint32_t offset) const;
};

// Everything the responder logged, in order.
struct TResponderLog {
  std::vector<TLoggedRequest> Requests;
  std::vector<int> Steps; // script groups applied
  bool Closed = false;

  // Every write the simulator received, in order.
  std::vector<TLoggedRecord> Writes() const;
};

// A responder process with its own log, started by the constructor and stopped (then killed, if
// need be) by the destructor.
class TResponderProcess {
public:
  // args: the responder's options (see sim-responder --help); the log option is added. script:
  // the text of a flight script, or empty. Waits until the window of windowClass exists.
  explicit TResponderProcess(std::vector<std::string> args = {}, const std::string &script = {},
                             const std::string &windowClass = "UIPCMAIN");
  ~TResponderProcess();
  TResponderProcess(const TResponderProcess &) = delete;
  TResponderProcess &operator=(const TResponderProcess &) = delete;

  // True when the window came up.
  bool Ready() const { return Window != nullptr; }
  // Asks the window to close and waits for the process to end; false when it did not.
  bool Close();
  // Ends the process at once, like a simulator that crashed.
  void Kill();
  // True while the process runs.
  bool Running() const;
  TResponderLog Log() const;
  // Waits until the log holds at least count requests.
  bool WaitForRequests(std::size_t count, std::chrono::milliseconds limit) const;

private:
  PROCESS_INFORMATION Process{};
  HWND Window = nullptr;
  std::string WindowClass;
  std::string LogPath;
};

// A fresh folder for one test's files, removed with its contents at the end.
class TTempFolder {
public:
  TTempFolder();
  ~TTempFolder();
  const std::string &Path() const { return Folder; }
  std::string File(const std::string &name) const { return Folder + "\\" + name; }

private:
  std::string Folder;
};

// A new, closed FSUIPC client of the Windows build (the program's own).
std::unique_ptr<TFPCuser> NewFsuipcClient();

// Name of this process's shared block (and of its global atom), as the client makes it.
std::string ClientBlockName();

// What this process holds of the kinds the client allocates.
struct TProcessResources {
  std::set<std::string> Handles; // "value kind" of every handle
  int MappedViews = 0;
  int Threads = 0;
  std::set<std::string> Atoms;    // names of every global atom
  std::set<std::string> Sections; // names of the named sections of the session
};
TProcessResources CountResources();
// The quick part of the count: threads and handles only.
int CountThreads();
std::size_t CountHandles();
// Describes what differs between two counts, empty when nothing does.
std::string Differences(const TProcessResources &before, const TProcessResources &after);

// Polls pred every 10 ms until it holds or limit passes.
template <class Pred> bool WaitUntil(Pred pred, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Sleep(10);
  }
  return true;
}

// Little-endian bytes of a value, as hex text (the responder's log form).
std::string HexOf(const void *bytes, std::size_t size);
