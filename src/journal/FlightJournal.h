#pragma once
// The flight journal record: everything needed to resume a tracked flight or to file its report
// after ORBILOG stopped (the pilot, the selected flight, the phase with its stage points and
// speeds, the start time stamps, the route log and its points, "Pause at TOD", and what became
// of the report), and its versioned JSON text (docs/journal-format.md). A plain value: the
// workflow's journal keeper (JournalKeeper.h) owns the one of the running flight; TJournalFile
// (JournalFile.h) puts it on disk. UI thread only.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>
#include <vector>

#include "earth/FlightLogging.h"
#include "model/ACARSUtils.h"
#include "model/FlightData.h"

// The version this program writes and the only one it reads.
inline constexpr int kJournalVersion = 1;

// What became of the flight's report.
enum class TReportState {
  Open,          // the flight has not been ended yet
  Unfiled,       // the site could not be reached or rejected the report: Request holds it
  Accepted,      // the site accepted the report: it is never sent again; the closing steps follow
  WithoutReport, // the pilot ended the flight without a report; the closing steps follow
};

// The closing steps of an ended flight, each recorded once done.
enum TClosingStep : unsigned {
  csWithdrawn = 1,           // the live entry was withdrawn ("delete")
  csTold = 2,                // the pilot was told that the flight is closed
  csLogged = 4,              // the logbook entry was written (or the logbook is switched off)
  csLastDestinationSaved = 8 // the arrival airport was saved as the last destination
};
inline constexpr unsigned kAllClosingSteps =
    csWithdrawn | csTold | csLogged | csLastDestinationSaved;

class TFlightJournal {
public:
  QString PilotID; // TCurrentUser::PilotID of the pilot who flies
  TCurrentFlight Flight;
  // Phase, the four stage points, TakeoffSpeed, LandingSpeed and TouchdownVS; the live values
  // are not kept (the simulator gives them again).
  TFlightData Progress;
  QDateTime StartedAt; // the computer's local date and time when the flight was started
  QString RouteLogFileName;
  std::vector<TLoggingPoint> RoutePoints;
  std::int64_t LastRoutePointTime = 0; // ms since the epoch; 0 = never
  std::int64_t LastRouteSaveTime = 0;
  std::int64_t LastEtaTime = 0;
  bool PauseAtTOD = false;      // the box is ticked
  bool PauseAtTODFired = false; // the pause at top of descent has happened
  TReportState Report = TReportState::Open;
  QList<QPair<QString, QString>> Request; // Unfiled, Accepted: the flight report's form pairs
  unsigned ClosingStepsDone = 0;          // TClosingStep bits

  bool StepDone(TClosingStep step) const { return (ClosingStepsDone & step) != 0; }
};

// Keeps only what the journal holds of a flight's live data (see Progress).
TFlightData JournalProgress(const TFlightData &data);

// The journal as indented UTF-8 JSON. Times of day are "hh:mm:ss.zzz" (a timetable time code
// stays a number), computer time stamps ISO 8601 with their UTC offset; every value reads back
// exactly.
QByteArray JournalToJson(const TFlightJournal &journal);

enum class TJournalParse {
  Ok,
  Damaged,        // not JSON, not a journal, or a value missing or out of range
  UnknownVersion, // a journal of a version this program does not know (a newer ORBILOG)
};
// Reads a journal written by JournalToJson; error names what is wrong otherwise.
TJournalParse JournalFromJson(const QByteArray &json, TFlightJournal &journal, QString &error);
