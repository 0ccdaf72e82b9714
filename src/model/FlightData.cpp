#include "model/FlightData.h"

namespace {
const char *const kPhaseNames[] = {
    "Not connected (to FS)",
    "Pre-flight",
    "Boarding",
    "Taxi out",
    "Initial climb",
    "Enroute",
    "Landing",
    "Taxi in",
    "Deboarding",
};
}

const char *PhaseName(TFlightPhase phase) {
  return phase <= fpDeboarding ? kPhaseNames[phase] : "";
}

TFlightPhase NextPhase(TFlightPhase phase) {
  return phase >= fpDeboarding ? fpDeboarding : static_cast<TFlightPhase>(phase + 1);
}

void TFlightData::AssignProgress(const TFlightData &source) {
  Phase = source.Phase;
  StageOut = source.StageOut;
  StageOff = source.StageOff;
  StageOn = source.StageOn;
  StageIn = source.StageIn;
  TakeoffSpeed = source.TakeoffSpeed;
  LandingSpeed = source.LandingSpeed;
  TouchdownVS = source.TouchdownVS;
}

void TFlightData::Reset() {
  *this = TFlightData();
  Phase = fpPreFlight;
}
