#include "journal/JournalKeeper.h"

#include "model/PilotInterface.h"

namespace {

QString HourMinute(TDateTime t) {
  int h, m, s, ms;
  DecodeTime(t, h, m, s, ms);
  return QString::asprintf("%.2d:%.2d", h, m);
}

// "flight 1204 (LKPR - LOWW"; the caller closes the bracket.
QString FlightAndRoute(const TCurrentFlight &f) {
  return QStringLiteral("flight %1 (%2 - %3").arg(f.FlightID).arg(f.FromICAO, f.ToICAO);
}

} // namespace

TJournalKeeper::TJournalKeeper(QString appFolder, IPilotMessages &pilot)
    : AppFolder(std::move(appFolder)), Pilot(pilot), File(QString()) {}

void TJournalKeeper::SetPilot(const QString &pilotID) {
  PilotID = pilotID;
  File = TJournalFile(JournalFileName(AppFolder, pilotID));
}

TJournalLoad TJournalKeeper::Find(TFlightJournal &found, QString &error) const {
  TFlightJournal journal;
  const TJournalLoad load = File.Load(journal, error);
  if (load != TJournalLoad::Loaded) return load;
  if (journal.PilotID != PilotID) {
    error = QStringLiteral("it belongs to pilot %1").arg(journal.PilotID);
    return TJournalLoad::Damaged;
  }
  found = std::move(journal);
  return TJournalLoad::Loaded;
}

QString TJournalKeeper::SetAside(const QString &reason, const QDateTime &now) {
  FActive = false;
  Current = TFlightJournal();
  QString name, error;
  if (!File.SetAside(reason, now, name, error)) return QString();
  return name;
}

void TJournalKeeper::Begin(const TCurrentFlight &flight, const QDateTime &startedAt,
                           const QString &routeLogFileName, bool pauseAtTOD) {
  Current = TFlightJournal();
  Current.PilotID = PilotID;
  Current.Flight = flight;
  Current.Progress.Phase = fpBoarding;
  Current.StartedAt = startedAt;
  Current.RouteLogFileName = routeLogFileName;
  Current.PauseAtTOD = pauseAtTOD;
  FActive = true;
  FailureTold = false;
  Write();
}

void TJournalKeeper::Resume(const TFlightJournal &journal) {
  Current = journal;
  Current.Progress = JournalProgress(journal.Progress); // compared whole with each snapshot
  FActive = true;
  FailureTold = false;
  Write();
}

void TJournalKeeper::Update(const TFlightData &data,
                            const std::vector<TLoggingPoint> &routePoints) {
  if (!FActive || data.Phase < fpBoarding) return;
  const TFlightData progress = JournalProgress(data);
  if (progress == Current.Progress) return;
  Current.Progress = progress;
  Current.RoutePoints = routePoints;
  Write();
}

void TJournalKeeper::Tick(const TFlightData &data, const std::vector<TLoggingPoint> &routePoints,
                          std::int64_t lastRoutePointTime, std::int64_t lastRouteSaveTime,
                          std::int64_t lastEtaTime, bool pauseAtTOD) {
  if (!FActive) return;
  if (data.Phase >= fpBoarding) Current.Progress = JournalProgress(data);
  Current.RoutePoints = routePoints;
  Current.LastRoutePointTime = lastRoutePointTime;
  Current.LastRouteSaveTime = lastRouteSaveTime;
  Current.LastEtaTime = lastEtaTime;
  Current.PauseAtTOD = pauseAtTOD;
  Write();
}

void TJournalKeeper::PauseFired() {
  if (!FActive) return;
  Current.PauseAtTOD = false;
  Current.PauseAtTODFired = true;
  Write();
}

void TJournalKeeper::RouteSaved(const std::vector<TLoggingPoint> &routePoints,
                                std::int64_t lastRouteSaveTime) {
  if (!FActive) return;
  Current.RoutePoints = routePoints;
  Current.LastRouteSaveTime = lastRouteSaveTime;
  Write();
}

void TJournalKeeper::ReportUnfiled(const QList<QPair<QString, QString>> &request) {
  if (!FActive) return;
  Current.Report = TReportState::Unfiled;
  Current.Request = request;
  Write();
}

void TJournalKeeper::ReportAccepted(const QList<QPair<QString, QString>> &request) {
  if (!FActive) return;
  Current.Report = TReportState::Accepted;
  Current.Request = request;
  Write();
}

void TJournalKeeper::EndedWithoutReport() {
  if (!FActive) return;
  Current.Report = TReportState::WithoutReport;
  Current.Request.clear();
  Write();
}

void TJournalKeeper::StepDone(TClosingStep step) {
  if (!FActive || Current.StepDone(step)) return;
  Current.ClosingStepsDone |= step;
  Write();
}

void TJournalKeeper::Finish() {
  FActive = false;
  QString error;
  if (!File.Remove(error))
    Pilot.ShowMessage(QStringLiteral("Could not remove the flight journal \"%1\": %2\r"
                                     "Delete it by hand before the next flight.")
                          .arg(File.FileName(), error));
  Current = TFlightJournal();
}

void TJournalKeeper::Write() {
  QString error;
  if (File.Write(Current, error) || FailureTold) return;
  FailureTold = true;
  Pilot.ShowMessage(QStringLiteral("Could not write the flight journal \"%1\": %2\r"
                                   "The flight goes on, but if ORBILOG stops now it cannot be "
                                   "resumed.")
                        .arg(File.FileName(), error));
}

QString TJournalKeeper::ResumeQuestion(const TFlightJournal &journal, bool afterReconnect) {
  QString text = (afterReconnect ? QStringLiteral("The simulator link was disconnected during ")
                                 : QStringLiteral("ORBILOG was closed during ")) +
                 FlightAndRoute(journal.Flight) + QStringLiteral("), phase ") +
                 QLatin1String(PhaseName(journal.Progress.Phase));
  if (journal.Progress.Phase >= fpTaxiOut)
    text += QStringLiteral(", OUT ") + HourMinute(journal.Progress.StageOut.LocalTime);
  return text + QStringLiteral(". Resume tracking this flight?");
}

QString TJournalKeeper::UnfiledQuestion(const TFlightJournal &journal) {
  return QStringLiteral("A flight report for ") + FlightAndRoute(journal.Flight) +
         QStringLiteral(", %1 - %2) has not been filed yet. File it now?")
             .arg(HourMinute(journal.Progress.StageOut.LocalTime),
                  HourMinute(journal.Progress.StageIn.LocalTime));
}

QString TJournalKeeper::UnusableMessage(TJournalLoad load, const QString &fileName,
                                        const QString &error, const QString &setAsideName) {
  QString text =
      load == TJournalLoad::UnknownVersion
          ? QStringLiteral("The flight journal \"%1\" was written by another version "
                           "of ORBILOG (%2) and cannot be resumed.")
                .arg(fileName, error)
          : QStringLiteral("The flight journal \"%1\" cannot be read: %2.").arg(fileName, error);
  if (setAsideName.isEmpty())
    text += QStringLiteral("\rIt could not be moved aside; ORBILOG goes on without it.");
  else
    text += QStringLiteral("\rIt has been kept as \"%1\"; ORBILOG goes on without it.")
                .arg(setAsideName);
  return text;
}
