#pragma once
// The raw encodings of the offset table, each decoder (Convert...) with its encoder (Encode...)
// beside it and the scale they share named once. The decoders turn raw offset values into the
// program's units exactly as the readers need them: extended-precision intermediates, round half
// to even, truncation where stated. The encoders produce raw values that decode to a given value,
// for every source that is no FSUIPC simulator (the recorded-flight source, the FlightGear bridge)
// and for the tests' scripted simulators. Pure functions, usable from any thread.

#include <array>
#include <cstdint>
#include <optional>

#include "model/TimeOfDay.h"
#include "simlink/FSOffsets.h"

// Round to nearest, ties to even (2.5 -> 2, 3.5 -> 4), independent of the FPU rounding mode.
long double RoundHalfEven(long double x);
// A rounded or truncated value as a 32-bit or 64-bit field: values beyond its range are clamped.
std::int32_t ClampToInt32(long double x);
std::int64_t ClampToInt64(long double x);

// Little-endian integers from and to raw offset bytes.
std::int16_t LoadInt16(const std::uint8_t *bytes);
std::int32_t LoadInt32(const std::uint8_t *bytes);
std::int64_t LoadInt64(const std::uint8_t *bytes);
void StoreInt16(std::uint8_t *bytes, std::int16_t value);
void StoreInt32(std::uint8_t *bytes, std::int32_t value);
void StoreInt64(std::uint8_t *bytes, std::int64_t value);

// ---- scales of the raw values ----
constexpr long double kIasScale = 128.0L;            // knots * 128
constexpr long double kMetreScale16 = 65536.0L;      // metres (per second) * 2^16
constexpr long double kMetreScale32 = 4294967296.0L; // metres * 2^32 (32 fraction bits)
constexpr long double kMetresPerFoot = 0.3048L;      // altitudes
constexpr long double kFeetPerMetre = 3.28084L;      // the touchdown rate's own factor
constexpr long double kTouchdownScale = 256.0L;      // m/s * 256
constexpr long double kFuelLevelFull = 8388608.0L;   // a tank's level: fraction of full * 2^23
constexpr long double kFuelWeightScale = 256.0L;     // pounds per US gallon * 256
constexpr long double kKilogramsPerPound = 0.4536L;  // fuel on board
constexpr long double kHeadingTurn = 4294967296.0L;  // 2^32 = 360 degrees
constexpr long double kVariationTurn = 65536.0L;     // 2^16 = 360 degrees
constexpr long double kKmhPerMetrePerSecond = 3.6L;  // ground speed
constexpr long double kKilometresPerNauticalMile = 1.852L;
constexpr long double kLatitudeQuarterTurn = 42957189152768000.0L; // 10001750 * 2^32 = 90 degrees
constexpr long double kLongitudeTurn = 18446744073709551616.0L;    // 2^64 = 360 degrees
constexpr std::int32_t kSimRateScale = 256;                        // simulation rate * 256
constexpr std::int16_t kParkingBrakeSet = 32767;                   // the brake's only "set" value

// ---- the clock: local hour, local minute, second, UTC hour, UTC minute, one byte each ----
struct TSimClock {
  TDateTime Local = 0.0;
  TDateTime Zulu = 0.0;
};
using TClockBytes = std::array<std::uint8_t, fso::ClockSize>;
// Nothing when a byte is out of range for a time of day (an hour above 23, ...).
std::optional<TSimClock> ConvertClock(const std::uint8_t *bytes);
// Values outside 0..255 are sent as 255 (out of range, so the reader keeps its old clock).
TClockBytes EncodeClock(int localHour, int localMinute, int second, int utcHour, int utcMinute);

// ---- setting the clock: second, UTC hour, UTC minute ----
using TClockSetBytes = std::array<std::uint8_t, fso::ClockSetSize>;
// The UTC time of day to set; nothing when a byte is out of range.
std::optional<TDateTime> ConvertClockSet(const std::uint8_t *bytes);
TClockSetBytes EncodeClockSet(int utcHour, int utcMinute, int second);

// knots * 128 -> round(raw / 128) knots.
std::int32_t ConvertIAS(std::int32_t raw);
std::int32_t EncodeIAS(double knots);

// metres * 65536 -> trunc(raw / 65536 / 0.3048) feet above ground.
std::int32_t ConvertRadioAltitude(std::int32_t raw);
// The raw value whose truncation gives the whole feet of feet.
std::int32_t EncodeRadioAltitude(double feet);

// One fuel tank: level as fraction of full * 8388608, capacity in US gallons.
struct TFuelTank {
  std::int32_t Level = 0;
  std::int32_t Capacity = 0;
};
using TFuelTanks = std::array<TFuelTank, fso::FuelTankCount>;
// The exact 64-bit sum of level * capacity over the tanks. Only values no simulator produces can
// exceed 64 bits; the sum then wraps modulo 2^64 like a 64-bit register (no undefined overflow).
std::int64_t FuelSum(const TFuelTanks &tanks);
// weight: pounds per gallon * 256 -> round(sum / 8388608 * weight / 256 * 0.4536) kilograms.
std::int32_t ConvertFuel(std::int16_t weight, const TFuelTanks &tanks);
// The level of gallons in a tank of capacity gallons.
std::int32_t EncodeFuelLevel(long double gallons, long double capacity);
// Pounds per gallon as the weight field holds it.
std::int16_t EncodeFuelWeight(double poundsPerGallon);
// The gallons that weigh pounds at the weight field's density.
long double FuelGallons(long double pounds, std::int16_t weight);

// Touchdown m/s * 256 -> (raw * 60 as a 32-bit product) * 3.28084 / 256 ft/min, not rounded. The
// product is formed in 64 bits and wrapped to 32-bit two's complement, so an overflowing raw value
// gives the same result as a 32-bit register would, without undefined behaviour.
double ConvertTouchdownVS(std::int32_t raw);
std::int32_t EncodeTouchdownVS(double feetPerMinute);

// Metres with 32 fraction bits: only the upper 4 bytes (whole metres, rounded down) are used;
// round(metres / 0.3048) feet.
std::int32_t ConvertAltitude(std::int64_t raw);
std::int64_t EncodeAltitude(double feet);

// Heading, 2^32 = 360 degrees, read signed: round(raw * 360 / 2^32), -180 .. +180.
std::int32_t ConvertHeading(std::int32_t raw);
// Any number of degrees, reduced to one turn.
std::int32_t EncodeHeading(double degrees);

// Magnetic variation, 65536 = 360 degrees: round(raw * 360 / 65536).
std::int32_t ConvertVariation(std::int16_t raw);
// Half a turn either way fits; the field wraps like a 16-bit register beyond that.
std::int16_t EncodeVariation(double degrees);

// m/s * 65536 -> round(raw * 3.6 / 1.852 / 65536) knots.
std::int32_t ConvertGroundSpeed(std::int32_t raw);
std::int32_t EncodeGroundSpeed(double knots);

// raw * 90 / (10001750 * 2^32) degrees, north positive.
double ConvertLatitude(std::int64_t raw);
std::int64_t EncodeLatitude(double degrees);

// raw * 360 / 2^64 degrees, east positive.
double ConvertLongitude(std::int64_t raw);
std::int64_t EncodeLongitude(double degrees);

// Simulation rate * 256 -> the rate (fractions kept).
double ConvertSimRate(std::int16_t raw);
// Rates beyond the 2-byte field stay at its end.
std::int16_t EncodeSimRate(double rate);
