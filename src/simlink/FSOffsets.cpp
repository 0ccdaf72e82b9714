#include "simlink/FSOffsets.h"

#include <array>

namespace {
struct TReaderInfo {
  TSimReader Reader;
  std::string_view Name;
  std::uint32_t Offset;
};

constexpr std::array<TReaderInfo, 21> kReaders = {{
    {srCrash, "crash", fso::Crashed},
    {srClock, "clock", fso::Clock},
    {srSlew, "slew", fso::Slew},
    {srIAS, "ias", fso::IAS},
    {srBrake, "brake", fso::ParkingBrake},
    {srEngine1, "engine1", fso::Engine1},
    {srEngine2, "engine2", fso::Engine2},
    {srOnGround, "onground", fso::OnGround},
    {srRadioAltitude, "radioalt", fso::RadioAltitude},
    {srFuelWeight, "fuelweight", fso::FuelWeight},
    {srFuelTanks, "fueltanks", fso::FuelTanks},
    {srTouchdownVS, "tdvs", fso::TouchdownVS},
    {srAltitude, "altitude", fso::Altitude},
    {srHeading, "heading", fso::Heading},
    {srVariation, "variation", fso::MagVariation},
    {srGroundSpeed, "groundspeed", fso::GroundSpeed},
    {srLatitude, "latitude", fso::Latitude},
    {srLongitude, "longitude", fso::Longitude},
    {srSimRate, "simrate", fso::SimRate},
    {srLocalOffset, "localoffset", fso::LocalOffset},
    {srAll, "all", 0},
}};
} // namespace

std::string_view SimReaderName(TSimReader reader) {
  for (const TReaderInfo &r : kReaders)
    if (r.Reader == reader) return r.Name;
  return {};
}

bool SimReaderFromName(std::string_view name, TSimReader &reader) {
  for (const TReaderInfo &r : kReaders)
    if (r.Name == name) {
      reader = r.Reader;
      return true;
    }
  return false;
}

std::uint32_t SimReaderOffset(TSimReader reader) {
  for (const TReaderInfo &r : kReaders)
    if (r.Reader == reader) return r.Offset;
  return 0;
}
