#pragma once
// One pilot's flight journal file in the program folder, "flight_journal_<pilot>.json". Written
// whole to a temporary file in the same folder, flushed to disk and renamed over the old one, so
// the file is always either the previous or the new journal, never half of one. A journal that
// cannot be read is set aside under a new name (kept for the pilot), never deleted.
// Owned by the journal keeper; UI thread only.

#include <QDateTime>
#include <QString>

#include "journal/FlightJournal.h"

// "flight_journal_<pilot>.json" in appFolder (which ends with a path delimiter). Letters A-Z and
// digits of the pilot ID stay; any other character is written as "_" and four hex digits, so
// the name is safe on every file system and two pilot IDs never share a file.
QString JournalFileName(const QString &appFolder, const QString &pilotID);

enum class TJournalLoad {
  Missing,        // no journal: no flight was left behind
  Loaded,         // journal holds the file's content
  Damaged,        // unreadable, not a journal, or a value missing or out of range; see error
  UnknownVersion, // written by a version of ORBILOG that this one does not know
};

class TJournalFile {
public:
  explicit TJournalFile(QString fileName);

  const QString &FileName() const { return FFileName; }
  bool Exists() const;
  // error: for Damaged and UnknownVersion what is wrong, for a file that cannot be read why.
  TJournalLoad Load(TFlightJournal &journal, QString &error) const;
  // Replaces the file with the journal; false with the reason in error (the old file stays).
  bool Write(const TFlightJournal &journal, QString &error) const;
  // Deletes the file; true also when there was none.
  bool Remove(QString &error) const;
  // Renames the file to "<name>_<yyyy-MM-dd_HH-mm-ss>_<reason>.json" beside it ("_2", "_3" ...
  // added when that name is taken); the new full name goes to setAsideName.
  bool SetAside(const QString &reason, const QDateTime &now, QString &setAsideName,
                QString &error) const;

private:
  QString FFileName;
};
