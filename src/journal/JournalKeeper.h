#pragma once
// TJournalKeeper: the journal of the pilot's running flight, kept up to date for the workflow.
// The workflow calls it at each step of a flight (start, stage points, position-report ticks,
// the report's outcome, each closing step, the end) and it rewrites the pilot's journal file
// whole each time; at start-up and after a reconnect it finds what a stopped ORBILOG left
// behind, and it gives the texts of the questions about it. A write that fails is told to the
// pilot once per flight; the flight itself goes on.
// Owned by the workflow for the whole run; UI thread only.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <vector>

#include "journal/FlightJournal.h"
#include "journal/JournalFile.h"

class IPilotMessages;

class TJournalKeeper {
public:
  // appFolder ends with a path delimiter; pilot tells failed writes. Both must outlive this.
  TJournalKeeper(QString appFolder, IPilotMessages &pilot);

  // The pilot who logged in; chooses the journal file. Called once, after the login.
  void SetPilot(const QString &pilotID);
  const QString &FileName() const { return File.FileName(); }

  // What is left of this pilot's last flight: Loaded with found filled, Missing, or Damaged /
  // UnknownVersion with the reason in error. A journal whose pilot is not this pilot counts as
  // damaged: it cannot be resumed, and it must not be overwritten by this pilot's flights.
  TJournalLoad Find(TFlightJournal &found, QString &error) const;
  // Renames the journal aside (kept for the pilot) and keeps no flight any more; reason goes
  // into the new name ("declined", "damaged"). Returns the new full name, or empty when the
  // rename failed.
  QString SetAside(const QString &reason, const QDateTime &now);

  // A flight was started: a fresh journal with phase Boarding.
  void Begin(const TCurrentFlight &flight, const QDateTime &startedAt,
             const QString &routeLogFileName, bool pauseAtTOD);
  // The found journal's flight goes on: it becomes the running journal (rewritten at once).
  void Resume(const TFlightJournal &journal);
  // Whether a flight's journal is being kept.
  bool Active() const { return FActive; }
  const TFlightJournal &Journal() const { return Current; }

  // The live data of a refresh tick: written, with the route points so far, only when the
  // phase, a stage point or a speed changed. Snapshots before Boarding (a polling thread that
  // has just started or not yet taken the seed) are ignored, so they never replace a flight's
  // stage points.
  void Update(const TFlightData &data, const std::vector<TLoggingPoint> &routePoints);
  // A position-report tick: everything, written always.
  void Tick(const TFlightData &data, const std::vector<TLoggingPoint> &routePoints,
            std::int64_t lastRoutePointTime, std::int64_t lastRouteSaveTime,
            std::int64_t lastEtaTime, bool pauseAtTOD);
  // The pause at top of descent happened: the box is unticked and the pause will not repeat.
  void PauseFired();
  // The route log's points and save time (the end of the flight saves it once more).
  void RouteSaved(const std::vector<TLoggingPoint> &routePoints, std::int64_t lastRouteSaveTime);

  // The report could not be filed: the request is kept for the next start.
  void ReportUnfiled(const QList<QPair<QString, QString>> &request);
  // The site accepted the report. Written before anything else happens, so it is never sent
  // again, across restarts too.
  void ReportAccepted(const QList<QPair<QString, QString>> &request);
  // The flight is ended without a report.
  void EndedWithoutReport();
  void StepDone(TClosingStep step);
  // The flight is closed or discarded (crash, declined): the journal file is removed.
  void Finish();

  // "ORBILOG was closed during flight 1204 (LKPR - LOWW), phase Enroute, OUT 10:00. Resume
  // tracking this flight?" (OUT only once reached); afterReconnect names the simulator link
  // instead of the program.
  static QString ResumeQuestion(const TFlightJournal &journal, bool afterReconnect);
  // "A flight report for flight 1204 (LKPR - LOWW, 10:00 - 10:58) has not been filed yet. File
  // it now?"
  static QString UnfiledQuestion(const TFlightJournal &journal);
  // The message for a journal that cannot be used, naming the file, the reason and where it
  // was set aside (empty setAsideName: it could not be moved).
  static QString UnusableMessage(TJournalLoad load, const QString &fileName, const QString &error,
                                 const QString &setAsideName);

private:
  void Write();

  QString AppFolder;
  IPilotMessages &Pilot;
  QString PilotID;
  TJournalFile File;
  TFlightJournal Current;
  bool FActive = false;
  bool FailureTold = false; // a failed write has been told during this flight
};
