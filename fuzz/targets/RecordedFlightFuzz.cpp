// Recorded flight file: the keyframe parser, and the source that plays a parsed flight, read
// through the offset interface as the polling thread reads it. A refused file must say where.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "simlink/FSOffsets.h"
#include "simlink/RecordedFlight.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  TRecordedFlight flight;
  TFlightParseError error;
  if (!TRecordedFlight::Parse(text, flight, error)) {
    FUZZ_CHECK(!error.Message.empty());
    FUZZ_CHECK(!error.Text().empty());
    return 0;
  }
  for (int key = 0; key < fkKeyCount; ++key) {
    for (double t : {-1.0, 0.0, flight.EndTime / 2, flight.EndTime, flight.EndTime + 1.0})
      (void)flight.ValueAt(static_cast<TFlightKey>(key), t);
  }

  // The played flight, every value the program reads, in 64 cycles spread over the whole flight
  // (a cycle plays a tenth of the speed in flight seconds).
  TRecordedFlightSource source(flight, flight.EndTime > 0 ? flight.EndTime / 6.0 : 0.0);
  if (!source.IpcOpen(0)) return 0;
  std::uint8_t buffer[8 * fso::FuelTankCount] = {};
  const std::uint32_t reads[][2] = {{fso::Crashed, 2},
                                    {fso::Clock, 5},
                                    {fso::LocalOffset, 2},
                                    {fso::MagVariation, 2},
                                    {fso::GroundSpeed, 4},
                                    {fso::IAS, 4},
                                    {fso::TouchdownVS, 4},
                                    {fso::OnGround, 2},
                                    {fso::Latitude, 8},
                                    {fso::Longitude, 8},
                                    {fso::Altitude, 8},
                                    {fso::Heading, 4},
                                    {fso::Slew, 2},
                                    {fso::Engine1, 2},
                                    {fso::Engine2, 2},
                                    {fso::FuelWeight, 2},
                                    {fso::FuelTanks, fso::FuelTanksSize},
                                    {fso::ParkingBrake, 2},
                                    {fso::SimRate, 2},
                                    {fso::RadioAltitude, 4},
                                    {fso::SimVersion, 4}};
  for (int cycle = 0; cycle < 64 && !source.Finished(); ++cycle) {
    for (const auto &read : reads)
      source.IpcRead(read[0], read[1], buffer);
    (void)source.IpcProcess();
  }
  source.IpcClose();
  return 0;
}
