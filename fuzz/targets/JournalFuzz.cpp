// Flight journal ("flight_journal_<pilot>.json" and its ".points"), as damaged or hand-edited
// files may hold them: the input is the record, and after a NUL byte the points text. Any bytes
// are read or refused with a reason, never crash; a journal that is read writes back to texts
// that read as the same journal and write the same bytes again.

#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "journal/FlightJournal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  const qsizetype nul = input.indexOf('\0');
  const TJournalText text{input.left(nul < 0 ? input.size() : nul),
                          nul < 0 ? QByteArray() : input.mid(nul + 1)};
  TFlightJournal journal;
  QString error;
  const TJournalParse parsed = JournalFromText(text, journal, error);
  if (parsed != TJournalParse::Ok) {
    FUZZ_CHECK(!error.isEmpty());
    return 0;
  }
  const TJournalText written = JournalToText(journal);
  TFlightJournal back;
  FUZZ_CHECK(JournalFromText(written, back, error) == TJournalParse::Ok);
  const TJournalText again = JournalToText(back);
  FUZZ_CHECK(again.Json == written.Json && again.Points == written.Points);
  return 0;
}
