#include "simlink/SimReaders.h"

#include "simlink/FSOffsets.h"
#include "simlink/SimConversions.h"

bool TSimReaders::Read(std::uint32_t offset, std::uint32_t size, void *destination) {
  return Link.IpcRead(offset, size, destination) && Link.IpcProcess();
}

std::optional<std::int16_t> TSimReaders::Read16(std::uint32_t offset) {
  std::uint8_t b[2] = {};
  if (!Read(offset, sizeof b, b)) return std::nullopt;
  return LoadInt16(b);
}

std::optional<std::int32_t> TSimReaders::Read32(std::uint32_t offset) {
  std::uint8_t b[4] = {};
  if (!Read(offset, sizeof b, b)) return std::nullopt;
  return LoadInt32(b);
}

std::optional<std::int64_t> TSimReaders::Read64(std::uint32_t offset) {
  std::uint8_t b[8] = {};
  if (!Read(offset, sizeof b, b)) return std::nullopt;
  return LoadInt64(b);
}

bool TSimReaders::ReadCrashIndicator() {
  auto v = Read16(fso::Crashed);
  return v && *v != 0;
}

std::optional<TSimClock> TSimReaders::ReadClock() {
  TClockBytes b = {};
  if (!Read(fso::Clock, fso::ClockSize, b.data())) return std::nullopt;
  // An hour above 23 or a minute or second above 59 cannot be a time of day: keep the old clock.
  return ConvertClock(b.data());
}

bool TSimReaders::ReadSlew() {
  auto v = Read16(fso::Slew);
  return v && *v != 0;
}

std::optional<std::int32_t> TSimReaders::ReadIAS() {
  auto v = Read32(fso::IAS);
  if (!v) return std::nullopt;
  return ConvertIAS(*v);
}

TBrakeAndEngines TSimReaders::ReadBrakeAndEngines() {
  TBrakeAndEngines r;
  auto brake = Read16(fso::ParkingBrake);
  r.BrakeSet = brake && *brake == kParkingBrakeSet;
  auto e1 = Read16(fso::Engine1);
  r.Engine1Firing = !e1 || *e1 != 0;
  auto e2 = Read16(fso::Engine2);
  r.Engine2Firing = !e2 || *e2 != 0;
  return r;
}

bool TSimReaders::ReadOnGround() {
  auto v = Read16(fso::OnGround);
  return v && *v != 0;
}

std::int32_t TSimReaders::ReadRadioAltitude() {
  auto v = Read32(fso::RadioAltitude);
  return v ? ConvertRadioAltitude(*v) : 0;
}

std::int32_t TSimReaders::ReadFuelOnBoard() {
  auto weight = Read16(fso::FuelWeight);
  if (!weight) return 0;
  std::uint8_t b[fso::FuelTanksSize] = {};
  if (!Read(fso::FuelTanks, sizeof b, b)) return 0;
  TFuelTanks tanks;
  for (std::size_t i = 0; i < tanks.size(); ++i) {
    tanks[i].Level = LoadInt32(b + 8 * i);
    tanks[i].Capacity = LoadInt32(b + 8 * i + 4);
  }
  return ConvertFuel(*weight, tanks);
}

double TSimReaders::ReadTouchdownVS() {
  auto v = Read32(fso::TouchdownVS);
  return v ? ConvertTouchdownVS(*v) : 0.0;
}

std::optional<std::int32_t> TSimReaders::ReadAltitude() {
  auto v = Read64(fso::Altitude);
  if (!v) return std::nullopt;
  return ConvertAltitude(*v);
}

std::optional<std::int32_t> TSimReaders::ReadHeading() {
  auto v = Read32(fso::Heading);
  if (!v) return std::nullopt;
  return ConvertHeading(*v);
}

std::int32_t TSimReaders::ReadVariation() {
  auto v = Read16(fso::MagVariation);
  return v ? ConvertVariation(*v) : 0;
}

std::optional<std::int32_t> TSimReaders::ReadGroundSpeed() {
  auto v = Read32(fso::GroundSpeed);
  if (!v) return std::nullopt;
  return ConvertGroundSpeed(*v);
}

std::optional<double> TSimReaders::ReadLatitude() {
  auto v = Read64(fso::Latitude);
  if (!v) return std::nullopt;
  return ConvertLatitude(*v);
}

std::optional<double> TSimReaders::ReadLongitude() {
  auto v = Read64(fso::Longitude);
  if (!v) return std::nullopt;
  return ConvertLongitude(*v);
}
