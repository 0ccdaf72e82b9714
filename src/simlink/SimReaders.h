#pragma once
// The readers of one polling cycle: each performs its own read(s), each read processed at once by
// its own IpcProcess, and returns the converted value or the failure value of the offset table
// (std::nullopt where a failed read must leave the record's field unchanged).
// Owned by the flight tracker; used on the polling thread only.

#include <cstdint>
#include <optional>

#include "model/TimeOfDay.h"
#include "simlink/FPCuser.h"
#include "simlink/SimConversions.h"

struct TBrakeAndEngines {
  bool BrakeSet = false;
  bool Engine1Firing = false;
  bool Engine2Firing = false;
};

class TSimReaders {
public:
  explicit TSimReaders(TFPCuser &link) : Link(link) {}

  bool ReadCrashIndicator();                     // failed read: not crashed
  std::optional<TSimClock> ReadClock();          // failed read or a byte out of range: nullopt
  bool ReadSlew();                               // failed read: not slewing
  std::optional<std::int32_t> ReadIAS();         // knots
  TBrakeAndEngines ReadBrakeAndEngines();        // failed brake: not set; failed engine: firing
  bool ReadOnGround();                           // failed read: not on ground
  std::int32_t ReadRadioAltitude();              // feet; failed read: 0
  std::int32_t ReadFuelOnBoard();                // kilograms; either read failing: 0
  double ReadTouchdownVS();                      // ft/min; failed read: 0
  std::optional<std::int32_t> ReadAltitude();    // feet
  std::optional<std::int32_t> ReadHeading();     // h, -180 .. +180
  std::int32_t ReadVariation();                  // degrees; failed read: 0
  std::optional<std::int32_t> ReadGroundSpeed(); // knots
  std::optional<double> ReadLatitude();
  std::optional<double> ReadLongitude();

private:
  // One read of size bytes processed at once; true when the bytes arrived.
  bool Read(std::uint32_t offset, std::uint32_t size, void *destination);
  std::optional<std::int16_t> Read16(std::uint32_t offset);
  std::optional<std::int32_t> Read32(std::uint32_t offset);
  std::optional<std::int64_t> Read64(std::uint32_t offset);

  TFPCuser &Link;
};
