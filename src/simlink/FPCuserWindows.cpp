// The FSUIPC client of the Windows build: the window-message and shared-memory protocol of the
// interface module. The only file of the simulator link with Windows API code; the build compiles
// it on Windows alone. Owned and called by the polling thread only (no lock).
#include "simlink/FsuipcLink.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "simlink/FSOffsets.h"

namespace {

constexpr std::uint32_t kBlockSize = 32768;
constexpr std::uint32_t kQueueLimit = 0x7F00;
constexpr char kMessageName[] = "FsasmLib:IPC";
constexpr DWORD kSendTimeoutMs = 2000;
constexpr int kSendAttempts = 10;
constexpr DWORD kModuleVersionMin = 0x19980005;
constexpr std::uint16_t kClientVersion = 2005;

class TFSUIPCClient : public TFPCuser {
public:
  ~TFSUIPCClient() override { IpcClose(); }

  bool IpcOpen(int simulator) override {
    if (Window != nullptr) return false;
    Window = FindWindowExA(nullptr, nullptr, "UIPCMAIN", nullptr);
    if (Window == nullptr) Window = FindWindowExA(nullptr, nullptr, "FS98MAIN", nullptr);
    if (Window == nullptr) return false;

    Message = RegisterWindowMessageA(kMessageName);
    if (Message == 0) return Abandon();
    char name[64];
    std::snprintf(name, sizeof name, "%s:%X:%X", kMessageName,
                  static_cast<unsigned>(GetCurrentProcessId()), 1u);
    Atom = GlobalAddAtomA(name);
    if (Atom == 0) return Abandon();
    Mapping =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kBlockSize, name);
    if (Mapping == nullptr) return Abandon();
    if (GetLastError() == ERROR_ALREADY_EXISTS) return Abandon();
    View = static_cast<std::uint8_t *>(MapViewOfFile(Mapping, FILE_MAP_WRITE, 0, 0, 0));
    if (View == nullptr) return Abandon();
    Used = 0;
    Reads.clear();

    // Handshake: both version words must arrive non-zero.
    std::uint32_t moduleVersion = 0, simVersion = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (attempt > 0) Sleep(100);
      IpcRead(fso::ModuleVersion, 4, &moduleVersion);
      IpcRead(fso::SimVersion, 4, &simVersion);
      if (attempt == 0) IpcWrite(fso::ClientVersion, 2, &kClientVersion);
      IpcProcess();
      if (moduleVersion != 0 && simVersion != 0) break;
    }
    if (moduleVersion < kModuleVersionMin || (simVersion >> 16) != 0xFADE) return Abandon();
    if (simulator != 0 && static_cast<std::uint32_t>(simulator) != (simVersion & 0xFFFF))
      return Abandon();
    return true;
  }

  bool IpcRead(std::uint32_t offset, std::uint32_t size, void *destination) override {
    if (View == nullptr || destination == nullptr || size > kQueueLimit ||
        Used + size + 20 > kQueueLimit)
      return false;
    std::uint8_t *record = View + Used;
    // The fourth word traditionally carries the destination; a 64-bit address does not fit, and
    // the module does not use it, so the client keeps the destinations on its own side.
    const std::uint32_t header[4] = {
        1, offset, size, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(destination))};
    std::memcpy(record, header, sizeof header);
    std::memset(record + sizeof header, 0, size);
    Reads.push_back({Used + static_cast<std::uint32_t>(sizeof header), size, destination});
    Used += static_cast<std::uint32_t>(sizeof header) + size;
    return true;
  }

  bool IpcWrite(std::uint32_t offset, std::uint32_t size, const void *source) override {
    if (View == nullptr || source == nullptr || size > kQueueLimit ||
        Used + size + 16 > kQueueLimit)
      return false;
    std::uint8_t *record = View + Used;
    const std::uint32_t header[3] = {2, offset, size};
    std::memcpy(record, header, sizeof header);
    std::memcpy(record + sizeof header, source, size);
    Used += static_cast<std::uint32_t>(sizeof header) + size;
    return true;
  }

  bool IpcProcess() override {
    if (View == nullptr || Used == 0) return false;
    const std::uint32_t end = 0;
    std::memcpy(View + Used, &end, sizeof end);

    bool answered = false;
    DWORD_PTR result = 0;
    for (int attempt = 0; attempt < kSendAttempts && !answered; ++attempt) {
      if (attempt > 0) Sleep(100);
      answered = SendMessageTimeoutA(Window, Message, static_cast<WPARAM>(Atom), 0, SMTO_BLOCK,
                                     kSendTimeoutMs, &result) != 0;
    }
    const bool ok = answered && result == 1;
    if (ok)
      for (const TPendingRead &r : Reads)
        std::memcpy(r.Destination, View + r.Position, r.Size);
    // The queue is emptied also on failure: a later call must never deliver into destinations
    // that belonged to an earlier, failed one.
    Reads.clear();
    Used = 0;
    return ok;
  }

  void IpcClose() override {
    if (View != nullptr) UnmapViewOfFile(View);
    if (Mapping != nullptr) CloseHandle(Mapping);
    if (Atom != 0) GlobalDeleteAtom(Atom);
    View = nullptr;
    Mapping = nullptr;
    Atom = 0;
    Window = nullptr;
    Message = 0;
    Used = 0;
    Reads.clear();
  }

private:
  struct TPendingRead {
    std::uint32_t Position; // of the data in the block
    std::uint32_t Size;
    void *Destination;
  };

  bool Abandon() {
    IpcClose();
    return false;
  }

  HWND Window = nullptr;
  UINT Message = 0;
  ATOM Atom = 0;
  HANDLE Mapping = nullptr;
  std::uint8_t *View = nullptr;
  std::uint32_t Used = 0;
  std::vector<TPendingRead> Reads;
};

} // namespace

std::unique_ptr<TFPCuser> CreateFsuipcLink(std::string &error) {
  error.clear();
  return std::make_unique<TFSUIPCClient>();
}
