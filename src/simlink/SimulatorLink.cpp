#include "simlink/SimulatorLink.h"

#include <cmath>

#include "simlink/FsuipcLink.h"
#include "simlink/RecordedFlight.h"

std::unique_ptr<TFPCuser> CreateSimulatorLink(const std::string &source,
                                              const std::string &recordedFlightPath, double speed,
                                              std::string &error) {
  error.clear();
  if (source == "fsuipc") return CreateFsuipcLink(error);
  if (source == "recorded") {
    if (!std::isfinite(speed) || speed < 0.0) {
      error = "The replay speed of a recorded flight must be 0 (as fast as possible) or more.";
      return nullptr;
    }
    TRecordedFlight flight;
    TFlightParseError parseError;
    if (!TRecordedFlight::Load(recordedFlightPath, flight, parseError)) {
      error = "The recorded flight " + recordedFlightPath + " cannot be used: " + parseError.Text();
      return nullptr;
    }
    return std::make_unique<TRecordedFlightSource>(std::move(flight), speed);
  }
  error = "Unknown simulator source \"" + source + "\" (expected \"fsuipc\" or \"recorded\").";
  return nullptr;
}
