// sim-responder: a stand-in for the simulator's interface module, for the tests of ORBILOG's
// Windows client. It owns a top-level window of the class the client looks for, answers the
// client's registered processing message by walking the records the client left in its shared
// block, serves reads from a 64 KiB image of offsets, applies writes to that image, and can play a
// small flight script over time. Options make it misbehave on purpose. Every request it receives
// is logged as one line, so that the tests can check what reached the simulator.
//
// Single-threaded: the window's thread does everything.
#include <windows.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Printed by --help and after every usage error. The log reader in the test support code depends
// on the words answer=, end=, error= and hang and on the R: and W: record forms, so a change to
// the log format has to be made in both places.
constexpr const char *kUsage =
    R"(usage: sim-responder [options]
  --class NAME          class of the window (default UIPCMAIN)
  --module-version N    value read at 0x3304 (default 0x34560000)
  --sim-version N       value read at 0x3308 (default 0xFADE0008)
  --not-ready N         the first N requests read zeros at 0x3304..0x330B
  --answer V            answer V instead of 1 ...
  --answer-from K       ... from request K on (default 1)
  --late K MS           answer request K only after MS milliseconds
  --hang-from K         from request K on, never answer: the window stops
  --close-after K       after answering request K, close the window and end
  --fail-offset OFF     answer 0 to every request with a record at OFF (repeatable)
  --set OFF SIZE VALUE  an initial value, little-endian (repeatable)
  --script FILE         a flight script
  --log FILE            one line per request
Numbers are decimal or 0x hexadecimal; requests count from 1.
Script lines ("#" starts a comment):
  set OFF SIZE VALUE    a value of 1, 2, 4 or 8 bytes, little-endian
  bytes OFF HEX         raw bytes
  hold N OFF            keep the values until OFF was read N more times
  wait MS               keep the values for MS milliseconds
The lines up to the first hold or wait are the initial values; each later group is applied when
the hold or wait before it is over.
Log lines:
  WINDOW <class>
  STEP <number>                       a script group was applied
  REQUEST <n> answer=<v> end=<position of the terminator> <records>
      records: R:<offset>:<size> or W:<offset>:<size>:<hex bytes>, offsets in hex
  REQUEST <n> hang                    this request is never answered
  REQUEST <n> answer=0 error=<what>   a block that could not be walked
  CLOSED
)";

// Offsets run from 0 to 0xFFFF, which leaves 0x10000 free to mean "no offset" in HoldOffset.
constexpr std::uint32_t kImageSize = 0x10000;
// Upper bound for a walk through the client's block; Walk lowers it when the mapped region is
// smaller.
constexpr std::uint32_t kBlockSize = 32768;
// The identification words are the module's own: reads see them, writes never change them.
constexpr std::uint32_t kIdentFirst = 0x3304;
// Exclusive end: the two 4-byte words cover 0x3304 to 0x330B.
constexpr std::uint32_t kIdentEnd = 0x330C;

// Accepts the whole text or nothing: the parse has to stop at the terminating zero, so "12x" is
// refused. A leading minus is taken off first and the result negated in 64 bits, so "-120" becomes
// 0xFFFFFFFFFFFFFF88; a caller that keeps the low 2 bytes gets 0xFF88, which is -120 as a 16-bit
// number.
bool ParseNumber(const std::string &text, std::uint64_t &value) {
  if (text.empty()) return false;
  char *end = nullptr;
  const bool negative = text[0] == '-';
  value = std::strtoull(text.c_str() + (negative ? 1 : 0), &end, 0);
  if (end == nullptr || *end != '\0') return false;
  if (negative) value = static_cast<std::uint64_t>(-static_cast<std::int64_t>(value));
  return true;
}

// Two upper-case digits per byte with no separator, so that the written bytes stay one word in the
// log line.
std::string Hex(const std::uint8_t *bytes, std::uint32_t size) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (std::uint32_t i = 0; i < size; ++i) {
    s += digits[bytes[i] >> 4];
    s += digits[bytes[i] & 0x0F];
  }
  return s;
}

// Bytes to be put into the image from Offset on. MakeValue and MakeBytes refuse a value that would
// reach past the end of the image, and Write relies on that.
struct TValue {
  std::uint32_t Offset = 0;
  std::vector<std::uint8_t> Bytes;
};

// One group of script values and what ends the hold after it.
struct TStep {
  // Until, Offset and Count say when the step after this one may begin. A step that is not closed
  // by a hold or wait keeps Forever, as the last one of a loaded script does.
  std::vector<TValue> Values;
  enum { Forever, Reads, Millis } Until = Forever;
  std::uint32_t Offset = 0; // Reads
  std::uint64_t Count = 0;  // Reads: number of reads; Millis: milliseconds
};

// Cuts the value into little-endian bytes: size 2 and value 1715 (0x06B3) give B3 06. Higher bytes
// that do not fit the size are dropped, which is what makes negative numbers work at any of the
// four sizes.
bool MakeValue(std::uint64_t offset, std::uint64_t size, std::uint64_t value, TValue &out) {
  if (size != 1 && size != 2 && size != 4 && size != 8) return false;
  if (offset + size > kImageSize) return false;
  out.Offset = static_cast<std::uint32_t>(offset);
  out.Bytes.resize(size);
  for (std::uint64_t i = 0; i < size; ++i)
    out.Bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  return true;
}

// Takes two digits at a time, so "0A05" becomes the bytes 0A 05 in the order written, with no
// little-endian swap. An odd number of digits is refused.
bool MakeBytes(std::uint64_t offset, const std::string &hex, TValue &out) {
  if (hex.size() % 2 != 0 || offset + hex.size() / 2 > kImageSize) return false;
  out.Offset = static_cast<std::uint32_t>(offset);
  out.Bytes.clear();
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    std::uint64_t b;
    if (!ParseNumber("0x" + hex.substr(i, 2), b)) return false;
    out.Bytes.push_back(static_cast<std::uint8_t>(b));
  }
  return true;
}

// Fills steps with one group per stretch of lines between holds and waits, so a script with six
// holds gives seven steps. Reading stops at the first line that cannot be used, and the error
// names the file and the line number.
bool LoadScript(const std::string &path, std::vector<TStep> &steps, std::string &error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  // There is one open step from the start, so that steps.back() is valid for the first line, even
  // if that line is a hold.
  steps.assign(1, TStep{});
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string verb, a, b, c;
    if (!(words >> verb)) continue;
    // Missing words stay empty and ParseNumber refuses an empty text, so a line with too few
    // arguments ends as an error below.
    words >> a >> b >> c;
    std::uint64_t x = 0, y = 0, z = 0;
    TValue value;
    // Stays false for a verb that no branch knows, so a misspelt verb is reported instead of being
    // skipped.
    bool ok = false;
    if (verb == "set") {
      ok = ParseNumber(a, x) && ParseNumber(b, y) && ParseNumber(c, z) && MakeValue(x, y, z, value);
      if (ok) steps.back().Values.push_back(value);
    } else if (verb == "bytes") {
      ok = ParseNumber(a, x) && MakeBytes(x, b, value);
      if (ok) steps.back().Values.push_back(value);
    } else if (verb == "hold") {
      ok = ParseNumber(a, x) && ParseNumber(b, y) && y < kImageSize;
      if (ok) {
        steps.back().Until = TStep::Reads;
        steps.back().Count = x;
        steps.back().Offset = static_cast<std::uint32_t>(y);
        // The hold closes the current group; the values that follow belong to a new one.
        steps.emplace_back();
      }
    } else if (verb == "wait") {
      ok = ParseNumber(a, x);
      if (ok) {
        steps.back().Until = TStep::Millis;
        steps.back().Count = x;
        steps.emplace_back();
      }
    }
    if (!ok) {
      error = path + ":" + std::to_string(number) + ": cannot use \"" + line + "\"";
      return false;
    }
  }
  return true;
}

// Requests are counted from 1, so the value 0 switches off NotReady, LateRequest, HangFrom and
// CloseAfter.
struct TConfig {
  std::string Class = "UIPCMAIN";
  std::uint32_t ModuleVersion = 0x34560000;
  std::uint32_t SimVersion = 0xFADE0008;
  std::uint64_t NotReady = 0;
  LRESULT Answer = 1;
  std::uint64_t AnswerFrom = 1;
  std::uint64_t LateRequest = 0, LateMs = 0;
  std::uint64_t HangFrom = 0;
  std::uint64_t CloseAfter = 0;
  // Compared with the first offset of a record only: a record that starts lower and runs across a
  // listed offset does not match.
  std::set<std::uint32_t> FailOffsets;
  std::vector<TValue> Initial;
  std::string Script;
  std::string Log;
};

class TResponder {
public:
  // The identification words go in through StoreWord, because Apply leaves them alone. For the
  // same reason an initial value aimed at 0x3304 to 0x330B has no effect; the two version options
  // are the way to set them.
  explicit TResponder(TConfig config) : Config(std::move(config)) {
    StoreWord(kIdentFirst, Config.ModuleVersion);
    StoreWord(kIdentFirst + 4, Config.SimVersion);
    for (const TValue &v : Config.Initial)
      Apply(v);
  }

  // The log is opened before the script is loaded, because entering step 0 already writes a STEP
  // line. Without a script Steps stays empty and the image changes through client writes only.
  bool Start(std::string &error) {
    if (!Config.Log.empty()) {
      // CREATE_ALWAYS empties a log left from before, and the share flags let a test read the file
      // while the responder goes on writing.
      LogFile = CreateFileA(Config.Log.c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (LogFile == INVALID_HANDLE_VALUE) {
        error = "cannot write the log " + Config.Log;
        return false;
      }
    }
    if (!Config.Script.empty()) {
      if (!LoadScript(Config.Script, Steps, error)) return false;
      EnterStep(0);
    }
    return true;
  }

  // Each line goes out in one WriteFile call without a buffer in the process, so lines already
  // written survive when the process is terminated.
  void Log(const std::string &line) {
    if (LogFile == INVALID_HANDLE_VALUE) return;
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(LogFile, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }

  // The processing message: wParam is the atom that names the client's shared block.
  LRESULT Process(HWND window, WPARAM atom) {
    // Every processing message counts, also one whose block cannot be walked.
    const std::uint64_t number = ++Requests;
    if (Config.HangFrom != 0 && number >= Config.HangFrom) {
      // Logged before the loop, since nothing after it runs. The sleeping thread is the one that
      // serves the window, so a close message is not handled any more either.
      Log("REQUEST " + std::to_string(number) + " hang");
      for (;;)
        Sleep(INFINITE);
    }
    if (number == Config.LateRequest) Sleep(static_cast<DWORD>(Config.LateMs));
    // Ends a wait whose time has run out, so that this request already sees the next values. The
    // call after the walk ends a hold whose reads this request completed. The script never moves
    // between two records of one request, so one request reads values of a single step.
    AdvanceScript();

    std::string records, error;
    std::uint32_t end = 0;
    bool touchesFailing = false;
    const bool walked = Walk(static_cast<ATOM>(atom), number, records, end, touchesFailing, error);
    LRESULT answer = 1;
    // A block that could not be walked or a failing offset wins over --answer. Requests before
    // AnswerFrom keep the normal answer 1.
    if (!walked || touchesFailing)
      answer = 0;
    else if (number >= Config.AnswerFrom)
      answer = Config.Answer;
    if (walked)
      Log("REQUEST " + std::to_string(number) + " answer=" + std::to_string(answer) +
          " end=" + std::to_string(end) + records);
    else
      Log("REQUEST " + std::to_string(number) + " answer=0 error=" + error);
    AdvanceScript();

    if (Config.CloseAfter != 0 && number >= Config.CloseAfter) {
      // The answer first, then the simulator goes away before any further request.
      ReplyMessage(answer);
      // Destroying the window sends WM_DESTROY, which posts the quit message that ends the loop in
      // main.
      DestroyWindow(window);
    }
    return answer;
  }

private:
  // Writes straight into the image, past the guard in Write that protects the identification
  // words.
  void StoreWord(std::uint32_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
      Image[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }

  // A write from a script or the client; the identification words stay as they are.
  void Apply(const TValue &v) { Write(v.Offset, v.Bytes.data(), v.Bytes.size()); }
  // Skips byte by byte, not as a whole: a write of 16 bytes at 0x3300 changes 0x3300 to 0x3303 and
  // 0x330C to 0x330F and leaves the eight between. The range has to be checked by the caller.
  void Write(std::uint32_t offset, const std::uint8_t *bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      const std::uint32_t at = offset + static_cast<std::uint32_t>(i);
      if (at >= kIdentFirst && at < kIdentEnd) continue;
      Image[at] = bytes[i];
    }
  }

  // Zeros for the first NotReady requests are put into the client's copy, not into the image, so
  // the real versions appear by themselves with the next request. The caller has checked that
  // offset and size stay inside the image.
  void Read(std::uint32_t offset, std::uint8_t *to, std::uint32_t size, std::uint64_t number) {
    std::memcpy(to, Image.data() + offset, size);
    if (number <= Config.NotReady)
      for (std::uint32_t i = 0; i < size; ++i)
        if (offset + i >= kIdentFirst && offset + i < kIdentEnd) to[i] = 0;
    for (std::uint32_t i = 0; i < size; ++i)
      if (offset + i == HoldOffset()) {
        // One read record counts once if it covers the hold offset anywhere, whatever its length.
        // Two such records in the same request count twice.
        ++ReadsInStep;
        break;
      }
  }

  // When no hold is running, the result is one past the last offset, which no read can cover, so
  // Read counts nothing.
  std::uint32_t HoldOffset() const {
    if (Step >= Steps.size() || Steps[Step].Until != TStep::Reads) return kImageSize;
    return Steps[Step].Offset;
  }

  // The read count and the clock start again with each step, so reads or time beyond what the
  // previous step needed are not carried over.
  void EnterStep(std::size_t step) {
    Step = step;
    for (const TValue &v : Steps[step].Values)
      Apply(v);
    ReadsInStep = 0;
    StepStart = GetTickCount64();
    Log("STEP " + std::to_string(step));
  }

  // Runs only while a request is handled; there is no timer. A wait therefore ends with the first
  // request after its time, not at the exact moment. The loop allows several steps in one call,
  // for example through "hold 0" or "wait 0", and stops at the last step, which stays in force.
  void AdvanceScript() {
    while (Step + 1 < Steps.size()) {
      const TStep &s = Steps[Step];
      const bool over = (s.Until == TStep::Reads && ReadsInStep >= s.Count) ||
                        (s.Until == TStep::Millis && GetTickCount64() - StepStart >= s.Count);
      if (!over) return;
      EnterStep(Step + 1);
    }
  }

  // Finds the client's memory from the atom: atom to name, name to file mapping, mapping to view.
  // The view and the mapping are released again before the return, so the responder does not keep
  // the block alive between requests.
  bool Walk(ATOM atom, std::uint64_t number, std::string &records, std::uint32_t &end,
            bool &touchesFailing, std::string &error) {
    char name[256] = {};
    if (GlobalGetAtomNameA(atom, name, sizeof name) == 0) {
      error = "unknown-atom";
      return false;
    }
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, name);
    if (mapping == nullptr) {
      error = "no-mapping:" + std::string(name);
      return false;
    }
    // A write view, because the answers to reads are stored in the client's block itself.
    auto *block = static_cast<std::uint8_t *>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    bool ok = false;
    if (block == nullptr) {
      error = "no-view";
    } else {
      MEMORY_BASIC_INFORMATION info{};
      VirtualQuery(block, &info, sizeof info);
      // The region size is what is really mapped from the start of the view, so a smaller block is
      // not read past its end.
      const std::uint32_t size =
          static_cast<std::uint32_t>(info.RegionSize < kBlockSize ? info.RegionSize : kBlockSize);
      ok = WalkBlock(block, size, number, records, end, touchesFailing, error);
      UnmapViewOfFile(block);
    }
    CloseHandle(mapping);
    return ok;
  }

  // Records follow one another without padding. Each starts with three 4-byte words: kind, offset
  // and length. A read (kind 1) has a 16-byte header and a write (kind 2) one of 12, followed by
  // length bytes of data; a kind of 0 ends the list. Records are carried out as they are met, so
  // those before a bad one have already taken effect when the walk fails.
  bool WalkBlock(std::uint8_t *block, std::uint32_t size, std::uint64_t number,
                 std::string &records, std::uint32_t &end, bool &touchesFailing,
                 std::string &error) {
    auto word = [&](std::uint32_t at) {
      std::uint32_t w;
      // Copied because a record can start at any address: after a 2-byte read at position 0 the
      // next one starts at 16 + 2 = 18.
      std::memcpy(&w, block + at, 4);
      return w;
    };
    char buf[64];
    std::uint32_t at = 0;
    for (;;) {
      // Room for the next kind word is needed each time, also for the terminator.
      if (at + 4 > size) {
        error = "no-terminator";
        return false;
      }
      const std::uint32_t kind = word(at);
      if (kind == 0) break;
      const std::uint32_t header = kind == 1 ? 16 : 12;
      if ((kind != 1 && kind != 2) || at + header > size) {
        error = "bad-record@" + std::to_string(at);
        return false;
      }
      const std::uint32_t offset = word(at + 4), length = word(at + 8);
      // Compared by subtraction so that a huge length cannot wrap around. The header check above
      // ensures that size - at - header is not negative, and the offset test comes before
      // kImageSize - offset for the same reason.
      if (length > size - at - header || offset >= kImageSize || length > kImageSize - offset) {
        error = "bad-size@" + std::to_string(at);
        return false;
      }
      std::uint8_t *data = block + at + header;
      if (Config.FailOffsets.count(offset) != 0) touchesFailing = true;
      if (kind == 1) {
        Read(offset, data, length, number);
        std::snprintf(buf, sizeof buf, " R:%04X:%u", static_cast<unsigned>(offset),
                      static_cast<unsigned>(length));
        records += buf;
      } else {
        std::snprintf(buf, sizeof buf, " W:%04X:%u:", static_cast<unsigned>(offset),
                      static_cast<unsigned>(length));
        records += buf + Hex(data, length);
        // A write to a failing offset is logged but not applied; a read there is still served, and
        // only the answer turns to 0.
        if (Config.FailOffsets.count(offset) == 0) Write(offset, data, length);
      }
      at += header + length;
    }
    // Position of the terminator, not past it: a single 2-byte read gives end=18.
    end = at;
    return true;
  }

  TConfig Config;
  std::array<std::uint8_t, kImageSize> Image{};
  std::vector<TStep> Steps;
  std::size_t Step = 0;
  std::uint64_t ReadsInStep = 0;
  ULONGLONG StepStart = 0;
  std::uint64_t Requests = 0;
  HANDLE LogFile = INVALID_HANDLE_VALUE;
};

// Set in main before the window exists, because messages reach WindowProc while the window is
// still being created.
TResponder *Responder = nullptr;
UINT ProcessMessage = 0;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The test against 0 keeps message number 0 from being taken for a request if registering the
  // message gave no number.
  if (message == ProcessMessage && ProcessMessage != 0) return Responder->Process(window, wParam);
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

int Usage(const std::string &message) {
  std::fprintf(stderr, "sim-responder: %s\n%s", message.c_str(), kUsage);
  return 2;
}

} // namespace

int main(int argc, char **argv) {
  TConfig config;
  // Moves i on to the argument it reads, so calls joined by && take consecutive arguments: "--late
  // 3 500" gives a = 3 and b = 500.
  auto number = [&](int &i, std::uint64_t &value) {
    return i + 1 < argc && ParseNumber(argv[++i], value);
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::uint64_t a = 0, b = 0, c = 0;
    // Set by the conditions of the chain below. A bad number makes its branch fail, no later name
    // matches, and the last branch uses ok to tell a bad number from an unknown option.
    bool ok = true;
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--class" && i + 1 < argc) {
      config.Class = argv[++i];
    } else if (arg == "--module-version" && (ok = number(i, a))) {
      config.ModuleVersion = static_cast<std::uint32_t>(a);
    } else if (arg == "--sim-version" && (ok = number(i, a))) {
      config.SimVersion = static_cast<std::uint32_t>(a);
    } else if (arg == "--not-ready" && (ok = number(i, a))) {
      config.NotReady = a;
    } else if (arg == "--answer" && (ok = number(i, a))) {
      config.Answer = static_cast<LRESULT>(a);
    } else if (arg == "--answer-from" && (ok = number(i, a))) {
      config.AnswerFrom = a;
    } else if (arg == "--late" && (ok = number(i, a) && number(i, b))) {
      config.LateRequest = a;
      config.LateMs = b;
    } else if (arg == "--hang-from" && (ok = number(i, a))) {
      config.HangFrom = a;
    } else if (arg == "--close-after" && (ok = number(i, a))) {
      config.CloseAfter = a;
    } else if (arg == "--fail-offset" && (ok = number(i, a))) {
      config.FailOffsets.insert(static_cast<std::uint32_t>(a));
    } else if (arg == "--set" && (ok = number(i, a) && number(i, b) && number(i, c))) {
      TValue v;
      if (!MakeValue(a, b, c, v)) return Usage("--set: bad offset or size");
      config.Initial.push_back(v);
    } else if (arg == "--script" && i + 1 < argc) {
      config.Script = argv[++i];
    } else if (arg == "--log" && i + 1 < argc) {
      config.Log = argv[++i];
    } else {
      return Usage(ok ? "unknown or incomplete option " + arg : "bad number after " + arg);
    }
    if (!ok) return Usage("bad number after " + arg);
  }

  // The responder gets a copy, so config stays usable for the class name below.
  TResponder responder(config);
  std::string error;
  if (!responder.Start(error)) {
    std::fprintf(stderr, "sim-responder: %s\n", error.c_str());
    return 2;
  }
  Responder = &responder;
  // Every process that registers the same text gets the same message number, so the client and the
  // responder agree on it without passing it between them.
  ProcessMessage = RegisterWindowMessageA("FsasmLib:IPC");

  WNDCLASSA cls{};
  cls.lpfnWndProc = WindowProc;
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.lpszClassName = config.Class.c_str();
  if (ProcessMessage == 0 || RegisterClassA(&cls) == 0) {
    std::fprintf(stderr, "sim-responder: cannot register the window class (error %lu)\n",
                 GetLastError());
    return 3;
  }
  // The first window of a new Wine prefix may fail with ERROR_INVALID_WINDOW_HANDLE while the
  // desktop is still being made: try again for a while.
  HWND window = nullptr;
  // At most 100 tries with 100 ms between them, about ten seconds; any other error ends the tries
  // at once.
  for (int attempt = 0; attempt < 100 && window == nullptr; ++attempt) {
    window = CreateWindowExA(0, cls.lpszClassName, "ORBILOG test simulator", WS_OVERLAPPED, 0, 0,
                             100, 100, nullptr, nullptr, cls.hInstance, nullptr);
    if (window == nullptr && GetLastError() != ERROR_INVALID_WINDOW_HANDLE) break;
    if (window == nullptr) Sleep(100);
  }
  if (window == nullptr) {
    std::fprintf(stderr, "sim-responder: cannot make the window (error %lu)\n", GetLastError());
    return 3;
  }
  responder.Log("WINDOW " + config.Class);

  MSG msg;
  // A request sent by another process is handed to WindowProc inside GetMessageA and does not come
  // out as msg. The comparison with 0 ends the loop both on the quit message and on the error
  // value -1.
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  responder.Log("CLOSED");
  return 0;
}
