// The raw value conversions of the offset table and the readers' failure values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "SimTestSupport.h"
#include "simlink/SimConversions.h"
#include "simlink/SimReaders.h"

// Ties go to the even neighbour on both signs: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. The
// cases 2.4999 and 2.5001 show that only an exact half counts as a tie.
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
  // The raw value is knots times 128, so -64 is -0.5, a tie that goes to the even 0.
  EXPECT_EQ(ConvertIAS(-64), 0);

  EXPECT_EQ(ConvertRadioAltitude(19975372), 999); // 999.99998 ft truncates
  EXPECT_EQ(ConvertRadioAltitude(19975373), 1000);
  EXPECT_EQ(ConvertRadioAltitude(-65536), -3); // towards zero
}

TEST(SimConversions, FuelIsAnExact64BitSum) {
  TFuelTanks tanks{};
  tanks[0] = {4194304, 100};
  tanks[1] = {8388608, 50};
  // A level of 8388608 means a full tank, so half of 100 gallons plus all of 50 make 100 gallons,
  // and the sum is 100 * 8388608.
  EXPECT_EQ(FuelSum(tanks), 838860800);
  // 1715 / 256 is 6.69921875 pounds a gallon; 100 gallons are 669.921875 pounds, at 0.4536 kg each
  // 303.8765625 kg.
  EXPECT_EQ(ConvertFuel(1715, tanks), 304); // round(303.8766)

  // Beyond double precision the sum stays exact.
  TFuelTanks big{};
  big[0] = {8388607, 2147483647};
  big[1] = {1, 1};
  // The first product, 18014396353609729, is odd and above 2^53, so no double holds it; adding in
  // doubles would end in 728, not 730.
  EXPECT_EQ(FuelSum(big), 18014396353609730LL);
  // Values no simulator gives wrap like a 64-bit register; the kilograms saturate, no UB.
  TFuelTanks huge{};
  for (auto &t : huge)
    t = {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()};
  // Each product is just under 2^62: two fit a signed 64-bit sum, a third passes its limit. The
  // negative total is still far below the 32-bit range, hence the minimum.
  EXPECT_EQ(ConvertFuel(32767, huge), std::numeric_limits<std::int32_t>::min())
      << "the wrapped sum is negative";
}

TEST(SimConversions, TouchdownAltitudeHeadingAndSpeeds) {
  // -1000 * 60 * 3.28084 / 256 is exactly -768.946875.
  EXPECT_DOUBLE_EQ(ConvertTouchdownVS(-1000), -768.946875);
  // raw * 60 overflows 32 bits: the product wraps like a 32-bit register.
  const std::int32_t wrapped = static_cast<std::int32_t>(2400000000LL - 4294967296LL);
  EXPECT_DOUBLE_EQ(ConvertTouchdownVS(40000000),
                   static_cast<double>(static_cast<long double>(wrapped) * 3.28084L / 256.0L));

  // Upper four bytes -4 (3.4 m below sea level rounds down to -4 m) -> -13 ft.
  EXPECT_EQ(ConvertAltitude(static_cast<std::int64_t>(-4) * 4294967296LL + 2576980377LL), -13);
  // Only the upper four bytes count: 1000 m is 3280.84 ft and rounds to 3281, while the ignored
  // fraction of about 0.93 m would have made it 3284.
  EXPECT_EQ(ConvertAltitude(static_cast<std::int64_t>(1000) * 4294967296LL + 4000000000LL), 3281);

  // A full turn is 2^32 read as signed, so 0xC0000000 is -2^30, a quarter turn to the left, and
  // not 270.
  EXPECT_EQ(ConvertHeading(static_cast<std::int32_t>(0xC0000000u)), -90);
  EXPECT_EQ(ConvertHeading(0x40000000), 90);
  EXPECT_EQ(ConvertHeading(std::numeric_limits<std::int32_t>::min()), -180);
  // A full turn is 65536 here: -1820 is -9.998 degrees and 182 is 0.9998, so truncation would give
  // -9 and 0.
  EXPECT_EQ(ConvertVariation(-1820), -10);
  EXPECT_EQ(ConvertVariation(182), 1);

  EXPECT_EQ(ConvertGroundSpeed(3371463), 100);
  // 90 degrees is 10001750 * 2^32, and the next line takes minus half of it.
  EXPECT_DOUBLE_EQ(ConvertLatitude(42957189152768000LL), 90.0);
  EXPECT_DOUBLE_EQ(ConvertLatitude(-21478594576384000LL), -45.0);
  // Longitude spreads 360 degrees over 2^64, so 2^62 is 90 and the lowest 64-bit value is exactly
  // -180.
  EXPECT_DOUBLE_EQ(ConvertLongitude(std::int64_t{1} << 62), 90.0);
  EXPECT_DOUBLE_EQ(ConvertLongitude(std::numeric_limits<std::int64_t>::min()), -180.0);
}

// Every encoder through its decoder: what a source means is what the reader gets back, to the
// reader's own resolution (whole knots, feet and degrees where it rounds or truncates).
TEST(SimConversions, EncodersRoundTripThroughTheirDecoders) {
  using TRoundTrip = double (*)(double);
  // A captureless lambda converts to TRoundTrip only if it returns exactly double, so the return
  // type is spelled out where the decoder may give another type.
  const TRoundTrip ias = [](double v) -> double { return ConvertIAS(EncodeIAS(v)); };
  const TRoundTrip radio = [](double v) -> double {
    return ConvertRadioAltitude(EncodeRadioAltitude(v));
  };
  // 35000 ft is 10667.9997 m. As the decoder drops the fraction, the encoder has to store 10668
  // whole metres; 10667 would come back as 34997.
  const TRoundTrip altitude = [](double v) -> double { return ConvertAltitude(EncodeAltitude(v)); };
  // Whole turns drop out and the result is signed: 765 is two turns and 45, and 270.4 is -89.6,
  // which rounds to -90.
  const TRoundTrip heading = [](double v) -> double { return ConvertHeading(EncodeHeading(v)); };
  const TRoundTrip variation = [](double v) -> double {
    return ConvertVariation(EncodeVariation(v));
  };
  const TRoundTrip groundSpeed = [](double v) -> double {
    return ConvertGroundSpeed(EncodeGroundSpeed(v));
  };
  // One raw step is 0.768946875, so -120 comes back as about -119.96 and its row needs a
  // tolerance, while -768.946875 is exactly 1000 steps.
  const TRoundTrip touchdown = [](double v) { return ConvertTouchdownVS(EncodeTouchdownVS(v)); };
  const TRoundTrip latitude = [](double v) { return ConvertLatitude(EncodeLatitude(v)); };
  const TRoundTrip longitude = [](double v) { return ConvertLongitude(EncodeLongitude(v)); };
  // 200 * 256 is 51200, past a signed 16-bit field, so it saturates at 32767 and decodes to just
  // under 128.
  const TRoundTrip simRate = [](double v) { return ConvertSimRate(EncodeSimRate(v)); };
  // Kilograms as the sources fill a tank: gallons at the weight field's density, one tank.
  const TRoundTrip fuel = [](double kg) -> double {
    // The gallons are worked out from this stored weight, not from 6.7, so the rounding of the
    // density cancels out when ConvertFuel multiplies by it again.
    const std::int16_t weight = EncodeFuelWeight(6.7);
    const long double gallons = FuelGallons(kg / kKilogramsPerPound, weight);
    TFuelTanks tanks{};
    // Rounding the capacity up keeps the level at or below full: 1000 kg is about 329.08 gallons,
    // held in a tank of 330.
    tanks[0].Capacity = static_cast<std::int32_t>(std::ceil(gallons));
    tanks[0].Level = EncodeFuelLevel(gallons, tanks[0].Capacity);
    return ConvertFuel(weight, tanks);
  };
  const struct {
    const char *Field;
    TRoundTrip RoundTrip;
    double Value, Decoded, Tolerance;
  } cases[] = {
      {"ias", ias, 140.0, 140, 0},
      {"ias", ias, 71.6, 72, 0},
      {"ias, a tie to even", ias, 56.5, 56, 0},
      {"radio altitude truncates", radio, 1297.9, 1297, 0},
      {"radio altitude", radio, 999.99, 999, 0},
      {"radio altitude below ground", radio, -3.5, -3, 0},
      {"altitude", altitude, 1450.2, 1450, 0},
      {"altitude", altitude, 35000.0, 35000, 0},
      {"altitude below sea level", altitude, -13.0, -13, 0},
      {"heading read signed", heading, 270.4, -90, 0},
      {"heading", heading, 90.0, 90, 0},
      {"heading, more than a turn", heading, 765.0, 45, 0},
      {"heading, negative", heading, -30.0, -30, 0},
      {"variation", variation, -9.7, -10, 0},
      {"variation", variation, 1.0, 1, 0},
      {"ground speed", groundSpeed, 64.4, 64, 0},
      {"ground speed", groundSpeed, 450.0, 450, 0},
      {"touchdown rate", touchdown, -768.946875, -768.946875, 0},
      {"touchdown rate", touchdown, -120.0, -120.0, 0.5},
      {"latitude", latitude, 48.35, 48.35, 1e-12},
      {"latitude, south pole", latitude, -90.0, -90.0, 0},
      {"longitude", longitude, 11.78, 11.78, 1e-12},
      {"longitude, antimeridian", longitude, -180.0, -180.0, 0},
      {"simulation rate", simRate, 4.0, 4.0, 0},
      {"simulation rate", simRate, 0.25, 0.25, 0},
      {"simulation rate past the field", simRate, 200.0, 32767 / 256.0, 0},
      {"fuel", fuel, 1000.0, 1000, 0},
      {"fuel", fuel, 28.0, 28, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.Field << " " << c.Value);
    // A tolerance of 0 demands the exact value, so Decoded holds what the reader returns after its
    // own rounding, not the value put in.
    EXPECT_NEAR(c.RoundTrip(c.Value), c.Decoded, c.Tolerance);
  }

  // The five bytes are local hour, minute and second, then Zulu hour and minute. Zulu has no
  // second of its own and takes the local one, so 7:40 becomes 7:40:05.
  const auto clock = ConvertClock(EncodeClock(9, 40, 5, 7, 40).data());
  ASSERT_TRUE(clock);
  EXPECT_EQ(clock->Local, EncodeTime(9, 40, 5));
  EXPECT_EQ(clock->Zulu, EncodeTime(7, 40, 5));
  EXPECT_FALSE(ConvertClock(EncodeClock(24, 0, 0, 22, 0).data())) << "no hour 24";
  EXPECT_FALSE(ConvertClock(EncodeClock(-1, 0, 0, 22, 0).data())) << "sent as 255";
  EXPECT_EQ(ConvertClockSet(EncodeClockSet(23, 59, 58).data()), EncodeTime(23, 59, 58));
  EXPECT_FALSE(ConvertClockSet(EncodeClockSet(12, 60, 0).data()));
}

TEST(SimReaders, FailureValuesOfADeadLink) {
  TFaultyLink link;
  ASSERT_TRUE(link.IpcOpen(0));
  // These values are the opposite of what the readers return on failure, so a reader that ignored
  // the failed IpcProcess would be caught.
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
  // The two kinds fail in opposite directions: a lost brake read counts as released, a lost engine
  // read as running.
  TBrakeAndEngines b = r.ReadBrakeAndEngines();
  EXPECT_FALSE(b.BrakeSet);
  EXPECT_TRUE(b.Engine1Firing);
  EXPECT_TRUE(b.Engine2Firing);
  EXPECT_FALSE(r.ReadOnGround());
  // Here a failure looks the same as a true zero, so callers can't tell them apart.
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
  TFaultyLink link;
  ASSERT_TRUE(link.IpcOpen(0));
  TSimReaders r(link);
  link.SetInt16(fso::ParkingBrake, 32766); // only exactly 32767 is set
  link.SetInt16(fso::Engine1, 0);
  link.SetInt16(fso::Engine2, 0);
  EXPECT_FALSE(r.ReadBrakeAndEngines().BrakeSet);
  link.SetInt16(fso::ParkingBrake, 32767);
  // Only engine 2 fails; the brake and engine 1 must still show their real values.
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
  // Each tank is a level and a capacity of four bytes each; these are the two tanks and the 304 kg
  // of the conversion test.
  EXPECT_EQ(r.ReadFuelOnBoard(), 304);
  link.SetReadFailure(fso::FuelTanks, true);
  // One failed tank read makes the whole sum 0; the second tank alone would have given 152.
  EXPECT_EQ(r.ReadFuelOnBoard(), 0);

  // An impossible clock leaves the record's clock alone.
  const std::uint8_t bad[5] = {24, 0, 0, 22, 0};
  link.SetBytes(fso::Clock, bad, 5);
  EXPECT_FALSE(r.ReadClock());
  const std::uint8_t good[5] = {23, 59, 58, 21, 59};
  // The same reader accepts the next good clock, so a refused one leaves no lasting failure.
  link.SetBytes(fso::Clock, good, 5);
  auto clock = r.ReadClock();
  ASSERT_TRUE(clock);
  EXPECT_EQ(clock->Local, EncodeTime(23, 59, 58));
  EXPECT_EQ(clock->Zulu, EncodeTime(21, 59, 58));
}
