#include "schedules/ScheduleUpdate.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include "schedules/Schedules.h"

QString Md5Upper(const QByteArray &data) {
  return QString::fromLatin1(
      QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex().toUpper());
}

bool HasValidStore(const TSchedules &store) {
  TSchedules stored(store.FileName());
  return stored.IsFileTagValid() && stored.LoadFromFile();
}

bool UpdateSchedules(TSchedules &store, const QString &expectedDigest, const QString &baseUrl,
                     IPilotMessages &pilot, ISchedulesDownload &download) {
  if (store.ReadFileDigest() == expectedDigest && store.IsFileTagValid()) return true;

  pilot.ShowMessage(QStringLiteral("A new update for the flight schedules is available! Click OK "
                                   "and it will be downloaded and installed automatically."));
  QByteArray body;
  if (!download.DownloadSchedulesData(baseUrl + QLatin1String(kSchedulesDocumentPath), body))
    return false;

  if (Md5Upper(body) != expectedDigest) {
    pilot.ShowMessage(QStringLiteral("Downloaded flight schedules data are invalid!"));
    return false;
  }
  // ImportCsv leaves the tables as they were when the document does not convert.
  if (!store.ImportCsv(body)) {
    // Where the document is wrong goes on a line of its own, for the pilot to tell the airline.
    pilot.ShowMessage(
        QStringLiteral("Conversion error!Downloaded flight schedules data are invalid!\r") +
        store.LastError());
    // One bad value in the published document need not keep every pilot on the ground while
    // the timetable stored here is still whole; the store file stays as it is either way, so
    // the next start tries the published timetable again.
    return HasValidStore(store) &&
           pilot.AskYesNo(
               QStringLiteral("Do you want to fly with the timetable stored on this computer?\r"
                              "It does not hold the airline's latest changes."));
  }
  body.clear();
  store.DataDigest = expectedDigest;
  const bool saved = store.SaveToFile();
  if (!saved || store.ReadFileDigest() != expectedDigest) {
    // Which file, and why, on a line of its own.
    QString reason =
        saved ? QStringLiteral("the saved file does not read back") : store.LastError();
    if (reason.startsWith(store.FileName() + QStringLiteral(": ")))
      reason.remove(0, store.FileName().size() + 2);
    pilot.ShowMessage(QStringLiteral("Error saving flight schedules data!\r") +
                      QFileInfo(store.FileName()).absoluteFilePath() + QStringLiteral(": ") +
                      reason);
    return false;
  }
  return true;
}
