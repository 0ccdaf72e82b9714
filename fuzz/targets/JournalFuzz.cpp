// Flight journal ("flight_journal_<pilot>.json"), as a damaged or hand-edited file may hold it:
// any bytes are read or refused with a reason, never crash; a journal that is read writes back
// to a text that reads as the same journal and writes the same bytes again.

#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "journal/FlightJournal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  TFlightJournal journal;
  QString error;
  const TJournalParse parsed = JournalFromJson(input, journal, error);
  if (parsed != TJournalParse::Ok) {
    FUZZ_CHECK(!error.isEmpty());
    return 0;
  }
  const QByteArray written = JournalToJson(journal);
  TFlightJournal back;
  FUZZ_CHECK(JournalFromJson(written, back, error) == TJournalParse::Ok);
  FUZZ_CHECK(JournalToJson(back) == written);
  return 0;
}
