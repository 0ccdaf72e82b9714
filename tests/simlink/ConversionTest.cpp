// The raw value conversions of the offset table and the readers' failure values.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "SimTestSupport.h"
#include "simlink/SimConversions.h"
#include "simlink/SimReaders.h"

TEST(SimConversions, RoundHalfEvenAndTruncation) {
  const struct {
    long double x, rounded;
  } cases[] = {{2.5L, 2}, {3.5L, 4},    {-2.5L, -2},  {-3.5L, -4}, {0.5L, 0},
               {1.5L, 2}, {2.4999L, 2}, {2.5001L, 3}, {-0.4L, 0},  {303.8765625L, 304}};
  for (const auto &c : cases)
    EXPECT_EQ(RoundHalfEven(c.x), c.rounded) << static_cast<double>(c.x);

  EXPECT_EQ(ConvertIAS(55 * 128), 55);
  EXPECT_EQ(ConvertIAS(55 * 128 + 64), 56); // 55.5 -> 56
  EXPECT_EQ(ConvertIAS(56 * 128 + 64), 56); // 56.5 -> 56
  EXPECT_EQ(ConvertIAS(-64), 0);

  EXPECT_EQ(ConvertRadioAltitude(19975372), 999); // 999.99998 ft truncates
  EXPECT_EQ(ConvertRadioAltitude(19975373), 1000);
  EXPECT_EQ(ConvertRadioAltitude(-65536), -3); // towards zero
}

TEST(SimConversions, FuelIsAnExact64BitSum) {
  TFuelTanks tanks{};
  tanks[0] = {4194304, 100};
  tanks[1] = {8388608, 50};
  EXPECT_EQ(FuelSum(tanks), 838860800);
  EXPECT_EQ(ConvertFuel(1715, tanks), 304); // round(303.8766)

  // Beyond double precision the sum stays exact.
  TFuelTanks big{};
  big[0] = {8388607, 2147483647};
  big[1] = {1, 1};
  EXPECT_EQ(FuelSum(big), 18014396353609730LL);
  // Values no simulator gives wrap like a 64-bit register; the kilograms saturate, no UB.
  TFuelTanks huge{};
  for (auto &t : huge)
    t = {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()};
  EXPECT_EQ(ConvertFuel(32767, huge), std::numeric_limits<std::int32_t>::min())
      << "the wrapped sum is negative";
}

TEST(SimConversions, TouchdownAltitudeHeadingAndSpeeds) {
  EXPECT_DOUBLE_EQ(ConvertTouchdownVS(-1000), -768.946875);
  // raw * 60 overflows 32 bits: the product wraps like a 32-bit register.
  const std::int32_t wrapped = static_cast<std::int32_t>(2400000000LL - 4294967296LL);
  EXPECT_DOUBLE_EQ(ConvertTouchdownVS(40000000),
                   static_cast<double>(static_cast<long double>(wrapped) * 3.28084L / 256.0L));

  // Upper four bytes -4 (3.4 m below sea level rounds down to -4 m) -> -13 ft.
  EXPECT_EQ(ConvertAltitude(static_cast<std::int64_t>(-4) * 4294967296LL + 2576980377LL), -13);
  EXPECT_EQ(ConvertAltitude(static_cast<std::int64_t>(1000) * 4294967296LL + 4000000000LL), 3281);

  EXPECT_EQ(ConvertHeading(static_cast<std::int32_t>(0xC0000000u)), -90);
  EXPECT_EQ(ConvertHeading(0x40000000), 90);
  EXPECT_EQ(ConvertHeading(std::numeric_limits<std::int32_t>::min()), -180);
  EXPECT_EQ(ConvertVariation(-1820), -10);
  EXPECT_EQ(ConvertVariation(182), 1);

  EXPECT_EQ(ConvertGroundSpeed(3371463), 100);
  EXPECT_DOUBLE_EQ(ConvertLatitude(42957189152768000LL), 90.0);
  EXPECT_DOUBLE_EQ(ConvertLatitude(-21478594576384000LL), -45.0);
  EXPECT_DOUBLE_EQ(ConvertLongitude(std::int64_t{1} << 62), 90.0);
  EXPECT_DOUBLE_EQ(ConvertLongitude(std::numeric_limits<std::int64_t>::min()), -180.0);
}

TEST(SimReaders, FailureValuesOfADeadLink) {
  TMemoryLink link;
  ASSERT_TRUE(link.IpcOpen(0));
  link.SetInt16(fso::Crashed, 1);
  link.SetInt16(fso::Slew, 1);
  link.SetInt16(fso::OnGround, 1);
  link.SetInt16(fso::ParkingBrake, 32767);
  link.SetDead(true);
  TSimReaders r(link);
  EXPECT_FALSE(r.ReadCrashIndicator());
  EXPECT_FALSE(r.ReadClock());
  EXPECT_FALSE(r.ReadSlew());
  EXPECT_FALSE(r.ReadIAS());
  TBrakeAndEngines b = r.ReadBrakeAndEngines();
  EXPECT_FALSE(b.BrakeSet);
  EXPECT_TRUE(b.Engine1Firing);
  EXPECT_TRUE(b.Engine2Firing);
  EXPECT_FALSE(r.ReadOnGround());
  EXPECT_EQ(r.ReadRadioAltitude(), 0);
  EXPECT_EQ(r.ReadFuelOnBoard(), 0);
  EXPECT_EQ(r.ReadTouchdownVS(), 0.0);
  EXPECT_FALSE(r.ReadAltitude());
  EXPECT_FALSE(r.ReadHeading());
  EXPECT_EQ(r.ReadVariation(), 0);
  EXPECT_FALSE(r.ReadGroundSpeed());
  EXPECT_FALSE(r.ReadLatitude());
  EXPECT_FALSE(r.ReadLongitude());
}

TEST(SimReaders, SingleReadFailuresAndValues) {
  TMemoryLink link;
  ASSERT_TRUE(link.IpcOpen(0));
  TSimReaders r(link);
  link.SetInt16(fso::ParkingBrake, 32766); // only exactly 32767 is set
  link.SetInt16(fso::Engine1, 0);
  link.SetInt16(fso::Engine2, 0);
  EXPECT_FALSE(r.ReadBrakeAndEngines().BrakeSet);
  link.SetInt16(fso::ParkingBrake, 32767);
  link.SetReadFailure(fso::Engine2, true);
  TBrakeAndEngines b = r.ReadBrakeAndEngines();
  EXPECT_TRUE(b.BrakeSet);
  EXPECT_FALSE(b.Engine1Firing);
  EXPECT_TRUE(b.Engine2Firing) << "a failed engine read counts as firing";

  link.SetInt16(fso::FuelWeight, 1715);
  link.SetInt32(fso::FuelTanks, 4194304);
  link.SetInt32(fso::FuelTanks + 4, 100);
  link.SetInt32(fso::FuelTanks + 8, 8388608);
  link.SetInt32(fso::FuelTanks + 12, 50);
  EXPECT_EQ(r.ReadFuelOnBoard(), 304);
  link.SetReadFailure(fso::FuelTanks, true);
  EXPECT_EQ(r.ReadFuelOnBoard(), 0);

  // An impossible clock leaves the record's clock alone.
  const std::uint8_t bad[5] = {24, 0, 0, 22, 0};
  link.SetBytes(fso::Clock, bad, 5);
  EXPECT_FALSE(r.ReadClock());
  const std::uint8_t good[5] = {23, 59, 58, 21, 59};
  link.SetBytes(fso::Clock, good, 5);
  auto clock = r.ReadClock();
  ASSERT_TRUE(clock);
  EXPECT_EQ(clock->Local, EncodeTime(23, 59, 58));
  EXPECT_EQ(clock->Zulu, EncodeTime(21, 59, 58));
}
