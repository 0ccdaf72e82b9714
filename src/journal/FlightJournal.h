#pragma once
// The flight journal record: everything needed to resume a tracked flight or to file its report
// after ORBILOG stopped (the pilot, the selected flight, the phase with its stage points and
// speeds, the start time stamps, the route log and its points, "Pause at TOD", and what became
// of the report), and its versioned texts (docs/journal-format.md). A plain value: the
// workflow's journal keeper (JournalKeeper.h) owns the one of the running flight; TJournalFile
// (JournalFile.h) puts it on disk. UI thread only.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "earth/FlightLogging.h"
#include "model/ACARSUtils.h"
#include "model/FlightData.h"

// The version this program writes. It also reads version 1, which kept the route points in the
// JSON text.
inline constexpr int kJournalVersion = 2;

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

// A journal on disk is two texts: the JSON record, and the route points, one
// "latitude longitude altitude" line each, in a file of their own, so that a write adds the new
// points instead of rewriting the whole route of a long flight every time.
class TJournalText {
public:
  QByteArray Json;
  QByteArray Points;
};

// The journal as indented UTF-8 JSON. Times of day are "hh:mm:ss.zzz" (a timetable time code
// stays a number), computer time stamps ISO 8601 with their UTC offset; every value reads back
// exactly. pointCount: how many of the route points text's first lines belong to this record.
QByteArray JournalToJson(const TFlightJournal &journal, std::size_t pointCount);
// The lines of points[from] to the last point, each number written so that it reads back exactly.
QByteArray RoutePointsText(const std::vector<TLoggingPoint> &points, std::size_t from = 0);
// Both texts of a journal with all its route points.
TJournalText JournalToText(const TFlightJournal &journal);

enum class TJournalParse {
  Ok,
  Damaged,        // not JSON, not a journal, or a value missing or out of range
  UnknownVersion, // a journal of a version this program does not know (a newer ORBILOG)
};
// Reads a journal written by JournalToText (or by a version 1 ORBILOG, whose JSON text holds the
// points and whose points text is empty); error names what is wrong otherwise. Lines of the
// points text beyond the record's count are not read (a write that stopped half-way).
TJournalParse JournalFromText(const TJournalText &text, TFlightJournal &journal, QString &error);
