// The Windows FSUIPC client against a simulator of our own (sim-responder) under Wine: the
// handshake, the records in the shared block, processing and its failures, and the message write.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "WineSupport.h"
#include "simlink/SimCommands.h"

using namespace std::chrono_literals;

namespace {

// The client's block and atom exist only while it is open.
bool BlockExists() {
  // OpenFileMappingA finds a section that exists already and creates none, so null means that
  // nobody holds the block. The handle is closed at once because an open handle keeps a named
  // section alive: one left open here would make the block seem to outlive the client.
  HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, ClientBlockName().c_str());
  if (mapping == nullptr) return false;
  CloseHandle(mapping);
  return true;
}
// The lookup adds no reference to the atom, so asking does not disturb the reference count that
// the tests of refused opens depend on.
bool AtomExists() { return GlobalFindAtomA(ClientBlockName().c_str()) != 0; }

// A read view of the client's block, for looking at the records it queued.
class TBlockView {
public:
  // Build the view after IpcOpen: before that there is no section to find, Bytes stays null and
  // Valid() answers false. The size 0 maps the whole section, and the view shows later changes to
  // the block without being opened again.
  TBlockView() {
    Mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, ClientBlockName().c_str());
    if (Mapping != nullptr)
      Bytes = static_cast<const std::uint8_t *>(MapViewOfFile(Mapping, FILE_MAP_READ, 0, 0, 0));
  }
  ~TBlockView() {
    if (Bytes != nullptr) UnmapViewOfFile(Bytes);
    if (Mapping != nullptr) CloseHandle(Mapping);
  }
  bool Valid() const { return Bytes != nullptr; }
  // The position counts bytes from the start of the block. Records are not aligned, so a word may
  // begin at 18 or 35, and memcpy reads it where a cast pointer would need alignment. Nothing
  // checks the range; call it only on a valid view.
  std::uint32_t Word(std::uint32_t at) const {
    std::uint32_t w;
    std::memcpy(&w, Bytes + at, 4);
    return w;
  }
  // The size is passed on because the bytes may hold zeros, at which a plain C string would end.
  // The result is a copy and keeps the bytes as they were at the time of the call.
  std::string Text(std::uint32_t at, std::uint32_t size) const {
    return std::string(reinterpret_cast<const char *>(Bytes + at), size);
  }

private:
  HANDLE Mapping = nullptr;
  const std::uint8_t *Bytes = nullptr;
};

// Puts a request into one line, so that a test compares order, direction, offset, size and written
// data at once. Two 4-byte reads and a write of the bytes D5 07 give "R:3304:4 R:3308:4
// W:330A:2:D507". Reads show no data, since the answer is checked in the caller's variable.
std::string Records(const TLoggedRequest &request) {
  std::string s;
  // The longest text is a space, a letter, two colons, 8 hex digits, 10 decimal digits and the
  // zero byte: 23 characters. The written data does not pass through this buffer.
  char buf[32];
  for (const TLoggedRecord &r : request.Records) {
    std::snprintf(buf, sizeof buf, "%s%c:%04X:%u", s.empty() ? "" : " ", r.IsWrite ? 'W' : 'R',
                  static_cast<unsigned>(r.Offset), static_cast<unsigned>(r.Size));
    s += buf;
    if (r.IsWrite) {
      s += ':';
      s += HexOf(r.Bytes.data(), r.Bytes.size());
    }
  }
  return s;
}

constexpr const char *kHandshake = "R:3304:4 R:3308:4 W:330A:2:D507"; // 2005, little-endian
constexpr const char *kHandshakeRetry = "R:3304:4 R:3308:4";

} // namespace

TEST(Handshake, ReadsTheVersionsAndWritesTheClientVersionOnce) {
  TResponderProcess sim;
  ASSERT_TRUE(sim.Ready());
  auto link = NewFsuipcClient();
  ASSERT_TRUE(link->IpcOpen(0));
  EXPECT_TRUE(BlockExists());
  EXPECT_TRUE(AtomExists());
  const TResponderLog log = sim.Log();
  ASSERT_EQ(log.Requests.size(), 1u);
  EXPECT_EQ(Records(log.Requests[0]), kHandshake);
  EXPECT_EQ(log.Requests[0].Answer, 1);

  // The link then serves reads: here the module's version word itself.
  std::uint32_t version = 0;
  // IpcRead only queues the record; the variable is filled during IpcProcess and so has to live
  // until then.
  ASSERT_TRUE(link->IpcRead(0x3304, 4, &version));
  ASSERT_TRUE(link->IpcProcess());
  // A responder started without --module-version reports this value.
  EXPECT_EQ(version, 0x34560000u);
  link->IpcClose();
  EXPECT_FALSE(BlockExists());
  EXPECT_FALSE(AtomExists());
  link->IpcClose(); // harmless when closed
}

TEST(Handshake, TriesFiveTimesWhileTheSimulatorIsNotReady) {
  struct TCase {
    int NotReady;
    bool Opens;
    std::size_t Requests;
  };
  // The three cases sit on the edges of the limit: one refusal is made good by request 2, four
  // leave just the fifth and last attempt, and five use up all attempts, so the open fails without
  // a sixth request.
  for (const TCase c : {TCase{1, true, 2}, TCase{4, true, 5}, TCase{5, false, 5}}) {
    SCOPED_TRACE("not ready for " + std::to_string(c.NotReady) + " requests");
    TResponderProcess sim({"--not-ready", std::to_string(c.NotReady)});
    ASSERT_TRUE(sim.Ready());
    auto link = NewFsuipcClient();
    EXPECT_EQ(link->IpcOpen(0), c.Opens);
    const TResponderLog log = sim.Log();
    ASSERT_EQ(log.Requests.size(), c.Requests);
    EXPECT_EQ(Records(log.Requests[0]), kHandshake);
    for (std::size_t i = 1; i < log.Requests.size(); ++i)
      EXPECT_EQ(Records(log.Requests[i]), kHandshakeRetry) << "the client version goes once";
    EXPECT_EQ(BlockExists(), c.Opens);
    EXPECT_EQ(AtomExists(), c.Opens);
    link->IpcClose();
  }
}

TEST(Handshake, AcceptsOnlyTheKnownModuleAndSimulator) {
  struct TCase {
    const char *Module;
    const char *Sim;
    int Requested;
    bool Opens;
    // Further arguments for the responder, appended after the two versions.
    std::vector<std::string> Extra;
  };
  // The simulator's word has the mark 0xFADE in its upper half and the simulator's number in the
  // lower one: 0xFADE0008 is simulator 8, which opens when 0 or 8 is asked for and not when 7 is.
  // In the module row with 0xFFFFFFFF a signed comparison would see -1 and refuse it.
  const TCase cases[] = {
      {"0x19980005", "0xFADE0008", 0, true, {}},  // the oldest module accepted
      {"0x19980004", "0xFADE0008", 0, false, {}}, // one older
      {"0xFFFFFFFF", "0xFADE0008", 0, true, {}},  // compared unsigned
      {"0x19980005", "0xFADF0008", 0, false, {}}, // not the simulator's mark
      {"0x19980005", "0x0000FADE", 0, false, {}}, // the mark in the wrong half
      {"0x19980005", "0xFADE0000", 0, true, {}},  // any simulator when 0 is asked for
      {"0x19980005", "0xFADE0008", 8, true, {}},  // the simulator asked for
      {"0x19980005", "0xFADE0008", 7, false, {}}, // another one
      {"0x19980005", "0xFADE0008", 0, false, {"--answer", "0"}}, // refuses every request
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(std::string(c.Module) + " " + c.Sim + " asked " + std::to_string(c.Requested));
    std::vector<std::string> args = {"--module-version", c.Module, "--sim-version", c.Sim};
    args.insert(args.end(), c.Extra.begin(), c.Extra.end());
    TResponderProcess sim(args);
    ASSERT_TRUE(sim.Ready());
    auto link = NewFsuipcClient();
    EXPECT_EQ(link->IpcOpen(c.Requested), c.Opens);
    EXPECT_EQ(BlockExists(), c.Opens) << "a refused open keeps nothing";
    EXPECT_EQ(AtomExists(), c.Opens);
    std::uint16_t ground = 0;
    // Queueing serves as a probe of the link's own state: it works only on an open link, so its
    // result has to agree with that of the open. The record is never processed.
    EXPECT_EQ(link->IpcRead(0x0366, 2, &ground), c.Opens);
    link->IpcClose();
  }
}

TEST(Handshake, FindsEitherWindowClassAndPrefersTheNewerOne) {
  {
    // This part has to come before any responder is started, because it needs a desktop without a
    // simulator window.
    auto link = NewFsuipcClient();
    EXPECT_FALSE(link->IpcOpen(0)) << "no simulator window";
    EXPECT_FALSE(BlockExists());
    EXPECT_FALSE(AtomExists());
  }
  // This responder stays alive to the end of the test, so that both window classes exist when the
  // last link opens and the client has a real choice.
  TResponderProcess older({}, {}, "FS98MAIN");
  ASSERT_TRUE(older.Ready());
  {
    auto link = NewFsuipcClient();
    ASSERT_TRUE(link->IpcOpen(0));
    link->IpcClose();
    EXPECT_EQ(older.Log().Requests.size(), 1u);
  }
  TResponderProcess newer({}, {}, "UIPCMAIN");
  ASSERT_TRUE(newer.Ready());
  auto link = NewFsuipcClient();
  ASSERT_TRUE(link->IpcOpen(0));
  std::uint16_t ground = 0;
  ASSERT_TRUE(link->IpcRead(0x0366, 2, &ground));
  ASSERT_TRUE(link->IpcProcess());
  // The handshake and the read make two requests at the newer window. The older one still has the
  // single handshake from before.
  EXPECT_EQ(newer.Log().Requests.size(), 2u);
  EXPECT_EQ(older.Log().Requests.size(), 1u) << "nothing more went to the FS98MAIN window";
}

TEST(Handshake, ASecondOpenIsRefusedAndLeavesTheFirstWorking) {
  TResponderProcess sim({"--set", "0x0366", "2", "1"});
  ASSERT_TRUE(sim.Ready());
  auto first = NewFsuipcClient();
  ASSERT_TRUE(first->IpcOpen(0));
  EXPECT_FALSE(first->IpcOpen(0)) << "already open";
  auto second = NewFsuipcClient();
  EXPECT_FALSE(second->IpcOpen(0)) << "the process's block exists already";
  // Destroying the refused client here runs its cleanup before the checks. Global atoms are
  // counted by reference, so a cleanup that dropped one reference too many would take away the
  // name the first link still uses.
  second.reset();
  EXPECT_TRUE(BlockExists());
  EXPECT_TRUE(AtomExists()) << "the refused open gave back only its own reference";

  std::uint16_t ground = 0;
  ASSERT_TRUE(first->IpcRead(0x0366, 2, &ground));
  ASSERT_TRUE(first->IpcProcess());
  EXPECT_EQ(ground, 1);
  first->IpcClose();
  EXPECT_FALSE(AtomExists());
  EXPECT_FALSE(BlockExists());

  // Closed, a link opens again.
  ASSERT_TRUE(first->IpcOpen(0));
  first->IpcClose();
  // The three are the first handshake, the read and the handshake of the reopened link. Both
  // refused opens ended before anything was sent.
  EXPECT_EQ(sim.Log().Requests.size(), 3u);
}

TEST(BlockLayout, RecordsBackToBackWithoutPaddingAndATerminator) {
  TResponderProcess sim(
      {"--set", "0x0BC8", "2", "32767", "--set", "0x0560", "8", "0x0123456789ABCDEF"});
  ASSERT_TRUE(sim.Ready());
  auto link = NewFsuipcClient();
  ASSERT_TRUE(link->IpcOpen(0));
  // The view is taken after the open, since the block does not exist earlier, and stays mapped
  // while two requests pass through the block.
  TBlockView block;
  ASSERT_TRUE(block.Valid());

  // A longer request first leaves its bytes in the block ...
  const std::vector<std::uint8_t> filler(200, 0xFF);
  // The 200 bytes of 0xFF follow a 12-byte header and so fill positions 12 to 211. That covers
  // position 73, where the next request will end.
  ASSERT_TRUE(link->IpcWrite(0x1000, static_cast<std::uint32_t>(filler.size()), filler.data()));
  ASSERT_TRUE(link->IpcProcess());

  // ... so that the terminator of the next, shorter one is visible.
  std::int16_t brake = 0;
  std::int64_t latitude = 0;
  const std::int16_t one = 1;
  // A read takes 16 bytes and its size, a write 12 bytes and its size. The four records therefore
  // start at 0, 18, 35 and 59, and the last ends at 59 + 12 + 2 = 73.
  ASSERT_TRUE(link->IpcRead(0x0BC8, 2, &brake));
  ASSERT_TRUE(link->IpcWrite(0x3380, 5, "Hello"));
  ASSERT_TRUE(link->IpcRead(0x0560, 8, &latitude));
  ASSERT_TRUE(link->IpcWrite(0x0262, 2, &one));

  // The record has 4 bytes for the destination, so in a 64-bit process just the lower half of the
  // pointer can be compared.
  const auto low = [](const void *p) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
  };
  // The first word tells the kind, 1 for a read and 2 for a write; offset and size follow. A read
  // then has the destination's address and room for the answer, a write has its data straight
  // after the size.
  EXPECT_EQ(block.Word(0), 1u);
  EXPECT_EQ(block.Word(4), 0x0BC8u);
  EXPECT_EQ(block.Word(8), 2u);
  EXPECT_EQ(block.Word(12), low(&brake)) << "the destination's address, as far as it fits";
  EXPECT_EQ(block.Text(16, 2), std::string(2, '\0')) << "room for the answer, zeroed";
  EXPECT_EQ(block.Word(18), 2u) << "the write follows at once, not aligned";
  EXPECT_EQ(block.Word(22), 0x3380u);
  EXPECT_EQ(block.Word(26), 5u);
  EXPECT_EQ(block.Text(30, 5), "Hello");
  EXPECT_EQ(block.Word(35), 1u);
  EXPECT_EQ(block.Word(39), 0x0560u);
  EXPECT_EQ(block.Word(43), 8u);
  EXPECT_EQ(block.Word(47), low(&latitude));
  EXPECT_EQ(block.Text(51, 8), std::string(8, '\0'));
  EXPECT_EQ(block.Word(59), 2u);
  EXPECT_EQ(block.Word(63), 0x0262u);
  EXPECT_EQ(block.Word(67), 2u);
  EXPECT_EQ(block.Text(71, 2), std::string("\x01\x00", 2));
  // This has to be checked before IpcProcess: it shows that queueing writes no terminator and that
  // the zero found afterwards was put there by processing.
  EXPECT_NE(block.Word(73), 0u) << "the earlier request's bytes are still there";

  ASSERT_TRUE(link->IpcProcess());
  EXPECT_EQ(block.Word(73), 0u) << "a zero word ends the records";
  EXPECT_EQ(brake, 32767);
  EXPECT_EQ(latitude, 0x0123456789ABCDEF);
  const TResponderLog log = sim.Log();
  ASSERT_EQ(log.Requests.size(), 3u);
  EXPECT_EQ(Records(log.Requests[2]), "R:0BC8:2 W:3380:5:48656C6C6F R:0560:8 W:0262:2:0100");
  // The responder stopped at the same position that the record sizes add up to, so it saw the
  // terminator and none of the old filler.
  EXPECT_EQ(log.Requests[2].End, 73u);
}

TEST(BlockLayout, RefusesRecordsBeyondTheQueueLimit) {
  TResponderProcess sim({"--set", "0x0000", "4", "0x11223344"});
  ASSERT_TRUE(sim.Ready());
  auto link = NewFsuipcClient();
  // The buffer is larger than the largest accepted size, 0x7F00 - 16, so the checks may also look
  // at the byte just behind a read.
  std::vector<std::uint8_t> buffer(0x8000, 0xAA);
  EXPECT_FALSE(link->IpcRead(0, 4, buffer.data())) << "not open";
  EXPECT_FALSE(link->IpcWrite(0, 4, buffer.data())) << "not open";
  ASSERT_TRUE(link->IpcOpen(0));

  // Queued bytes + size + 20 (read) or + 16 (write) may reach 0x7F00, no more.
  struct TCase {
    std::uint32_t Queued; // bytes queued before, by a 2-byte read (18) or nothing
    bool IsWrite;
    std::uint32_t Size;
    bool Accepted;
  };
  // The 20 and 16 are the record header, 16 or 12 bytes, plus 4 for the terminating word. A read
  // of 0x7F00 - 20 bytes on an empty queue reaches 0x7F00 exactly. The last row guards against
  // wrapping: in 32 bits 0xFFFFFFFF + 20 is 19, and 18 + 0xFFFFFFF0 + 16 is 18, which would both
  // seem to fit.
  const TCase cases[] = {
      {0, false, 0x7F00 - 20, true},       {0, false, 0x7F00 - 19, false},
      {0, true, 0x7F00 - 16, true},        {0, true, 0x7F00 - 15, false},
      {18, false, 0x7F00 - 18 - 20, true}, {18, false, 0x7F00 - 18 - 19, false},
      {18, true, 0x7F00 - 18 - 16, true},  {18, true, 0x7F00 - 18 - 15, false},
      {0, false, 0xFFFFFFFF, false},       {18, true, 0xFFFFFFF0, false},
  };
  std::uint16_t small = 0;
  for (const TCase &c : cases) {
    SCOPED_TRACE((c.IsWrite ? "write of " : "read of ") + std::to_string(c.Size) + " after " +
                 std::to_string(c.Queued));
    // One link and one responder serve all the cases, so the log keeps growing and each case
    // counts from here.
    const std::size_t before = sim.Log().Requests.size();
    // A 2-byte read occupies 16 + 2 = 18 bytes, the value of Queued in the table.
    if (c.Queued != 0) {
      ASSERT_TRUE(link->IpcRead(0x0366, 2, &small));
    }
    // The fill is renewed for each case, so that bytes delivered by an earlier read cannot pass
    // for the result of this one.
    std::fill(buffer.begin(), buffer.end(), 0xAA);
    // Writes go above the part of the image that the reads read.
    const bool accepted = c.IsWrite ? link->IpcWrite(0x8000, c.Size, buffer.data())
                                    : link->IpcRead(0x0000, c.Size, buffer.data());
    EXPECT_EQ(accepted, c.Accepted);
    // A refused record leaves the queue as it was. If it was empty, there is nothing to process;
    // if the 2-byte read was in it, that read still has to go through, which the lines below
    // check.
    if (!accepted && c.Queued == 0) {
      EXPECT_FALSE(link->IpcProcess()) << "nothing was queued";
      continue;
    }
    ASSERT_TRUE(link->IpcProcess()) << "the records that fitted go through";
    const TResponderLog log = sim.Log();
    ASSERT_EQ(log.Requests.size(), before + 1);
    const TLoggedRequest &sent = log.Requests.back();
    ASSERT_EQ(sent.Records.size(), (c.Queued != 0 ? 1u : 0u) + (accepted ? 1u : 0u));
    if (accepted) {
      EXPECT_EQ(sent.Records.back().Size, c.Size);
      // The end excludes the terminator: a write of 0x7F00 - 16 bytes on an empty queue ends at
      // 0x7EFC, which leaves the last 4 bytes below the limit for the zero word.
      EXPECT_EQ(sent.End, c.Queued + (c.IsWrite ? 12 : 16) + c.Size);
      if (!c.IsWrite) {
        // The image starts with 0x11223344 stored low byte first, so 0x44 comes first and 0x11
        // fourth; the bytes after it are zero.
        EXPECT_EQ(buffer[0], 0x44);
        EXPECT_EQ(buffer[3], 0x11);
        EXPECT_EQ(buffer[c.Size - 1], 0) << "the whole read arrived";
        EXPECT_EQ(buffer[c.Size], 0xAA) << "and nothing beyond it";
      }
    }
  }
  link->IpcClose();
}

TEST(Processing, NothingQueuedSendsNothing) {
  TResponderProcess sim;
  ASSERT_TRUE(sim.Ready());
  auto link = NewFsuipcClient();
  EXPECT_FALSE(link->IpcProcess()) << "not open";
  ASSERT_TRUE(link->IpcOpen(0));
  EXPECT_FALSE(link->IpcProcess());
  EXPECT_EQ(sim.Log().Requests.size(), 1u) << "only the handshake reached the simulator";
  link->IpcClose();
}

TEST(Processing, AnAnswerOtherThanSuccessDeliversNothing) {
  for (const char *answer : {"0", "2", "-1"}) {
    SCOPED_TRACE(std::string("answer ") + answer);
    // The handshake is request 1, so answering wrongly from request 2 on lets the link open first.
    // The values 2 and -1 show that being nonzero is not enough: success is 1 alone.
    TResponderProcess sim(
        {"--answer", answer, "--answer-from", "2", "--set", "0x0238", "2", "0x0C0B"});
    ASSERT_TRUE(sim.Ready());
    auto link = NewFsuipcClient();
    ASSERT_TRUE(link->IpcOpen(0));
    std::uint8_t clock[2] = {0xEE, 0xEE};
    ASSERT_TRUE(link->IpcRead(0x0238, 2, clock));
    EXPECT_FALSE(link->IpcProcess());
    EXPECT_EQ(clock[0], 0xEE) << "the destination stays untouched";
    EXPECT_EQ(clock[1], 0xEE);
    // A queue kept after the failure would be sent a second time here, and the log below would
    // hold three requests.
    EXPECT_FALSE(link->IpcProcess()) << "the failed queue was emptied";
    const TResponderLog log = sim.Log();
    ASSERT_EQ(log.Requests.size(), 2u) << "an answer is not retried";
    EXPECT_EQ(Records(log.Requests[1]), "R:0238:2");
    link->IpcClose();
  }
}

TEST(Processing, OneLateAnswerIsWaitedForAndTheRequestSentAgain) {
  // The simulator takes 3 s over request 2: the first attempt times out after 2 s, the second
  // is answered once the simulator is free again.
  TResponderProcess sim({"--late", "2", "3000", "--set", "0x0238", "2", "0x0C0B"});
  ASSERT_TRUE(sim.Ready());
  auto link = NewFsuipcClient();
  ASSERT_TRUE(link->IpcOpen(0));
  std::uint8_t clock[2] = {};
  ASSERT_TRUE(link->IpcRead(0x0238, 2, clock));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(link->IpcProcess());
  // The lower bound proves that a timeout took place; without it a fast answer to the first
  // attempt would also pass.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 2s) << "the first attempt had timed out";
  EXPECT_EQ(clock[0], 0x0B);
  EXPECT_EQ(clock[1], 0x0C);
  const TResponderLog log = sim.Log();
  // The handshake, the attempt that timed out and its repetition. The late request is logged too,
  // because the responder had already taken it.
  ASSERT_EQ(log.Requests.size(), 3u);
  EXPECT_EQ(Records(log.Requests[1]), "R:0238:2");
  EXPECT_EQ(Records(log.Requests[2]), "R:0238:2") << "the same records, sent again";
  link->IpcClose();
}

TEST(Processing, ASimulatorThatWentAwayFailsEveryRequest) {
  for (bool crashed : {false, true}) {
    SCOPED_TRACE(crashed ? "the simulator crashed" : "the simulator closed");
    // The value 2 covers the handshake and one read, after which the window closes. In the crash
    // case the process is killed instead.
    TResponderProcess sim({"--close-after", crashed ? "0" : "2"});
    ASSERT_TRUE(sim.Ready());
    auto link = NewFsuipcClient();
    ASSERT_TRUE(link->IpcOpen(0));
    std::uint16_t ground = 0x7777;
    if (crashed) {
      sim.Kill();
    } else {
      ASSERT_TRUE(link->IpcRead(0x0366, 2, &ground));
      ASSERT_TRUE(link->IpcProcess()) << "answered, then the window closed";
      // The successful read has overwritten the marker, so it is set again before the read that
      // must leave it alone.
      ground = 0x7777;
      // Waiting for the process to end makes sure that the next request meets a missing window and
      // not one that is still closing.
      ASSERT_TRUE(WaitUntil([&] { return !sim.Running(); }, 10s));
    }
    // Queueing succeeds even without a simulator, because it touches just the client's own block;
    // the loss shows at IpcProcess.
    ASSERT_TRUE(link->IpcRead(0x0366, 2, &ground));
    EXPECT_FALSE(link->IpcProcess());
    EXPECT_EQ(ground, 0x7777);
    EXPECT_FALSE(link->IpcProcess()) << "emptied";
    link->IpcClose();
    EXPECT_FALSE(BlockExists());
    EXPECT_FALSE(link->IpcOpen(0)) << "no window to open";
    if (!crashed) {
      EXPECT_TRUE(sim.Log().Closed);
    }
  }
}

TEST(NeverAnswers, TenAttemptsOfTwoSecondsThenFailure) {
  TResponderProcess sim({"--hang-from", "2"});
  ASSERT_TRUE(sim.Ready());
  auto link = NewFsuipcClient();
  ASSERT_TRUE(link->IpcOpen(0));
  std::uint16_t ground = 0x7777;
  ASSERT_TRUE(link->IpcRead(0x0366, 2, &ground));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(link->IpcProcess());
  const auto spent = std::chrono::steady_clock::now() - start;
  // Ten sends of 2 s each with 100 ms between them: about 21 s.
  EXPECT_GE(spent, 20s);
  EXPECT_LT(spent, 60s);
  EXPECT_EQ(ground, 0x7777);
  const TResponderLog log = sim.Log();
  // The handshake and the first attempt are logged. The responder hangs in that attempt and never
  // gets to the other nine.
  ASSERT_EQ(log.Requests.size(), 2u) << "the later sends were withdrawn when they timed out";
  EXPECT_TRUE(log.Requests[1].Hung);
  link->IpcClose();
  EXPECT_FALSE(BlockExists());
  // The responder is still hanging in request 2, so it is ended by force.
  sim.Kill();
}

TEST(SimMessage, TextInTheCodePageCutTo127WithItsZeroByteThenTheDisplayTime) {
  TResponderProcess sim;
  ASSERT_TRUE(sim.Ready());
  auto link = NewFsuipcClient();
  ASSERT_TRUE(link->IpcOpen(0));
  const std::string letters = "ORBILOG: 0123456789abcdefghijklmnopqrstuvwxyz";
  std::string longText;
  while (longText.size() < 200)
    longText += letters;
  longText.resize(200);
  struct TCase {
    std::string Text;
    std::string Bytes;
  };
  // The rows of 127 and 128 bytes stand on both sides of the cut: the first goes whole, the second
  // loses its last byte, and both arrive as 128 bytes with the zero. Explicit lengths keep that
  // zero in the string, as in 32 characters + 1 = 33. In the last row the UTF-8 pairs and triples
  // become single bytes, and the letter that code page 1252 lacks becomes "?".
  const TCase cases[] = {
      {"ORBILOG: Take off time: 10:12:30", std::string("ORBILOG: Take off time: 10:12:30\0", 33)},
      {"", std::string(1, '\0')},
      {longText, longText.substr(0, 127) + '\0'},
      {longText.substr(0, 127), longText.substr(0, 127) + '\0'},
      {longText.substr(0, 128), longText.substr(0, 127) + '\0'},
      {"Z\xc3\xbcrich \xe2\x82\xac \xc4\x8d", std::string("Z\xfcrich \x80 ?\0", 11)},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Text);
    const std::size_t before = sim.Log().Requests.size();
    EXPECT_TRUE(ShowSimMessage(*link, c.Text));
    const TResponderLog log = sim.Log();
    // The text and the display time are two requests, so a refusal of one does not take the other
    // with it.
    ASSERT_EQ(log.Requests.size(), before + 2) << "each write is processed on its own";
    const TLoggedRequest &text = log.Requests[before];
    const TLoggedRequest &time = log.Requests[before + 1];
    ASSERT_EQ(text.Records.size(), 1u);
    EXPECT_EQ(text.Records[0].Offset, 0x3380u);
    EXPECT_EQ(text.Records[0].Bytes, c.Bytes);
    // The bytes 05 00 are the 16-bit value 5, low byte first.
    EXPECT_EQ(Records(time), "W:32FA:2:0500");
  }
  link->IpcClose();
}

TEST(SimMessage, TheDisplayTimeFollowsAFailedText) {
  TResponderProcess sim({"--fail-offset", "0x3380"});
  ASSERT_TRUE(sim.Ready());
  auto link = NewFsuipcClient();
  ASSERT_TRUE(link->IpcOpen(0));
  // The result is false although the second write succeeds: one failed write is enough to fail the
  // whole message.
  EXPECT_FALSE(ShowSimMessage(*link, "ORBILOG: Landing time: 11:40:00"));
  const TResponderLog log = sim.Log();
  ASSERT_EQ(log.Requests.size(), 3u);
  EXPECT_EQ(log.Requests[1].Answer, 0);
  EXPECT_EQ(log.Requests[1].Records.at(0).Offset, 0x3380u);
  EXPECT_EQ(Records(log.Requests[2]), "W:32FA:2:0500");
  EXPECT_EQ(log.Requests[2].Answer, 1);
  link->IpcClose();
}
