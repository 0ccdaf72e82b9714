#pragma once
// The simulator offsets the program reads and writes, and the names of the readers of one
// polling cycle (used to inject read failures into recorded and scripted sources).

#include <cstdint>
#include <string_view>

namespace fso {
constexpr std::uint32_t Clock = 0x0238;         // 5 bytes R: local h, local m, s, UTC h, UTC m
constexpr std::uint32_t ClockSet = 0x023A;      // 3 bytes W: s, UTC h, UTC m
constexpr std::uint32_t LocalOffset = 0x0246;   // 2 bytes R: minutes, local + offset = UTC
constexpr std::uint32_t Pause = 0x0262;         // 2 bytes W: 1 pauses the simulator
constexpr std::uint32_t MagVariation = 0x02A0;  // 2 bytes R: signed, 65536 = 360 degrees
constexpr std::uint32_t GroundSpeed = 0x02B4;   // 4 bytes R: m/s * 65536
constexpr std::uint32_t IAS = 0x02BC;           // 4 bytes R: knots * 128
constexpr std::uint32_t TouchdownVS = 0x030C;   // 4 bytes R: m/s * 256
constexpr std::uint32_t OnGround = 0x0366;      // 2 bytes R: non-zero = on ground
constexpr std::uint32_t Latitude = 0x0560;      // 8 bytes R: 10001750 * 2^32 = 90 degrees
constexpr std::uint32_t Longitude = 0x0568;     // 8 bytes R: 2^64 = 360 degrees
constexpr std::uint32_t Altitude = 0x0570;      // 8 bytes R: metres, 32 fraction bits
constexpr std::uint32_t Heading = 0x0580;       // 4 bytes R: 2^32 = 360 degrees
constexpr std::uint32_t Slew = 0x05DC;          // 2 bytes R: non-zero = slew mode
constexpr std::uint32_t Crashed = 0x0840;       // 2 bytes R: non-zero = crashed
constexpr std::uint32_t Engine1 = 0x0894;       // 2 bytes R: non-zero = combustion
constexpr std::uint32_t Engine2 = 0x092C;       // 2 bytes R: non-zero = combustion
constexpr std::uint32_t FuelWeight = 0x0AF4;    // 2 bytes R: pounds per US gallon * 256
constexpr std::uint32_t FuelTanks = 0x0B74;     // 56 bytes R: 7 x (level * 8388608, capacity gal)
constexpr std::uint32_t ParkingBrake = 0x0BC8;  // 2 bytes R: 32767 = set
constexpr std::uint32_t SimRate = 0x0C1A;       // 2 bytes R/W: rate * 256
constexpr std::uint32_t RadioAltitude = 0x31E4; // 4 bytes R: metres * 65536
constexpr std::uint32_t MessageTime = 0x32FA;   // 2 bytes W: seconds on screen
constexpr std::uint32_t ModuleVersion = 0x3304; // 4 bytes R
constexpr std::uint32_t SimVersion = 0x3308;    // 4 bytes R: 0xFADE in the upper half
constexpr std::uint32_t ClientVersion = 0x330A; // 2 bytes W
constexpr std::uint32_t MessageText = 0x3380;   // text + NUL W, at most 127 characters

constexpr std::uint32_t ClockSize = 5;
constexpr std::uint32_t ClockSetSize = 3;
constexpr std::uint32_t FuelTankCount = 7;
constexpr std::uint32_t FuelTanksSize = FuelTankCount * 8;
} // namespace fso

// One reader of a polling cycle, each with its own offset (srAll: every read and write).
enum TSimReader : std::uint8_t {
  srCrash,
  srClock,
  srSlew,
  srIAS,
  srBrake,
  srEngine1,
  srEngine2,
  srOnGround,
  srRadioAltitude,
  srFuelWeight,
  srFuelTanks,
  srTouchdownVS,
  srAltitude,
  srHeading,
  srVariation,
  srGroundSpeed,
  srLatitude,
  srLongitude,
  srSimRate,
  srLocalOffset,
  srAll,
};

// Name of a reader in flight files ("crash", "clock", ..., "all").
std::string_view SimReaderName(TSimReader reader);
// The reader of a name; false for an unknown name.
bool SimReaderFromName(std::string_view name, TSimReader &reader);
// The offset a reader reads (0 for srAll).
std::uint32_t SimReaderOffset(TSimReader reader);
