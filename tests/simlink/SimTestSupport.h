#pragma once
// A scripted simulator for the simulator-link tests: raw offset values in an in-memory link whose
// faults the test steers, and
// a never-started TFSThread stepped cycle by cycle on the test's thread.

#include <cstdint>
#include <memory>
#include <string>

#include "FaultyLink.h"
#include "model/FlightData.h"
#include "simlink/FSConnector.h"
#include "simlink/FSOffsets.h"
#include "simlink/SimConversions.h"

class TScriptedSim {
public:
  explicit TScriptedSim(TTimeTextFormatter formatter = {}) {
    auto link = std::make_unique<TFaultyLink>();
    Link = link.get();
    Thread = TFSThread::Create(std::move(link), std::move(formatter));
    Parked();
  }

  // Cold and dark at a gate: on ground, brake set, engines off, 12:00:00 local, 11:00:00 UTC.
  void Parked() {
    Ground(true);
    Brake(true);
    Engines(false, false);
    Clock(12, 0, 0, 11, 0);
    Link->SetInt16(fso::FuelWeight, 1715);
    Link->SetInt32(fso::FuelTanks, EncodeFuelLevel(50, 100)); // half of 100 gallons
    Link->SetInt32(fso::FuelTanks + 4, 100);
  }

  void Ground(bool on) { Link->SetInt16(fso::OnGround, on ? 1 : 0); }
  void Brake(bool set) { Link->SetInt16(fso::ParkingBrake, set ? kParkingBrakeSet : 0); }
  void Engines(bool e1, bool e2) {
    Link->SetInt16(fso::Engine1, e1 ? 1 : 0);
    Link->SetInt16(fso::Engine2, e2 ? 1 : 0);
  }
  void IAS(std::int32_t knots) { Link->SetInt32(fso::IAS, EncodeIAS(knots)); }
  void Radio(std::int32_t feet) { Link->SetInt32(fso::RadioAltitude, EncodeRadioAltitude(feet)); }
  void Crash(bool on) { Link->SetInt16(fso::Crashed, on ? 1 : 0); }
  void Slew(bool on) { Link->SetInt16(fso::Slew, on ? 1 : 0); }
  void Clock(int lh, int lm, int s, int uh, int um) {
    Link->SetBytes(fso::Clock, EncodeClock(lh, lm, s, uh, um).data(), fso::ClockSize);
  }
  void Latitude(double degrees) { Link->SetInt64(fso::Latitude, EncodeLatitude(degrees)); }

  bool Connect() { return Thread->Connect(); }
  // One poll cycle; returns the published snapshot.
  const TFlightData &Cycle() {
    Thread->RunCycle();
    Thread->GetFlightData(Data);
    return Data;
  }

  // Connects and flies the usual way into a phase, one transition per cycle.
  void DriveTo(TFlightPhase phase) {
    Connect();
    Cycle();
    if (phase == fpPreFlight) return;
    Thread->RequestStartFlight();
    Cycle();
    if (phase == fpBoarding) return;
    Brake(false);
    Engines(true, true);
    Cycle();
    if (phase == fpTaxiOut) return;
    Ground(false);
    IAS(140);
    Radio(50);
    Cycle();
    if (phase == fpInitialClimb) return;
    Radio(3000);
    Cycle();
    if (phase == fpEnroute) return;
    Radio(500);
    Cycle();
    if (phase == fpLanding) return;
    Radio(0);
    Ground(true);
    IAS(120);
    Cycle();
    if (phase == fpTaxiIn) return;
    IAS(0);
    Brake(true);
    Engines(false, false);
    Cycle();
  }

  TFaultyLink *Link = nullptr;
  std::shared_ptr<TFSThread> Thread;
  TFlightData Data;
};
