#include "model/FlightData.h"

namespace {
const char *const kPhaseNames[] = {
    "Not connected (to FS)", "Pre-flight", "Boarding", "Taxi out", "Initial climb",
    "Enroute", "Landing", "Taxi in", "Deboarding",
};
}

const char *PhaseName(TFlightPhase phase) {
  return phase <= fpDeboarding ? kPhaseNames[phase] : "";
}

TFlightPhase NextPhase(TFlightPhase phase) {
  return phase >= fpDeboarding ? fpDeboarding : static_cast<TFlightPhase>(phase + 1);
}

void TStagePointData::Assign(const TStagePointData &source) {
  LocalTime = source.LocalTime;
  ZuluTime = source.ZuluTime;
  Fuel = source.Fuel;
}

void TStagePointData::Clear() {
  LocalTime = 0.0;
  ZuluTime = 0.0;
  Fuel = 0;
}

void TFlightData::Assign(const TFlightData &source) {
  AssignProgress(source);
  ReadyToStart = source.ReadyToStart;
  NotReadyReason = source.NotReadyReason;
  SimLocalTime = source.SimLocalTime;
  SimZuluTime = source.SimZuluTime;
  IAS = source.IAS;
  Altitude = source.Altitude;
  HeadingMag = source.HeadingMag;
  HeadingTrue = source.HeadingTrue;
  GroundSpeed = source.GroundSpeed;
  Latitude = source.Latitude;
  Longitude = source.Longitude;
  Crashed = source.Crashed;
}

void TFlightData::AssignProgress(const TFlightData &source) {
  Phase = source.Phase;
  StageOut.Assign(source.StageOut);
  StageOff.Assign(source.StageOff);
  StageOn.Assign(source.StageOn);
  StageIn.Assign(source.StageIn);
  TakeoffSpeed = source.TakeoffSpeed;
  LandingSpeed = source.LandingSpeed;
  TouchdownVS = source.TouchdownVS;
}

void TFlightData::Reset() {
  *this = TFlightData();
  Phase = fpPreFlight;
}
