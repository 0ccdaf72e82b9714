#pragma once
// Flight phase detection: the tracking step of one polling cycle over the working flight record.
// Reads the simulator through the readers, detects crash and slew mode, evaluates readiness,
// drives the phase machine (at most one transition per cycle), records the stage points with
// their stage messages and converts the live values.
//
// Owned by TFSThread; it and the record it works on are used on the polling thread only. The
// host gives it the thread's command fields (each taken under the thread's lock) and shows texts
// in the simulator.

#include <functional>
#include <string>

#include "model/FlightData.h"
#include "simlink/FPCuser.h"
#include "simlink/SimReaders.h"

// Returns the UTF-8 text of a time of day in the pilot's long time format.
using TTimeTextFormatter = std::function<std::string(TDateTime)>;

struct TStageMessageSwitches {
  bool AtOut = false;
  bool AtOff = false;
  bool AtOn = false;
  bool AtIn = false;
};

class ITrackerHost {
public:
  // Reads and clears the one-shot start request.
  virtual bool TakeStartRequest() = 0;
  // The four stage-message switches as they are now.
  virtual TStageMessageSwitches StageMessages() = 0;
  // Shows a UTF-8 text inside the simulator.
  virtual void ShowSimMessage(const std::string &text) = 0;

protected:
  ~ITrackerHost() = default;
};

class TFlightTracker {
public:
  TFlightTracker(TFPCuser &link, TFlightData &record, ITrackerHost &host,
                 TTimeTextFormatter formatTime);

  // Crash test; true while the record is crashed (the rest of the step must not run).
  bool CheckCrash();
  // Simulator clock into SimLocalTime and SimZuluTime (unchanged when the read fails).
  void ReadClock();
  // Slew test, IAS, phase machine, stage points and messages, live values.
  void TrackFlight();
  // Continues a flight tracked before (by an earlier thread or program run): the record takes
  // progress's phase (at least Pre-flight), its four stage points, take-off and landing speed and
  // touchdown VS, and a latched crash is cleared. Nothing is read or shown in the simulator; the
  // live values come with the next step.
  void Seed(const TFlightData &progress);

  // "ORBILOG: " + label + time text of a stage point reached on entering phase.
  std::string StageMessage(TFlightPhase phase, TDateTime localTime) const;

private:
  // Runs the phase rules; true when one fired.
  bool RunPhaseMachine();
  void RecordStagePoint();
  void ReadLiveValues();

  TSimReaders Readers;
  TFlightData &Record;
  ITrackerHost &Host;
  TTimeTextFormatter FormatTime;
};
