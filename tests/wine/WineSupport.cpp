/*
 * Gives the Wine tests a simulator process they can start, watch and stop, and a way to see what
 * the client leaves behind in the system. Creating a TResponderProcess starts sim-responder.exe
 * from the test program's own folder with a log file of its own and waits for its window; each
 * query then parses that log again from its start. For leaks, a test takes one snapshot of
 * handles, mapped views, threads, atoms and sections before the work and one after it, and
 * Differences puts the changes into words.
 */
#include "WineSupport.h"

#include <winternl.h>

#include <tlhelp32.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "simlink/FsuipcLink.h"

namespace {

std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string s = path;
  return s.substr(0, s.find_last_of("\\/"));
}

// An empty argument becomes a pair of quotes, since it would otherwise vanish from the command
// line. Quotes inside the text get a backslash, so that the started program sees them as
// characters.
std::string Quoted(const std::string &arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string q = "\"";
  for (char c : arg) {
    if (c == '"') q += '\\';
    q += c;
  }
  return q + "\"";
}

// Expects a hexadecimal digit of either case; the caller has to make sure of that.
std::uint8_t HexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return static_cast<std::uint8_t>(c - 'a' + 10);
}

// Two digits make one character, so "4869" gives "Hi"; a single digit left at the end is ignored.
std::string FromHex(const std::string &hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(HexDigit(hex[i]) << 4 | HexDigit(hex[i + 1]));
  return bytes;
}

// "R:0BC8:2" or "W:3380:5:48656C6C6F"
bool ParseRecord(const std::string &word, TLoggedRecord &record) {
  // Refuses words that do not have the shape of a record, so that Log can offer it any word it
  // does not know.
  if (word.size() < 4 || word[1] != ':' || (word[0] != 'R' && word[0] != 'W')) return false;
  record.IsWrite = word[0] == 'W';
  const std::size_t second = word.find(':', 2);
  if (second == std::string::npos) return false;
  record.Offset = static_cast<std::uint32_t>(std::stoul(word.substr(2, second - 2), nullptr, 16));
  const std::size_t third = word.find(':', second + 1);
  // A read has no third colon. The length given to substr is then far larger than the text, and
  // substr stops at its end: in "R:0BC8:2" it yields "2".
  record.Size = static_cast<std::uint32_t>(std::stoul(word.substr(second + 1, third - second - 1)));
  if (record.IsWrite)
    record.Bytes = FromHex(third == std::string::npos ? "" : word.substr(third + 1));
  return true;
}

// Length counts bytes, not characters, hence the division by 2, and the text need not end with a
// zero. Characters outside ASCII become "?".
std::string Narrow(const UNICODE_STRING &s) {
  std::string out;
  for (USHORT i = 0; i < s.Length / 2; ++i)
    out += s.Buffer[i] < 128 ? static_cast<char>(s.Buffer[i]) : '?';
  return out;
}

// The NT query of every handle in the system (Wine answers it; GetProcessHandleCount does not).
struct THandleEntry {
  // The order and widths of these fields have to match what the query writes, since its buffer is
  // read through this type.
  ULONG ProcessId;
  BYTE ObjectType;
  BYTE Flags;
  USHORT Handle;
  PVOID Object;
  ACCESS_MASK Access;
};
struct THandleTable {
  ULONG Count;
  // First of Count entries that follow one another in the query's buffer.
  THandleEntry Handles[1];
};
constexpr ULONG kSystemHandleInformation = 16;
constexpr NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004);

// The kind of one of our handles ("Event", "Section", "Thread", ...).
std::string HandleType(HANDLE handle) {
  // The result begins with a UNICODE_STRING holding the type name, hence the alignment. Its
  // characters lie in this same buffer, so they are copied out before the return.
  alignas(8) char buffer[1024];
  ULONG length = 0;
  constexpr int kObjectTypeInformation = 2;
  if (NtQueryObject(handle, static_cast<OBJECT_INFORMATION_CLASS>(kObjectTypeInformation), buffer,
                    sizeof buffer, &length) != 0)
    return "?";
  return Narrow(*reinterpret_cast<const UNICODE_STRING *>(buffer));
}

// Every handle of this process, as "value kind".
std::set<std::string> Handles() {
  // The set stays empty when the query is not available or fails.
  std::set<std::string> handles;
  using TQuery = NTSTATUS(NTAPI *)(ULONG, PVOID, ULONG, PULONG);
  static const auto query = reinterpret_cast<TQuery>(reinterpret_cast<void *>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  if (query == nullptr) return handles;
  std::vector<char> buffer(1 << 20);
  ULONG length = 0;
  NTSTATUS status;
  // The size of the table is not known beforehand: the buffer starts at 1 MiB and doubles as long
  // as the query says it is too small.
  while ((status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()),
                         &length)) == kInfoLengthMismatch)
    buffer.resize(buffer.size() * 2);
  if (status != 0) return handles;
  const auto *table = reinterpret_cast<const THandleTable *>(buffer.data());
  for (ULONG i = 0; i < table->Count; ++i) {
    const THandleEntry &e = table->Handles[i];
    // The table covers the whole system, so entries of other processes are left out.
    if (e.ProcessId != GetCurrentProcessId()) continue;
    char text[80];
    // Windows uses handle values again. With the kind beside the value, as in "0x4C Event", a
    // handle that was closed and replaced by one of another kind still shows up as a difference.
    std::snprintf(text, sizeof text, "0x%X ", static_cast<unsigned>(e.Handle));
    handles.insert(text +
                   HandleType(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(e.Handle))));
  }
  return handles;
}

// Walks the address space region by region. One view can consist of several regions with different
// protection, so the distinct allocation bases are counted, not the regions. Program images have
// another type and are not included.
int CountMappedViews() {
  std::set<const void *> bases;
  MEMORY_BASIC_INFORMATION info;
  const char *at = nullptr;
  while (VirtualQuery(at, &info, sizeof info) == sizeof info) {
    if (info.State == MEM_COMMIT && info.Type == MEM_MAPPED) bases.insert(info.AllocationBase);
    const char *next = static_cast<const char *>(info.BaseAddress) + info.RegionSize;
    // Stops if the next address does not lie higher, which would otherwise make the walk go round
    // for ever.
    if (next <= at) break;
    at = next;
  }
  return static_cast<int>(bases.size());
}

// The snapshot holds the threads of all processes, so the owner is compared. The result is -1 if
// no snapshot could be made.
int ThreadsOfThisProcess() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry{};
  // Thread32First needs the size filled in beforehand.
  entry.dwSize = sizeof entry;
  int count = 0;
  if (Thread32First(snapshot, &entry)) do {
      if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    } while (Thread32Next(snapshot, &entry));
  CloseHandle(snapshot);
  return count;
}

std::set<std::string> AtomNames() {
  std::set<std::string> names;
  char name[256];
  // The range of atoms that stand for strings. The counter is wider than ATOM, because a 16-bit
  // one would wrap from 0xFFFF to 0 and the loop would not end.
  for (unsigned atom = 0xC000; atom <= 0xFFFF; ++atom)
    if (GlobalGetAtomNameA(static_cast<ATOM>(atom), name, sizeof name) != 0) names.insert(name);
  return names;
}

// The object directory query of ntdll, for the names of the session's named sections.
struct TDirectoryEntry {
  // Both texts point into the query's buffer and hold only until the next call overwrites it.
  UNICODE_STRING Name;
  UNICODE_STRING TypeName;
};
extern "C" NTSTATUS NTAPI NtOpenDirectoryObject(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES);
extern "C" NTSTATUS NTAPI NtQueryDirectoryObject(HANDLE, PVOID, ULONG, BOOLEAN, BOOLEAN, PULONG,
                                                 PULONG);

std::set<std::string> SectionNames() {
  std::set<std::string> names;
  UNICODE_STRING path;
  RtlInitUnicodeString(&path, L"\\Sessions\\1\\BaseNamedObjects");
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &path, 0, nullptr, nullptr);
  HANDLE directory = nullptr;
  constexpr ACCESS_MASK kQueryAndTraverse = 0x0001 | 0x0002;
  if (NtOpenDirectoryObject(&directory, kQueryAndTraverse, &attributes) != 0) {
    // A failure is put into the set as a text of its own, so it cannot be mistaken for a session
    // without sections.
    names.insert("<the session's object directory cannot be read>");
    return names;
  }
  std::vector<char> buffer(65536);
  ULONG context = 0, length = 0;
  // Fetches one entry per call. The first call restarts the listing and context keeps the position
  // for the next one; any status other than 0, the end of the list included, ends the loop.
  for (bool first = true;
       NtQueryDirectoryObject(directory, buffer.data(), static_cast<ULONG>(buffer.size()), TRUE,
                              first, &context, &length) == 0;
       first = false) {
    const auto *entry = reinterpret_cast<const TDirectoryEntry *>(buffer.data());
    if (Narrow(entry->TypeName) == "Section") names.insert(Narrow(entry->Name));
  }
  CloseHandle(directory);
  return names;
}

void DescribeSet(std::ostringstream &out, const char *what, const std::set<std::string> &before,
                 const std::set<std::string> &after) {
  for (const std::string &n : after)
    if (before.count(n) == 0) out << what << " added: " << n << "\n";
  for (const std::string &n : before)
    if (after.count(n) == 0) out << what << " gone: " << n << "\n";
}

} // namespace

// Gives the first write to that offset, or null if there is none. The pointer leads into Records,
// so the request has to outlive it.
const TLoggedRecord *TLoggedRequest::WriteTo(std::uint32_t offset) const {
  for (const TLoggedRecord &r : Records)
    if (r.IsWrite && r.Offset == offset) return &r;
  return nullptr;
}

// Flattens the requests but keeps the order in which the simulator received the records, so that a
// test can compare the whole sequence.
std::vector<TLoggedRecord> TResponderLog::Writes() const {
  std::vector<TLoggedRecord> writes;
  for (const TLoggedRequest &q : Requests)
    for (const TLoggedRecord &r : q.Records)
      if (r.IsWrite) writes.push_back(r);
  return writes;
}

TResponderProcess::TResponderProcess(std::vector<std::string> args, const std::string &script,
                                     const std::string &windowClass)
    : WindowClass(windowClass) {
  // Together with the process id it gives each responder its own files, also when several live in
  // one test.
  static std::atomic<int> serial{0};
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  const std::string base = std::string(temp) + "orbilog-responder-" +
                           std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
  LogPath = base + ".log";
  // Process ids come round again, so a log of the same name may be left from an earlier run;
  // without this it could be read before the new responder has opened its own.
  DeleteFileA(LogPath.c_str());
  if (!script.empty()) {
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before the responder starts.
    std::ofstream(base + ".script") << script;
    args.insert(args.end(), {"--script", base + ".script"});
  }
  // Placed after the caller's arguments. The responder keeps the last value of a repeated option,
  // so these win and the window and log are found where this class looks for them.
  args.insert(args.end(), {"--class", windowClass, "--log", LogPath});

  std::string command = Quoted(ProgramFolder() + "\\sim-responder.exe");
  for (const std::string &a : args) {
    command += ' ';
    command += Quoted(a);
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &Process)) {
    std::fprintf(stderr, "cannot start %s (error %lu)\n", command.c_str(), GetLastError());
    return;
  }
  // Also ends when the process is gone, for example after a bad option, so that such a test does
  // not sit out the full minute. Window is then null.
  WaitUntil(
      [&] {
        Window = FindWindowExA(nullptr, nullptr, WindowClass.c_str(), nullptr);
        return Window != nullptr || !Running();
      },
      std::chrono::seconds(60));
}

// Asks the responder to close first and ends it by force only if it does not go, as one in its
// hang does not.
TResponderProcess::~TResponderProcess() {
  if (Process.hProcess == nullptr) return;
  if (!Close()) Kill();
  CloseHandle(Process.hThread);
  CloseHandle(Process.hProcess);
}

bool TResponderProcess::Running() const {
  // A process handle becomes signalled when the process ends, so a wait of zero that times out
  // means it is still running.
  return Process.hProcess != nullptr && WaitForSingleObject(Process.hProcess, 0) == WAIT_TIMEOUT;
}

bool TResponderProcess::Close() {
  if (!Running()) return true;
  // Posted, not sent, so that a responder that no longer handles messages cannot block the test.
  // Otherwise the message leads to the destruction of the window and to the CLOSED line in the
  // log.
  if (Window != nullptr) PostMessageA(Window, WM_CLOSE, 0, 0);
  return WaitForSingleObject(Process.hProcess, 5000) == WAIT_OBJECT_0;
}

// The responder gets no chance to write CLOSED, so the log ends with its last request or step.
void TResponderProcess::Kill() {
  if (!Running()) return;
  TerminateProcess(Process.hProcess, 9);
  WaitForSingleObject(Process.hProcess, 10000);
  // The window goes with the process; wait until others can no longer find it.
  WaitUntil(
      [&] { return FindWindowExA(nullptr, nullptr, WindowClass.c_str(), nullptr) == nullptr; },
      std::chrono::seconds(10));
}

// Can be called while the responder is still writing, and also after it has ended, since only the
// file is needed. Without a file the result is empty, and lines of other kinds, such as WINDOW,
// are passed over.
TResponderLog TResponderProcess::Log() const {
  TResponderLog log;
  std::ifstream in(LogPath);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "STEP") {
      int step = -1;
      words >> step;
      log.Steps.push_back(step);
    } else if (kind == "CLOSED") {
      log.Closed = true;
    } else if (kind == "REQUEST") {
      TLoggedRequest request;
      words >> request.Number;
      std::string word;
      while (words >> word) {
        TLoggedRecord record;
        if (word == "hang")
          request.Hung = true;
        else if (word.rfind("answer=", 0) == 0)
          request.Answer = std::stol(word.substr(7));
        else if (word.rfind("end=", 0) == 0)
          request.End = static_cast<std::uint32_t>(std::stoul(word.substr(4)));
        else if (word.rfind("error=", 0) == 0)
          request.Error = word.substr(6);
        else if (ParseRecord(word, record))
          request.Records.push_back(record);
      }
      log.Requests.push_back(request);
    }
  }
  return log;
}

// Counts every REQUEST line, including hung and failed ones, and parses the log again at each
// look.
bool TResponderProcess::WaitForRequests(std::size_t count, std::chrono::milliseconds limit) const {
  return WaitUntil([&] { return Log().Requests.size() >= count; }, limit);
}

TTempFolder::TTempFolder() {
  static std::atomic<int> serial{0};
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  Folder = std::string(temp) + "orbilog-test-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(++serial);
  CreateDirectoryA(Folder.c_str(), nullptr);
}

// Deletes files only. RemoveDirectoryA needs an empty folder, and the search is closed before it
// because an open search still holds the folder.
TTempFolder::~TTempFolder() {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((Folder + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name != "." && name != "..") DeleteFileA(File(name).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(Folder.c_str());
}

std::unique_ptr<TFPCuser> NewFsuipcClient() {
  std::string error;
  return CreateFsuipcLink(error);
}

// Tests look for a mapping and an atom under this name to check that the client released them. The
// process id is in upper-case hex: process 4660 gives "FsasmLib:IPC:1234:1".
std::string ClientBlockName() {
  char name[64];
  std::snprintf(name, sizeof name, "FsasmLib:IPC:%X:1",
                static_cast<unsigned>(GetCurrentProcessId()));
  return name;
}

// The parts are taken one after another, not at one instant, so a thread that starts or ends
// meanwhile can show in one part and not in another.
TProcessResources CountResources() {
  TProcessResources r;
  r.Handles = Handles();
  r.MappedViews = CountMappedViews();
  r.Threads = ThreadsOfThisProcess();
  r.Atoms = AtomNames();
  r.Sections = SectionNames();
  return r;
}

int CountThreads() { return ThreadsOfThisProcess(); }

std::size_t CountHandles() { return Handles().size(); }

// An empty result means that the two snapshots agree, so a test can compare it with an empty text
// and have the changes printed if it fails.
std::string Differences(const TProcessResources &before, const TProcessResources &after) {
  std::ostringstream out;
  DescribeSet(out, "handle", before.Handles, after.Handles);
  if (before.MappedViews != after.MappedViews)
    out << "mapped views: " << before.MappedViews << " -> " << after.MappedViews << "\n";
  if (before.Threads != after.Threads)
    out << "threads: " << before.Threads << " -> " << after.Threads << "\n";
  DescribeSet(out, "atom", before.Atoms, after.Atoms);
  DescribeSet(out, "section", before.Sections, after.Sections);
  return out.str();
}

// Has the same form as the bytes in the responder's log, so D5 07 becomes "D507" and both can be
// compared as text.
std::string HexOf(const void *bytes, std::size_t size) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  const auto *b = static_cast<const std::uint8_t *>(bytes);
  for (std::size_t i = 0; i < size; ++i) {
    s += digits[b[i] >> 4];
    s += digits[b[i] & 0x0F];
  }
  return s;
}
