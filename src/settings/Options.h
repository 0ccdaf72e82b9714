#pragma once
// The pilot's preferences, kept in "orbilog.ini" beside the program. Owned by the main window,
// created after a successful login; the Options dialog edits a copy. UI thread only.

#include <QString>
#include <cstdint>

enum TEndFlightMode : std::int32_t { efmFile = 0, efmDoNotFile = 1, efmAsk = 2 };

class TAppOptions {
public:
  bool CurrentPositionForGE_OnStartup = false;
  bool StageMessageOut = true;
  bool StageMessageOff = true;
  bool StageMessageOn = true;
  bool StageMessageIn = true;
  bool GERouteLogEnabled = true;
  std::int32_t AddPointInterval = 5; // seconds, 1..60
  std::int32_t SaveLogInterval = 1;  // minutes, 0..60; 0 = only when the flight ends
  std::int32_t EndFlightMode = efmFile;
  bool DisableLogBook = false;
  bool PauseAtTODDefaultEnabled = false;
  std::int32_t PauseAtTODDistance = 150;   // nautical miles
  std::int32_t DisableIfShorterThan = 150; // nautical miles
  bool PauseAtTODPlaySound = true;
  bool KeepOnTop = false; // the main window stays above other windows (the simulator's)
  QString FileName;       // full path of the settings file, not stored

  void InitDefaults();                    // every field but FileName to its default
  void Assign(const TAppOptions &source); // every field but FileName
  void Validate();   // brings out-of-range values back to their defaults or bounds
  void Load();       // reads every key (missing or non-numeric: default), then Validate
  bool Save() const; // writes every key; false when the file could not be written
};
