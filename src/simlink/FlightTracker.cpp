#include "simlink/FlightTracker.h"

#include <utility>

#include "model/NumberFormat.h"

TFlightTracker::TFlightTracker(TFPCuser &link, TFlightData &record, ITrackerHost &host,
                               TTimeTextFormatter formatTime)
    : Readers(link), Record(record), Host(host), FormatTime(std::move(formatTime)) {
  if (!FormatTime) FormatTime = [](TDateTime t) { return FormatClockStd(t); };
}

bool TFlightTracker::CheckCrash() {
  if (Record.Phase == fpPreFlight) Record.Crashed = false;
  if (Readers.ReadCrashIndicator()) {
    Record.Crashed = true;
    if (Record.Phase == fpPreFlight) {
      Record.ReadyToStart = false;
      Record.NotReadyReason = nrCrashed;
    }
  }
  return Record.Crashed;
}

void TFlightTracker::ReadClock() {
  if (auto clock = Readers.ReadClock()) {
    Record.SimLocalTime = clock->Local;
    Record.SimZuluTime = clock->Zulu;
  }
}

void TFlightTracker::TrackFlight() {
  if (Readers.ReadSlew()) {
    if (!Record.ReadyToStart) Record.NotReadyReason = nrSlewMode;
    return;
  }
  if (auto ias = Readers.ReadIAS()) Record.IAS = *ias;

  if (RunPhaseMachine()) {
    if (Record.Phase == fpTaxiIn) {
      Record.LandingSpeed = Record.IAS;
      Record.TouchdownVS = Readers.ReadTouchdownVS();
    }
    RecordStagePoint();
  }
  ReadLiveValues();
}

void TFlightTracker::Seed(const TFlightData &progress) {
  Record.AssignProgress(progress);
  if (Record.Phase < fpPreFlight) Record.Phase = fpPreFlight;
  Record.Crashed = false;
}

bool TFlightTracker::RunPhaseMachine() {
  bool fired = false;
  auto moveTo = [&](TFlightPhase phase) {
    Record.Phase = phase;
    fired = true;
  };

  if (!fired && Record.Phase == fpPreFlight) {
    TBrakeAndEngines b = Readers.ReadBrakeAndEngines();
    Record.ReadyToStart = b.BrakeSet && Readers.ReadOnGround();
    Record.NotReadyReason =
        Record.ReadyToStart ? nrNone : (!b.BrakeSet ? nrBrakeNotSet : nrNotOnGround);
    const bool startRequested = Host.TakeStartRequest();
    if (Record.ReadyToStart && startRequested) moveTo(fpBoarding);
  }
  if (!fired && Record.Phase == fpBoarding) {
    TBrakeAndEngines b = Readers.ReadBrakeAndEngines();
    if (!b.BrakeSet && (b.Engine1Firing || b.Engine2Firing)) moveTo(fpTaxiOut);
  }
  if (!fired && Record.Phase == fpTaxiOut) {
    const bool onGround = Readers.ReadOnGround();
    if (!onGround && Record.IAS > 55) {
      Record.TakeoffSpeed = Record.IAS;
      moveTo(fpInitialClimb);
    }
  }
  if (!fired && Record.Phase == fpInitialClimb) {
    if (Readers.ReadRadioAltitude() > 1000) moveTo(fpEnroute);
  }
  if (!fired && Record.Phase == fpEnroute) {
    if (Readers.ReadRadioAltitude() < 1000) moveTo(fpLanding);
  }
  if (!fired && Record.Phase == fpLanding) {
    // Both Landing rules share one radio-altitude read.
    if (Readers.ReadRadioAltitude() > 1000)
      moveTo(fpEnroute);
    else if (Readers.ReadOnGround())
      moveTo(fpTaxiIn);
  }
  if (!fired && Record.Phase == fpTaxiIn) {
    TBrakeAndEngines b = Readers.ReadBrakeAndEngines();
    if (b.BrakeSet && !b.Engine1Firing && !b.Engine2Firing) moveTo(fpDeboarding);
  }
  return fired;
}

void TFlightTracker::RecordStagePoint() {
  TStagePointData *stage = nullptr;
  bool TStageMessageSwitches::*messageSwitch = nullptr;
  switch (Record.Phase) {
  case fpTaxiOut:
    stage = &Record.StageOut;
    messageSwitch = &TStageMessageSwitches::AtOut;
    break;
  case fpInitialClimb:
    stage = &Record.StageOff;
    messageSwitch = &TStageMessageSwitches::AtOff;
    break;
  case fpTaxiIn:
    stage = &Record.StageOn;
    messageSwitch = &TStageMessageSwitches::AtOn;
    break;
  case fpDeboarding:
    stage = &Record.StageIn;
    messageSwitch = &TStageMessageSwitches::AtIn;
    break;
  default:
    return;
  }
  stage->LocalTime = Record.SimLocalTime;
  stage->ZuluTime = Record.SimZuluTime;
  stage->Fuel = Readers.ReadFuelOnBoard();
  if (Host.StageMessages().*messageSwitch)
    Host.ShowSimMessage(StageMessage(Record.Phase, stage->LocalTime));
}

std::string TFlightTracker::StageMessage(TFlightPhase phase, TDateTime localTime) const {
  const char *label = "";
  switch (phase) {
  case fpTaxiOut:
    label = "Actual departure time (off block): ";
    break;
  case fpInitialClimb:
    label = "Take off time: ";
    break;
  case fpTaxiIn:
    label = "Landing time: ";
    break;
  case fpDeboarding:
    label = "Actual arrival time (on block): ";
    break;
  default:
    break;
  }
  return std::string("ORBILOG: ") + label + FormatTime(localTime);
}

void TFlightTracker::ReadLiveValues() {
  if (auto alt = Readers.ReadAltitude()) Record.Altitude = *alt;
  if (auto h = Readers.ReadHeading()) {
    Record.HeadingTrue = *h < 0 ? *h + 360 : *h;
    const std::int32_t v = Readers.ReadVariation();
    const std::int32_t mag = *h - v;
    Record.HeadingMag = mag < 0 ? mag + 360 : mag;
  }
  if (auto gs = Readers.ReadGroundSpeed()) Record.GroundSpeed = *gs;
  if (auto lat = Readers.ReadLatitude()) Record.Latitude = *lat;
  if (auto lon = Readers.ReadLongitude()) Record.Longitude = *lon;
}
