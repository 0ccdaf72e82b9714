#include "journal/JournalFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "model/WholeFile.h"

QString JournalFileName(const QString &appFolder, const QString &pilotID) {
  QString name = QStringLiteral("flight_journal_");
  for (const QChar c : pilotID) {
    const char16_t u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
      name += c;
    else
      name += QString::asprintf("_%04X", static_cast<unsigned>(u));
  }
  return appFolder + name + QStringLiteral(".json");
}

TJournalFile::TJournalFile(QString fileName) : FFileName(std::move(fileName)) {}

bool TJournalFile::Exists() const { return QFileInfo::exists(FFileName); }

TJournalLoad TJournalFile::Load(TFlightJournal &journal, QString &error) const {
  error.clear();
  if (!Exists()) return TJournalLoad::Missing;
  QFile file(FFileName);
  if (!file.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("cannot be read: ") + file.errorString();
    return TJournalLoad::Damaged;
  }
  const QByteArray json = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    error = QStringLiteral("cannot be read: ") + file.errorString();
    return TJournalLoad::Damaged;
  }
  switch (JournalFromJson(json, journal, error)) {
  case TJournalParse::Ok:
    return TJournalLoad::Loaded;
  case TJournalParse::UnknownVersion:
    return TJournalLoad::UnknownVersion;
  case TJournalParse::Damaged:
    break;
  }
  return TJournalLoad::Damaged;
}

bool TJournalFile::Write(const TFlightJournal &journal, QString &error) const {
  return WriteWholeFile(FFileName, JournalToJson(journal), error);
}

bool TJournalFile::Remove(QString &error) const {
  error.clear();
  QFile file(FFileName);
  if (!file.exists() || file.remove()) return true;
  error = file.errorString();
  return false;
}

bool TJournalFile::SetAside(const QString &reason, const QDateTime &now, QString &setAsideName,
                            QString &error) const {
  const QFileInfo info(FFileName);
  const QString base = info.dir().filePath(info.completeBaseName() + QLatin1Char('_') +
                                           now.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) +
                                           QLatin1Char('_') + reason);
  QString target = base + QStringLiteral(".json");
  for (int n = 2; QFileInfo::exists(target); ++n)
    target = base + QStringLiteral("_%1.json").arg(n);
  QFile file(FFileName);
  if (!file.rename(target)) {
    error = file.errorString();
    return false;
  }
  setAsideName = target;
  error.clear();
  return true;
}
