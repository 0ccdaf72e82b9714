#include "simlink/SimConversions.h"

#include <algorithm>
#include <cmath>
#include <limits>

long double RoundHalfEven(long double x) {
  if (!std::isfinite(x)) return x;
  long double lower = std::floor(x);
  long double diff = x - lower;
  if (diff > 0.5L) return lower + 1.0L;
  if (diff < 0.5L) return lower;
  // A tie: take the even neighbour.
  return std::fmod(lower, 2.0L) == 0.0L ? lower : lower + 1.0L;
}

std::int32_t ClampToInt32(long double x) {
  if (std::isnan(x)) return 0;
  constexpr long double lo = std::numeric_limits<std::int32_t>::min();
  constexpr long double hi = std::numeric_limits<std::int32_t>::max();
  if (x <= lo) return std::numeric_limits<std::int32_t>::min();
  if (x >= hi) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(x);
}

std::int64_t ClampToInt64(long double x) {
  constexpr long double lo = -9223372036854775807.0L - 1.0L;
  constexpr long double hi = 9223372036854775807.0L;
  if (!(x > lo)) return std::numeric_limits<std::int64_t>::min();
  if (x >= hi) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(x);
}

namespace {
std::uint64_t LoadUnsigned(const std::uint8_t *bytes, int count) {
  std::uint64_t v = 0;
  for (int i = count - 1; i >= 0; --i)
    v = (v << 8) | bytes[i];
  return v;
}

void StoreUnsigned(std::uint8_t *bytes, std::uint64_t v, int count) {
  for (int i = 0; i < count; ++i) {
    bytes[i] = static_cast<std::uint8_t>(v & 0xFF);
    v >>= 8;
  }
}
} // namespace

// Conversions between unsigned and signed types of the same width are modular in C++20.
std::int16_t LoadInt16(const std::uint8_t *bytes) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(LoadUnsigned(bytes, 2)));
}
std::int32_t LoadInt32(const std::uint8_t *bytes) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(LoadUnsigned(bytes, 4)));
}
std::int64_t LoadInt64(const std::uint8_t *bytes) {
  return static_cast<std::int64_t>(LoadUnsigned(bytes, 8));
}
void StoreInt16(std::uint8_t *bytes, std::int16_t value) {
  StoreUnsigned(bytes, static_cast<std::uint16_t>(value), 2);
}
void StoreInt32(std::uint8_t *bytes, std::int32_t value) {
  StoreUnsigned(bytes, static_cast<std::uint32_t>(value), 4);
}
void StoreInt64(std::uint8_t *bytes, std::int64_t value) {
  StoreUnsigned(bytes, static_cast<std::uint64_t>(value), 8);
}

namespace {
std::int32_t Rounded32(long double x) { return ClampToInt32(RoundHalfEven(x)); }

std::uint8_t ClockByte(int value) {
  return static_cast<std::uint8_t>(value < 0 || value > 255 ? 255 : value);
}
} // namespace

std::optional<TSimClock> ConvertClock(const std::uint8_t *b) {
  TSimClock clock;
  if (!TryEncodeTime(b[0], b[1], b[2], 0, clock.Local)) return std::nullopt;
  if (!TryEncodeTime(b[3], b[4], b[2], 0, clock.Zulu)) return std::nullopt;
  return clock;
}

TClockBytes EncodeClock(int localHour, int localMinute, int second, int utcHour, int utcMinute) {
  return {ClockByte(localHour), ClockByte(localMinute), ClockByte(second), ClockByte(utcHour),
          ClockByte(utcMinute)};
}

std::optional<TDateTime> ConvertClockSet(const std::uint8_t *b) {
  TDateTime utc = 0.0;
  if (!TryEncodeTime(b[1], b[2], b[0], 0, utc)) return std::nullopt;
  return utc;
}

TClockSetBytes EncodeClockSet(int utcHour, int utcMinute, int second) {
  return {ClockByte(second), ClockByte(utcHour), ClockByte(utcMinute)};
}

std::int32_t ConvertIAS(std::int32_t raw) {
  return ClampToInt32(RoundHalfEven(static_cast<long double>(raw) / kIasScale));
}

std::int32_t EncodeIAS(double knots) {
  return Rounded32(static_cast<long double>(knots) * kIasScale);
}

std::int32_t ConvertRadioAltitude(std::int32_t raw) {
  return ClampToInt32(std::trunc(static_cast<long double>(raw) / kMetreScale16 / kMetresPerFoot));
}

std::int32_t EncodeRadioAltitude(double feet) {
  // The reader truncates: find the raw value that truncates to the whole feet meant.
  const std::int32_t target = ClampToInt32(std::trunc(static_cast<long double>(feet)));
  std::int32_t raw = Rounded32(static_cast<long double>(feet) * kMetresPerFoot * kMetreScale16);
  // Heights beyond the 4-byte field stay at its end (no step past the largest or smallest value).
  constexpr std::int32_t rawMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t rawMin = std::numeric_limits<std::int32_t>::min();
  for (int i = 0; i < 64 && raw < rawMax && ConvertRadioAltitude(raw) < target; ++i)
    ++raw;
  for (int i = 0; i < 64 && raw > rawMin && ConvertRadioAltitude(raw) > target; ++i)
    --raw;
  return raw;
}

std::int64_t FuelSum(const TFuelTanks &tanks) {
  std::uint64_t sum = 0;
  for (const TFuelTank &t : tanks)
    sum += static_cast<std::uint64_t>(static_cast<std::int64_t>(t.Level) * t.Capacity);
  return static_cast<std::int64_t>(sum);
}

std::int32_t ConvertFuel(std::int16_t weight, const TFuelTanks &tanks) {
  long double kg = static_cast<long double>(FuelSum(tanks)) / kFuelLevelFull * weight /
                   kFuelWeightScale * kKilogramsPerPound;
  return ClampToInt32(RoundHalfEven(kg));
}

std::int32_t EncodeFuelLevel(long double gallons, long double capacity) {
  return Rounded32(gallons / capacity * kFuelLevelFull);
}

std::int16_t EncodeFuelWeight(double poundsPerGallon) {
  // At least 1: a weight of 0 would make every quantity of fuel weigh nothing.
  const std::int32_t raw = Rounded32(static_cast<long double>(poundsPerGallon) * kFuelWeightScale);
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(raw, 1, 32767));
}

long double FuelGallons(long double pounds, std::int16_t weight) {
  return pounds / (weight / kFuelWeightScale);
}

double ConvertTouchdownVS(std::int32_t raw) {
  const std::int64_t wide = static_cast<std::int64_t>(raw) * 60;
  const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(wide));
  return static_cast<double>(static_cast<long double>(product) * kFeetPerMetre / kTouchdownScale);
}

std::int32_t EncodeTouchdownVS(double feetPerMinute) {
  return Rounded32(static_cast<long double>(feetPerMinute) * kTouchdownScale / 60.0L /
                   kFeetPerMetre);
}

std::int32_t ConvertAltitude(std::int64_t raw) {
  // Arithmetic shift of the signed value keeps the upper four bytes as a signed whole number.
  const auto metres = static_cast<std::int32_t>(raw >> 32);
  return ClampToInt32(RoundHalfEven(static_cast<long double>(metres) / kMetresPerFoot));
}

std::int64_t EncodeAltitude(double feet) {
  return ClampToInt64(
      RoundHalfEven(static_cast<long double>(feet) * kMetresPerFoot * kMetreScale32));
}

std::int32_t ConvertHeading(std::int32_t raw) {
  return ClampToInt32(RoundHalfEven(static_cast<long double>(raw) * 360.0L / kHeadingTurn));
}

std::int32_t EncodeHeading(double degrees) {
  long double d = std::fmod(static_cast<long double>(degrees), 360.0L);
  if (!std::isfinite(d)) return 0; // no heading to speak of
  if (d < 0) d += 360.0L;
  const auto raw = static_cast<std::uint64_t>(RoundHalfEven(d / 360.0L * kHeadingTurn));
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(raw));
}

std::int32_t ConvertVariation(std::int16_t raw) {
  return ClampToInt32(RoundHalfEven(static_cast<long double>(raw) * 360.0L / kVariationTurn));
}

std::int16_t EncodeVariation(double degrees) {
  const std::int32_t raw = Rounded32(static_cast<long double>(degrees) * kVariationTurn / 360.0L);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(raw)));
}

std::int32_t ConvertGroundSpeed(std::int32_t raw) {
  return ClampToInt32(RoundHalfEven(static_cast<long double>(raw) * kKmhPerMetrePerSecond /
                                    kKilometresPerNauticalMile / kMetreScale16));
}

std::int32_t EncodeGroundSpeed(double knots) {
  return Rounded32(static_cast<long double>(knots) * kKilometresPerNauticalMile /
                   kKmhPerMetrePerSecond * kMetreScale16);
}

double ConvertLatitude(std::int64_t raw) {
  return static_cast<double>(static_cast<long double>(raw) * 90.0L / kLatitudeQuarterTurn);
}

std::int64_t EncodeLatitude(double degrees) {
  return ClampToInt64(
      RoundHalfEven(static_cast<long double>(degrees) * kLatitudeQuarterTurn / 90.0L));
}

double ConvertLongitude(std::int64_t raw) {
  return static_cast<double>(static_cast<long double>(raw) * 360.0L / kLongitudeTurn);
}

std::int64_t EncodeLongitude(double degrees) {
  return ClampToInt64(RoundHalfEven(static_cast<long double>(degrees) * kLongitudeTurn / 360.0L));
}

double ConvertSimRate(std::int16_t raw) { return raw / static_cast<double>(kSimRateScale); }

std::int16_t EncodeSimRate(double rate) {
  // A rate just below 128 rounds to 32768, one past the 2-byte field: hold it at the field's end.
  const std::int32_t raw = Rounded32(static_cast<long double>(rate) * kSimRateScale);
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(raw, -32768, 32767));
}
