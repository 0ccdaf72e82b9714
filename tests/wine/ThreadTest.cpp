// The real polling thread (TFSThread) over the Windows client under Wine: a scripted flight from
// Not connected to Deboarding, with its stage points, values and commands, and stopping it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "WineSupport.h"
#include "model/NumberFormat.h"
#include "simlink/FSConnector.h"

using namespace std::chrono_literals;

namespace {

// Stage messages with the time as hh:mm:ss.
std::shared_ptr<TFSThread> NewThread() { return TFSThread::Create(NewFsuipcClient(), {}); }

TFlightData Snapshot(TFSThread &thread) {
  TFlightData data;
  thread.GetFlightData(data);
  return data;
}

bool WaitForPhase(TFSThread &thread, TFlightPhase phase, std::chrono::milliseconds limit) {
  return WaitUntil([&] { return Snapshot(thread).Phase == phase; }, limit);
}

// A short flight in raw offset values. Each group holds for a few polling cycles (counted by the
// crash indicator, read once per cycle), so that every phase lasts long enough to be seen.
constexpr const char *kFlight = R"(# parked at the gate, cold and dark
set 0x0366 2 1                      # on ground
set 0x0BC8 2 32767                  # parking brake set
set 0x0894 2 0
set 0x092C 2 0
bytes 0x0238 0A00000800             # 10:00:00 local, 08:00 UTC
set 0x0246 2 -120                   # local + offset = UTC
set 0x0AF4 2 1715                   # 6.7 lb per gallon
set 0x0B74 4 8388608                # tank 1 full ...
set 0x0B78 4 500                    # ... of 500 gallons: 1519 kg
set 0x0C1A 2 2048                   # simulation rate 8
set 0x0560 8 21478594576384000      # 45 degrees north
set 0x0568 8 1152921504606846976    # 22.5 degrees east
set 0x0580 4 0xC0000000             # heading -90: 270 true
set 0x02A0 2 -1820                  # variation -10: 280 magnetic
hold 10 0x0840
# engines running, brake released: off block at 10:05:00
set 0x0BC8 2 0
set 0x0894 2 1
set 0x092C 2 1
set 0x02BC 4 1280                   # 10 kt
bytes 0x0238 0A05000805
hold 4 0x0840
# airborne at 140 kt, 65 ft above ground: take off at 10:12:30 with 1367 kg
set 0x0366 2 0
set 0x02BC 4 17920
set 0x31E4 4 1310720
set 0x02B4 4 6553600                # 100 m/s: 194 kt
set 0x0B74 4 7549747
bytes 0x0238 0A0C1E080C
hold 4 0x0840
# 3280 ft above ground, 5000 ft high
set 0x31E4 4 65536000
set 0x0570 8 0x000005F400000000
hold 4 0x0840
# below 1000 ft above ground again
set 0x31E4 4 13107200
hold 4 0x0840
# touchdown at 120 kt: landing at 11:40:00 with 1140 kg
set 0x0366 2 1
set 0x31E4 4 0
set 0x02BC 4 15360
set 0x030C 4 -1000
set 0x0570 8 0
set 0x0B74 4 6291456
bytes 0x0238 0B28000928
hold 4 0x0840
# parked, brake set, engines off: on block at 11:48:00 with 1102 kg
set 0x02BC 4 0
set 0x02B4 4 0
set 0x0BC8 2 32767
set 0x0894 2 0
set 0x092C 2 0
set 0x0B74 4 6081740
bytes 0x0238 0B30000930
)";

std::string Clock(TDateTime t) { return FormatClockStd(t); }

std::string Message(const std::string &text) { return text + '\0'; }

} // namespace

TEST(PollingThread, FliesAScriptedFlightFromNotConnectedToDeboarding) {
  auto thread = NewThread();
  // Commands given before the link opens wait for its first cycles.
  thread->SetStageMessages(true, false, true, true);
  thread->SetMaxSimRate(4);
  thread->SetSimTime(EncodeTime(12, 0, 0));
  ASSERT_TRUE(thread->Start());

  std::vector<TFlightPhase> phases;
  auto record = [&] {
    const TFlightPhase p = Snapshot(*thread).Phase;
    if (phases.empty() || phases.back() != p) phases.push_back(p);
    return p;
  };
  // No simulator yet: the thread keeps trying.
  const auto noSimulatorUntil = std::chrono::steady_clock::now() + 1200ms;
  while (std::chrono::steady_clock::now() < noSimulatorUntil) {
    EXPECT_EQ(record(), fpNotConnected);
    Sleep(10);
  }

  TResponderProcess sim({}, kFlight);
  ASSERT_TRUE(sim.Ready());
  bool startRequested = false, pauseRequested = false;
  TFlightData cruise;
  const bool landed = WaitUntil(
      [&] {
        const TFlightPhase p = record();
        // The pilot starts the flight once the aircraft is seen parked, and pauses in cruise.
        if (p == fpPreFlight && !startRequested) {
          thread->RequestStartFlight();
          startRequested = true;
        }
        if (p == fpEnroute && !pauseRequested) {
          thread->GetFlightData(cruise);
          thread->RequestPause();
          pauseRequested = true;
        }
        return p == fpDeboarding;
      },
      120s);
  ASSERT_TRUE(landed) << "stuck in phase " << static_cast<int>(Snapshot(*thread).Phase);
  const std::vector<TFlightPhase> expected = {fpNotConnected, fpPreFlight,    fpBoarding,
                                              fpTaxiOut,      fpInitialClimb, fpEnroute,
                                              fpLanding,      fpTaxiIn,       fpDeboarding};
  EXPECT_EQ(std::vector<int>(phases.begin(), phases.end()),
            std::vector<int>(expected.begin(), expected.end()));

  const TFlightData d = Snapshot(*thread);
  struct TStage {
    const char *Name;
    const TStagePointData &Point;
    const char *Local, *Zulu;
    std::int32_t Fuel;
  };
  for (const TStage &s : {TStage{"OUT", d.StageOut, "10:05:00", "08:05:00", 1519},
                          TStage{"OFF", d.StageOff, "10:12:30", "08:12:30", 1367},
                          TStage{"ON", d.StageOn, "11:40:00", "09:40:00", 1140},
                          TStage{"IN", d.StageIn, "11:48:00", "09:48:00", 1102}}) {
    EXPECT_EQ(Clock(s.Point.LocalTime), s.Local) << s.Name;
    EXPECT_EQ(Clock(s.Point.ZuluTime), s.Zulu) << s.Name;
    EXPECT_EQ(s.Point.Fuel, s.Fuel) << s.Name;
  }
  EXPECT_EQ(d.TakeoffSpeed, 140);
  EXPECT_EQ(d.LandingSpeed, 120);
  EXPECT_DOUBLE_EQ(d.TouchdownVS, -768.946875);
  EXPECT_EQ(Clock(d.SimLocalTime), "11:48:00");
  EXPECT_EQ(Clock(d.SimZuluTime), "09:48:00");
  // The live values as they were in cruise.
  EXPECT_EQ(cruise.IAS, 140);
  EXPECT_EQ(cruise.Altitude, 5000);
  EXPECT_EQ(cruise.GroundSpeed, 194);
  EXPECT_EQ(cruise.HeadingTrue, 270);
  EXPECT_EQ(cruise.HeadingMag, 280);
  EXPECT_DOUBLE_EQ(cruise.Latitude, 45.0);
  EXPECT_DOUBLE_EQ(cruise.Longitude, 22.5);
  EXPECT_FALSE(d.Crashed);

  thread->Terminate();
  ASSERT_TRUE(thread->WaitFor(5s));

  // What the simulator was told, in order: the client version, the clock (12:00 local with the
  // offset of -120 minutes is 10:00 UTC), the rate cap once, the stage messages but OFF's, and
  // the pause asked for in cruise.
  std::vector<std::string> writes;
  for (const TLoggedRecord &w : sim.Log().Writes()) {
    char offset[8];
    std::snprintf(offset, sizeof offset, "%04X ", static_cast<unsigned>(w.Offset));
    writes.push_back(offset +
                     (w.Offset == 0x3380 ? w.Bytes : HexOf(w.Bytes.data(), w.Bytes.size())));
  }
  const std::vector<std::string> told = {
      "330A D507",
      "023A 000A00",
      "0C1A 0004",
      "3380 " + Message("ORBILOG: Actual departure time (off block): 10:05:00"),
      "32FA 0500",
      "0262 0100",
      "3380 " + Message("ORBILOG: Landing time: 11:40:00"),
      "32FA 0500",
      "3380 " + Message("ORBILOG: Actual arrival time (on block): 11:48:00"),
      "32FA 0500",
  };
  EXPECT_EQ(writes, told);
  EXPECT_EQ(sim.Log().Steps.size(), 7u) << "the whole script was played";
}

TEST(PollingThread, StopsWhileNoSimulatorAnswers) {
  auto thread = NewThread();
  ASSERT_TRUE(thread->Start());
  Sleep(1200); // a few connection attempts
  EXPECT_EQ(Snapshot(*thread).Phase, fpNotConnected);
  EXPECT_FALSE(thread->WaitFor(0ms));
  thread->Terminate();
  EXPECT_TRUE(thread->WaitFor(5s));
}

TEST(PollingThread, StopsWhilePollingAndClosesTheLink) {
  TResponderProcess sim;
  ASSERT_TRUE(sim.Ready());
  auto thread = NewThread();
  ASSERT_TRUE(thread->Start());
  ASSERT_TRUE(WaitForPhase(*thread, fpPreFlight, 30s));
  ASSERT_TRUE(sim.WaitForRequests(20, 30s)) << "polling goes on";
  thread->Terminate();
  ASSERT_TRUE(thread->WaitFor(5s));
  thread.reset();
  const std::size_t requests = sim.Log().Requests.size();
  Sleep(500);
  EXPECT_EQ(sim.Log().Requests.size(), requests) << "no request after the stop";
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, ClientBlockName().c_str()), nullptr);
  EXPECT_EQ(GlobalFindAtomA(ClientBlockName().c_str()), 0);
}

TEST(PollingThread, StopsAfterTheSimulatorWentAway) {
  auto sim =
      std::make_unique<TResponderProcess>(std::vector<std::string>{"--set", "0x0366", "2", "1"});
  ASSERT_TRUE(sim->Ready());
  auto thread = NewThread();
  ASSERT_TRUE(thread->Start());
  ASSERT_TRUE(WaitForPhase(*thread, fpPreFlight, 30s));
  sim->Kill();
  sim.reset();
  // Every read now spends its attempts, so one cycle takes seconds; the record stays as it was.
  Sleep(2000);
  const TFlightData d = Snapshot(*thread);
  EXPECT_EQ(d.Phase, fpPreFlight);
  EXPECT_FALSE(d.Crashed);
  thread->Terminate();
  EXPECT_TRUE(thread->WaitFor(60s)) << "the stop is seen at the end of the cycle";
  thread.reset();
  EXPECT_EQ(GlobalFindAtomA(ClientBlockName().c_str()), 0);
}

TEST(PollingThread, ANewThreadConnectsOnceTheOldOneLetGo) {
  // The pilot disconnects and connects again at once: the old thread still holds the process's
  // connection until its cycle ends, so the new one keeps trying until then.
  TResponderProcess sim({"--set", "0x0366", "2", "1"});
  ASSERT_TRUE(sim.Ready());
  auto old = NewThread();
  ASSERT_TRUE(old->Start());
  ASSERT_TRUE(WaitForPhase(*old, fpPreFlight, 30s));
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    old->Terminate();
    auto next = NewThread();
    ASSERT_TRUE(next->Start());
    EXPECT_TRUE(WaitForPhase(*next, fpPreFlight, 30s));
    EXPECT_TRUE(old->WaitFor(5s));
    old = next;
  }
  old->Terminate();
  EXPECT_TRUE(old->WaitFor(5s));
  old.reset();
  EXPECT_EQ(GlobalFindAtomA(ClientBlockName().c_str()), 0);
}
