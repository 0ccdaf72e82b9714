// Timetable store file: the header checks and the block loader. A damaged file must be refused
// with a reason and leave the store as it was; a file that loads must save back to the same bytes.

#include <QByteArray>
#include <QFile>
#include <cstddef>
#include <cstdint>

#include "FuzzFile.h"
#include "schedules/Schedules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static TFuzzFile file(QStringLiteral("flight_schedules.dat"));
  file.Write(reinterpret_cast<const char *>(data), size);

  TSchedules store(file.Path());
  (void)store.IsFileTagValid();
  const QString headerDigest = store.ReadFileDigest();
  const QByteArray emptyFlights = store.Flights.Serialize();
  if (store.LoadFromFile()) {
    FUZZ_CHECK(store.DataDigest == headerDigest);
    // Loading then saving must not lose or change a table.
    const QByteArray flights = store.Flights.Serialize();
    FUZZ_CHECK(store.SaveToFile());
    TSchedules again(file.Path());
    FUZZ_CHECK(again.LoadFromFile());
    FUZZ_CHECK(again.Flights.Serialize() == flights);
    FUZZ_CHECK(again.DataDigest == store.DataDigest);
  } else {
    FUZZ_CHECK(!store.LastError().isEmpty());
    FUZZ_CHECK(store.Flights.Serialize() == emptyFlights);
  }
  return 0;
}
