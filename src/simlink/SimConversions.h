#pragma once
// Conversions from the simulator's raw offset values to the program's units, exactly as the
// readers need them: extended-precision intermediates, round half to even, truncation where
// stated. Pure functions, usable from any thread; the recorded-flight source uses the inverse
// encoders to produce raw values that decode to what a flight file says.

#include <array>
#include <cstdint>

#include "simlink/FSOffsets.h"

// Round to nearest, ties to even (2.5 -> 2, 3.5 -> 4), independent of the FPU rounding mode.
long double RoundHalfEven(long double x);
// A rounded or truncated value as a 32-bit field: values beyond its range are clamped.
std::int32_t ClampToInt32(long double x);

// Little-endian integers from raw offset bytes.
std::int16_t LoadInt16(const std::uint8_t *bytes);
std::int32_t LoadInt32(const std::uint8_t *bytes);
std::int64_t LoadInt64(const std::uint8_t *bytes);
void StoreInt16(std::uint8_t *bytes, std::int16_t value);
void StoreInt32(std::uint8_t *bytes, std::int32_t value);
void StoreInt64(std::uint8_t *bytes, std::int64_t value);

// knots * 128 -> round(raw / 128) knots.
std::int32_t ConvertIAS(std::int32_t raw);
// metres * 65536 -> trunc(raw / 65536 / 0.3048) feet above ground.
std::int32_t ConvertRadioAltitude(std::int32_t raw);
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
// Touchdown m/s * 256 -> (raw * 60 as a 32-bit product) * 3.28084 / 256 ft/min, not rounded. The
// product is formed in 64 bits and wrapped to 32-bit two's complement, so an overflowing raw value
// gives the same result as a 32-bit register would, without undefined behaviour.
double ConvertTouchdownVS(std::int32_t raw);
// Metres with 32 fraction bits: only the upper 4 bytes (whole metres, rounded down) are used;
// round(metres / 0.3048) feet.
std::int32_t ConvertAltitude(std::int64_t raw);
// Heading, 2^32 = 360 degrees, read signed: round(raw * 360 / 2^32), -180 .. +180.
std::int32_t ConvertHeading(std::int32_t raw);
// Magnetic variation, 65536 = 360 degrees: round(raw * 360 / 65536).
std::int32_t ConvertVariation(std::int16_t raw);
// m/s * 65536 -> round(raw * 3.6 / 1.852 / 65536) knots.
std::int32_t ConvertGroundSpeed(std::int32_t raw);
// raw * 90 / (10001750 * 2^32) degrees, north positive.
double ConvertLatitude(std::int64_t raw);
// raw * 360 / 2^64 degrees, east positive.
double ConvertLongitude(std::int64_t raw);

// The inverse encoders: program values to raw offset values that the conversions above turn back
// into them (a source that is no FSUIPC simulator fills its offset image with these). Values
// beyond a field's range stay at its end.
std::int64_t ClampToInt64(long double x);
std::int32_t EncodeIAS(double knots);
// The raw value whose truncation gives the whole feet of feet.
std::int32_t EncodeRadioAltitude(double feet);
std::int64_t EncodeAltitude(double feet);
// Any number of degrees, reduced to one turn.
std::int32_t EncodeHeading(double degrees);
std::int16_t EncodeVariation(double degrees);
std::int32_t EncodeGroundSpeed(double knots);
std::int32_t EncodeTouchdownVS(double feetPerMinute);
std::int64_t EncodeLatitude(double degrees);
std::int64_t EncodeLongitude(double degrees);
