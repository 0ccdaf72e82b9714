// The commands of the polling thread, taken at their point of the cycle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SimTestSupport.h"
#include "simlink/SimCommands.h"

namespace {
std::vector<TLinkWrite> WritesTo(const TFaultyLink &link, std::uint32_t offset) {
  std::vector<TLinkWrite> out;
  for (const TLinkWrite &w : link.Writes())
    if (w.Offset == offset) out.push_back(w);
  return out;
}

bool ReadsOffset(const TFaultyLink &link, std::uint32_t offset) {
  for (const TLinkOperation &op : link.Operations())
    if (!op.IsWrite && op.Offset == offset) return true;
  return false;
}
} // namespace

TEST(Commands, SimulationRateCap) {
  const struct {
    std::int32_t cap;
    std::int16_t simRate; // rate * 256
    bool writes;
  } cases[] = {{4, 8 * 256, true},
               {4, 4 * 256, false},
               {4, 128, false},
               {4, 5 * 256 - 1, false},
               {1, 2 * 256, true}};
  for (const auto &c : cases) {
    TScriptedSim sim;
    sim.DriveTo(fpPreFlight);
    sim.Link->SetInt16(fso::SimRate, c.simRate);
    sim.Thread->SetMaxSimRate(c.cap);
    sim.Cycle();
    auto writes = WritesTo(*sim.Link, fso::SimRate);
    ASSERT_EQ(writes.size(), c.writes ? 1u : 0u) << c.cap << " " << c.simRate;
    if (c.writes) {
      EXPECT_EQ(LoadInt16(writes[0].Bytes.data()), c.cap * 256);
    }
  }

  TScriptedSim sim;
  sim.DriveTo(fpPreFlight);
  sim.Link->LogOperations(true);
  sim.Thread->SetMaxSimRate(0);
  sim.Link->SetInt16(fso::SimRate, 16 * 256);
  sim.Cycle();
  EXPECT_FALSE(ReadsOffset(*sim.Link, fso::SimRate)) << "no cap, no rate read";
}

TEST(Commands, SetSimTime) {
  const struct {
    TDateTime local;
    std::int16_t offsetMinutes;
    std::vector<std::uint8_t> bytes; // second, UTC hour, UTC minute
  } cases[] = {{EncodeTime(12, 0, 0), 300, {0, 17, 0}},
               {EncodeTime(1, 0, 0), -120, {0, 23, 0}},
               {EncodeTime(9, 40, 30, 700), -90, {30, 8, 10}}};
  for (const auto &c : cases) {
    TScriptedSim sim;
    sim.Link->SetInt16(fso::LocalOffset, c.offsetMinutes);
    sim.Thread->SetSimTime(c.local); // given before the link opens: waits for the first cycle
    sim.DriveTo(fpPreFlight);
    auto writes = WritesTo(*sim.Link, fso::ClockSet);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].Bytes, c.bytes);
    sim.Cycle();
    EXPECT_EQ(WritesTo(*sim.Link, fso::ClockSet).size(), 1u) << "one-shot";
  }

  TScriptedSim sim;
  sim.DriveTo(fpPreFlight);
  sim.Link->SetReadFailure(fso::LocalOffset, true);
  sim.Thread->SetSimTime(EncodeTime(10, 0, 0));
  sim.Cycle();
  EXPECT_TRUE(WritesTo(*sim.Link, fso::ClockSet).empty()) << "unknown offset: nothing set";
}

TEST(Commands, PauseAndReset) {
  TScriptedSim sim;
  sim.DriveTo(fpEnroute);
  sim.Thread->RequestPause();
  sim.Cycle();
  auto pauses = WritesTo(*sim.Link, fso::Pause);
  ASSERT_EQ(pauses.size(), 1u);
  EXPECT_EQ(pauses[0].Bytes, (std::vector<std::uint8_t>{1, 0}));

  // A pause whose write fails is not retried.
  sim.Link->SetDead(true);
  sim.Thread->RequestPause();
  sim.Cycle();
  sim.Link->SetDead(false);
  sim.Cycle();
  EXPECT_EQ(WritesTo(*sim.Link, fso::Pause).size(), 1u);

  sim.Thread->RequestReset();
  sim.Cycle();
  EXPECT_EQ(sim.Data.Phase, fpPreFlight);
  EXPECT_EQ(sim.Data.StageOut.LocalTime, 0.0);
  EXPECT_EQ(sim.Data.TakeoffSpeed, 0);
}

TEST(Commands, CrashedCycleOrder) {
  TScriptedSim sim;
  sim.DriveTo(fpEnroute);
  sim.Crash(true);
  sim.Cycle();
  ASSERT_TRUE(sim.Data.Crashed);

  sim.Link->ClearLogs();
  sim.Link->LogOperations(true);
  sim.Link->SetInt16(fso::SimRate, 8 * 256);
  sim.Thread->SetMaxSimRate(2);
  sim.Thread->SetSimTime(EncodeTime(8, 0, 0));
  sim.Thread->RequestPause();
  sim.Cycle();
  // Only the crash read and the pause write: clock command, clock read and rate cap wait.
  const auto &ops = sim.Link->Operations();
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_FALSE(ops[0].IsWrite);
  EXPECT_EQ(ops[0].Offset, fso::Crashed);
  EXPECT_TRUE(ops[1].IsWrite);
  EXPECT_EQ(ops[1].Offset, fso::Pause);
  EXPECT_TRUE(sim.Data.Crashed);

  // A reset while crashed clears Crashed; the next cycle evaluates the simulator afresh and
  // carries out the waiting clock command and rate cap.
  sim.Thread->RequestReset();
  sim.Cycle();
  EXPECT_FALSE(sim.Data.Crashed);
  EXPECT_EQ(sim.Data.Phase, fpPreFlight);
  sim.Crash(false);
  sim.Cycle();
  EXPECT_FALSE(sim.Data.Crashed);
  EXPECT_EQ(WritesTo(*sim.Link, fso::ClockSet).size(), 1u);
  EXPECT_EQ(WritesTo(*sim.Link, fso::SimRate).size(), 1u);
}

TEST(Commands, SimMessageCodePageAndCut) {
  EXPECT_EQ(SimMessageBytes(std::string(200, 'x')), std::string(127, 'x') + '\0');
  // Cut after the conversion: 127 single-byte characters, not 127 UTF-8 bytes.
  std::string accents;
  for (int i = 0; i < 130; ++i)
    accents += "\xC3\xA9"; // U+00E9
  EXPECT_EQ(SimMessageBytes(accents), std::string(127, '\xE9') + '\0');
  EXPECT_EQ(SimMessageBytes("Praha \xE2\x82\xAC \xE6\x97\xA5"), std::string("Praha \x80 ?") + '\0');

  // Through a stage message whose time text is long.
  TScriptedSim sim([](TDateTime) { return std::string(300, '9'); });
  sim.Thread->SetStageMessages(true, true, true, true);
  sim.DriveTo(fpTaxiOut);
  auto texts = WritesTo(*sim.Link, fso::MessageText);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].Bytes.size(), 128u);
  EXPECT_EQ(texts[0].Bytes.back(), 0);

  TFaultyLink link;
  link.IpcOpen(0);
  EXPECT_TRUE(ShowSimMessage(link, "hello"));
  ASSERT_EQ(link.Writes().size(), 2u);
  EXPECT_EQ(link.Writes()[0].Bytes, (std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o', 0}));

  // A queue too full for the text still takes the display time: the second write goes ahead.
  link.ClearLogs();
  static std::uint8_t big[TMemoryLink::QueueLimit];
  ASSERT_TRUE(link.IpcRead(0, TMemoryLink::QueueLimit - 100, big));
  EXPECT_FALSE(ShowSimMessage(link, std::string(100, 'x')));
  ASSERT_EQ(link.Writes().size(), 1u);
  EXPECT_EQ(link.Writes()[0].Offset, fso::MessageTime);
}

// A flight tracked before continues in a new thread from its stored phase and stage points.
TEST(Commands, SeedContinuesAFlightTrackedBefore) {
  // The flight as an earlier thread tracked it up to each phase.
  for (const TFlightPhase phase :
       {fpBoarding, fpTaxiOut, fpInitialClimb, fpEnroute, fpLanding, fpTaxiIn, fpDeboarding}) {
    SCOPED_TRACE(PhaseName(phase));
    TScriptedSim before;
    before.Clock(10, 0, 0, 8, 0);
    before.DriveTo(phase);
    const TFlightData stored = before.Data;
    ASSERT_EQ(stored.Phase, phase);

    // A new thread over a simulator standing where the aircraft is (DriveTo leaves the offsets
    // of that phase) and a clock an hour on.
    TScriptedSim after;
    after.Link->SetBytes(0, before.Link->Image(), TMemoryLink::ImageSize);
    after.Clock(11, 0, 0, 9, 0);
    after.Thread->SetStageMessages(true, true, true, true);
    after.Thread->SeedFlight(stored); // pending until the link opens
    ASSERT_TRUE(after.Connect());
    after.Link->ClearLogs();
    const TFlightData &seeded = after.Cycle();
    EXPECT_EQ(seeded.Phase, phase) << "no transition on seeding, no start request";
    for (auto stage : {&TFlightData::StageOut, &TFlightData::StageOff, &TFlightData::StageOn,
                       &TFlightData::StageIn}) {
      EXPECT_EQ((seeded.*stage).LocalTime, (stored.*stage).LocalTime);
      EXPECT_EQ((seeded.*stage).Fuel, (stored.*stage).Fuel);
    }
    EXPECT_EQ(seeded.TakeoffSpeed, stored.TakeoffSpeed);
    EXPECT_EQ(seeded.LandingSpeed, stored.LandingSpeed);
    EXPECT_EQ(seeded.TouchdownVS, stored.TouchdownVS);
    EXPECT_EQ(seeded.SimLocalTime, EncodeTime(11, 0, 0)) << "live values read as usual";
    EXPECT_TRUE(after.Link->Writes().empty()) << "no clock change, no stage message";
  }
}

TEST(Commands, SeededFlightFliesOn) {
  TScriptedSim before;
  before.DriveTo(fpEnroute);
  TScriptedSim after;
  after.Ground(false);
  after.IAS(250);
  after.Radio(3000);
  after.Thread->SeedFlight(before.Data);
  after.Connect();
  EXPECT_EQ(after.Cycle().Phase, fpEnroute);
  after.Radio(500);
  EXPECT_EQ(after.Cycle().Phase, fpLanding);
  after.Radio(0);
  after.Ground(true);
  after.IAS(120);
  after.Clock(13, 0, 0, 12, 0);
  const TFlightData &landed = after.Cycle();
  EXPECT_EQ(landed.Phase, fpTaxiIn);
  EXPECT_EQ(landed.StageOn.LocalTime, EncodeTime(13, 0, 0)) << "ON recorded on the new link";
  EXPECT_EQ(landed.StageOut.LocalTime, before.Data.StageOut.LocalTime) << "OUT kept";
  EXPECT_EQ(landed.StageOff.Fuel, before.Data.StageOff.Fuel) << "OFF kept";
  EXPECT_EQ(landed.LandingSpeed, 120);
}

TEST(Commands, SeedAndResetTheLaterWins) {
  TScriptedSim before;
  before.DriveTo(fpTaxiIn);

  TScriptedSim seedThenReset;
  seedThenReset.DriveTo(fpPreFlight);
  seedThenReset.Thread->SeedFlight(before.Data);
  seedThenReset.Thread->RequestReset();
  EXPECT_EQ(seedThenReset.Cycle().Phase, fpPreFlight);
  EXPECT_EQ(seedThenReset.Cycle().StageOut.Fuel, 0);

  TScriptedSim resetThenSeed;
  resetThenSeed.DriveTo(fpPreFlight);
  resetThenSeed.Brake(false); // still taxiing: Taxi in holds
  resetThenSeed.Thread->RequestReset();
  resetThenSeed.Thread->SeedFlight(before.Data);
  EXPECT_EQ(resetThenSeed.Cycle().Phase, fpTaxiIn);
  EXPECT_EQ(resetThenSeed.Cycle().Phase, fpTaxiIn) << "the seed is taken once, the reset never";

  // A crash latched on the old record belongs to nothing tracked now.
  TScriptedSim crashed;
  crashed.DriveTo(fpEnroute);
  crashed.Crash(true);
  ASSERT_TRUE(crashed.Cycle().Crashed);
  crashed.Crash(false);
  crashed.Thread->SeedFlight(before.Data);
  EXPECT_FALSE(crashed.Cycle().Crashed);
}
