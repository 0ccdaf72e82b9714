// Timetable document: the parser that splits it into sections and the import that converts the
// sections into the store's tables. A failed import must leave the tables as they were and say
// why; a successful one must give tables that survive the store file format.

#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "FuzzFile.h"
#include "schedules/Schedules.h"
#include "schedules/TimetableDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const QByteArray document(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

  TTimetableSections sections;
  QString parseError;
  const bool parsed = ParseTimetableDocument(document, sections, parseError);
  if (parsed) {
    for (const TTextSection &section : sections.Sections) {
      FUZZ_CHECK(section.Rows.size() == section.Lines.size());
      for (const QStringList &row : section.Rows) {
        FUZZ_CHECK(row.size() == section.Columns.size());
        for (const QString &value : row)
          FUZZ_CHECK(value.size() <= kDocumentValueWidth);
      }
    }
  } else {
    FUZZ_CHECK(!parseError.isEmpty());
  }

  TSchedules store(QStringLiteral("unused.dat"));
  if (store.ImportCsv(document)) {
    FUZZ_CHECK(parsed);
    // What was imported must be storable and read back the same.
    static TFuzzFile storeFile(QStringLiteral("flight_schedules.dat"));
    TSchedules saved(storeFile.Path());
    FUZZ_CHECK(saved.ImportCsv(document));
    FUZZ_CHECK(saved.SaveToFile());
    TSchedules loaded(storeFile.Path());
    FUZZ_CHECK(loaded.LoadFromFile());
    FUZZ_CHECK(loaded.Flights.Serialize() == saved.Flights.Serialize());
    FUZZ_CHECK(loaded.Hubs.Serialize() == saved.Hubs.Serialize());
  } else {
    FUZZ_CHECK(!store.LastError().isEmpty());
    FUZZ_CHECK(store.Flights.Serialize() == TSchedules().Flights.Serialize());
  }
  return 0;
}
