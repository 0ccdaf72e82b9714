#include "schedules/ScheduleFilter.h"

#include <QHash>
#include <charconv>

#include "schedules/ScheduleText.h"
#include "schedules/Schedules.h"

namespace {
constexpr std::size_t Index(TScheduleField field) { return static_cast<std::size_t>(field); }

// The widths the selection list cuts the store's texts to.
constexpr int kNameWidth = 100;
constexpr int kIcaoWidth = 20;
constexpr int kAircraftWidth = 50;

// The decimal text of a flight number.
QLatin1StringView Digits(std::int32_t number, char (&buffer)[16]) {
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
  return QLatin1StringView(buffer, end - buffer);
}
} // namespace

TScheduleList::TTextColumn TScheduleList::Column(TScheduleField field) {
  switch (field) {
  case TScheduleField::From:
    return tcFrom;
  case TScheduleField::FromICAO:
    return tcFromICAO;
  case TScheduleField::To:
    return tcTo;
  case TScheduleField::ToICAO:
    return tcToICAO;
  case TScheduleField::Aircraft:
    return tcAircraft;
  case TScheduleField::FlightID:
    break;
  }
  return tcCount;
}

void TScheduleList::Clear(std::size_t rows) {
  FlightIDs.clear();
  FlightIDs.reserve(rows);
  FAllowed.clear();
  FAllowed.reserve(rows);
  for (std::vector<double> &numbers : Numbers) {
    numbers.clear();
    numbers.reserve(rows);
  }
  for (TTexts &texts : Texts) {
    texts = TTexts();
    texts.Ids.reserve(rows);
  }
  FlightIDDigits.clear();
  FlightIDDigits.reserve(rows * 6);
  FFlightIDStarts.clear();
  FFlightIDStarts.reserve(rows + 1);
}

void TScheduleList::AppendFlightID(std::int32_t id) {
  FlightIDs.push_back(id);
  FFlightIDStarts.push_back(static_cast<std::uint32_t>(FlightIDDigits.size()));
  char digits[16];
  for (char c : Digits(id, digits))
    FlightIDDigits.push_back(char16_t(c));
}

void TScheduleList::Finish() {
  FFlightIDStarts.push_back(static_cast<std::uint32_t>(FlightIDDigits.size()));
  for (TTexts &texts : Texts) {
    texts.Upper.reserve(texts.Shown.size());
    for (const QString &shown : texts.Shown)
      texts.Upper.push_back(AsciiUpper(shown));
  }
}

void TScheduleList::Assign(const TSchedules &store) {
  using F = TFlightsCol;
  const TTable &flights = store.Flights;
  const std::size_t rows = static_cast<std::size_t>(flights.RowCount());
  Clear(rows);
  struct TSource {
    int Column;
    int Width; // 0: as stored
  };
  const TSource sources[tcCount] = {{F::From, kNameWidth},
                                    {F::FromICAO, kIcaoWidth},
                                    {F::To, kNameWidth},
                                    {F::ToICAO, kIcaoWidth},
                                    {F::Aircraft, kAircraftWidth},
                                    {F::Category, 0},
                                    {F::Hub, 0}};
  const std::vector<QString> &pool = flights.TextPool();
  // Per column, the list's index of each of the store's distinct texts (-1: not met yet); an
  // empty cell is its own text, at the end.
  std::array<std::vector<std::int64_t>, tcCount> ids;
  for (auto &column : ids)
    column.assign(pool.size() + 1, -1);
  std::vector<std::int8_t> allowedById; // per category text of the list
  for (std::size_t row = 0; row < rows; ++row) {
    const int r = static_cast<int>(row);
    AppendFlightID(flights.Integer(r, F::FlightID));
    for (std::size_t c = 0; c < tcCount; ++c) {
      const std::int64_t poolIndex = flights.TextIndex(r, sources[c].Column);
      std::int64_t &id = ids[c][poolIndex < 0 ? pool.size() : static_cast<std::size_t>(poolIndex)];
      TTexts &texts = Texts[c];
      if (id < 0) {
        id = static_cast<std::int64_t>(texts.Shown.size());
        const QString stored =
            poolIndex < 0 ? QString() : pool[static_cast<std::size_t>(poolIndex)];
        texts.Shown.push_back(sources[c].Width ? StoredText(stored, sources[c].Width) : stored);
        if (c == tcCategory)
          allowedById.push_back(store.AllowedCategories.contains(AsciiUpper(texts.Shown.back()),
                                                                 Qt::CaseInsensitive));
      }
      texts.Ids.push_back(static_cast<std::uint32_t>(id));
    }
    FAllowed.push_back(static_cast<std::uint8_t>(allowedById[Texts[tcCategory].Ids.back()]));
    Numbers[nmDeparture].push_back(flights.Float(r, F::DepartureTime));
    Numbers[nmArrival].push_back(flights.Float(r, F::ArrivalTime));
    Numbers[nmDepartureUTC].push_back(flights.Float(r, F::DepartureTimeUTC));
    Numbers[nmArrivalUTC].push_back(flights.Float(r, F::ArrivalTimeUTC));
    Numbers[nmEnroute].push_back(flights.Float(r, F::EnrouteTime));
  }
  Finish();
}

void TScheduleList::Assign(const std::vector<TScheduleRow> &rows) {
  Clear(rows.size());
  std::array<QHash<QString, std::uint32_t>, tcCount> known;
  for (const TScheduleRow &row : rows) {
    AppendFlightID(row.FlightID);
    const QString *values[tcCount] = {&row.From,     &row.FromICAO, &row.To, &row.ToICAO,
                                      &row.Aircraft, &row.Category, &row.Hub};
    for (std::size_t c = 0; c < tcCount; ++c) {
      TTexts &texts = Texts[c];
      auto found = known[c].constFind(*values[c]);
      if (found == known[c].cend()) {
        found = known[c].insert(*values[c], static_cast<std::uint32_t>(texts.Shown.size()));
        texts.Shown.push_back(*values[c]);
      }
      texts.Ids.push_back(*found);
    }
    FAllowed.push_back(row.Allowed);
    Numbers[nmDeparture].push_back(row.DepartureTime);
    Numbers[nmArrival].push_back(row.ArrivalTime);
    Numbers[nmDepartureUTC].push_back(row.DepartureTimeUTC);
    Numbers[nmArrivalUTC].push_back(row.ArrivalTimeUTC);
    Numbers[nmEnroute].push_back(row.EnrouteTime);
  }
  Finish();
}

TScheduleRow TScheduleList::Row(int index) const {
  const std::size_t i = Index(index);
  const auto text = [&](TTextColumn c) { return Texts[c].Shown[Texts[c].Ids[i]]; };
  TScheduleRow row;
  row.FlightID = FlightIDs[i];
  row.From = text(tcFrom);
  row.FromICAO = text(tcFromICAO);
  row.DepartureTime = Numbers[nmDeparture][i];
  row.To = text(tcTo);
  row.ToICAO = text(tcToICAO);
  row.ArrivalTime = Numbers[nmArrival][i];
  row.Aircraft = text(tcAircraft);
  row.Hub = text(tcHub);
  row.Category = text(tcCategory);
  row.Allowed = FAllowed[i] != 0;
  row.DepartureTimeUTC = Numbers[nmDepartureUTC][i];
  row.ArrivalTimeUTC = Numbers[nmArrivalUTC][i];
  row.EnrouteTime = Numbers[nmEnroute][i];
  return row;
}

QStringView TScheduleList::UpperText(TScheduleField field, int index) const {
  const std::size_t i = Index(index);
  if (field == TScheduleField::FlightID)
    return QStringView(FlightIDDigits.data() + FFlightIDStarts[i],
                       static_cast<qsizetype>(FFlightIDStarts[i + 1] - FFlightIDStarts[i]));
  const TTexts &texts = Texts[Column(field)];
  return texts.Upper[texts.Ids[i]];
}

const std::vector<QString> &TScheduleList::DistinctUpper(TScheduleField field) const {
  return Texts[Column(field)].Upper;
}

const std::vector<std::uint32_t> &TScheduleList::TextIds(TScheduleField field) const {
  return Texts[Column(field)].Ids;
}

QStringView TScheduleList::FlightIDBlock() const {
  return QStringView(FlightIDDigits.data(), static_cast<qsizetype>(FlightIDDigits.size()));
}

// ---------------------------------------------------------------------------------------------

TScheduleRowFilter::TScheduleRowFilter(const TScheduleFilterInput &input)
    : OnlyAllowed(input.OnlyAllowed), Needles{TrimControls(input.FlightID).toString(),
                                              AsciiUpper(TrimControls(input.From)),
                                              AsciiUpper(TrimControls(input.FromICAO)),
                                              AsciiUpper(TrimControls(input.To)),
                                              AsciiUpper(TrimControls(input.ToICAO)),
                                              AsciiUpper(TrimControls(input.Aircraft))} {}

bool TScheduleRowFilter::Accept(const TScheduleRow &row) const {
  if (OnlyAllowed && !row.Allowed) return false;
  char digits[16];
  if (!Digits(row.FlightID, digits).contains(Needles[Index(TScheduleField::FlightID)]))
    return false;
  const QStringView texts[] = {row.From, row.FromICAO, row.To, row.ToICAO, row.Aircraft};
  for (std::size_t i = 0; i < 5; ++i)
    if (!ContainsAsciiUpper(texts[i], Needles[i + 1])) return false;
  return true;
}

bool TScheduleRowFilter::Accept(const TScheduleList &list, int index) const {
  if (OnlyAllowed && !list.Allowed(index)) return false;
  for (std::size_t i = 0; i < kScheduleFieldCount; ++i)
    if (!list.UpperText(static_cast<TScheduleField>(i), index).contains(Needles[i])) return false;
  return true;
}

std::vector<int> TScheduleRowFilter::ShownRows(const TScheduleList &list) const {
  const std::size_t count = static_cast<std::size_t>(list.Count());
  std::vector<std::uint8_t> shown(count, 1);
  if (OnlyAllowed)
    for (std::size_t r = 0; r < count; ++r)
      shown[r] = list.Allowed(static_cast<int>(r));

  // The flight numbers, searched in their block: a match is a row's only when it ends within
  // the row; a later start in the same row would end past it too, so the search goes on at the
  // next row's start either way.
  const QString &number = Needles[Index(TScheduleField::FlightID)];
  if (!number.isEmpty()) {
    const QStringView block = list.FlightIDBlock();
    const std::vector<std::uint32_t> &starts = list.FlightIDStarts();
    std::vector<std::uint8_t> found(count, 0);
    std::size_t row = 0;
    for (qsizetype at = block.indexOf(number); at >= 0 && row < count;) {
      while (starts[row + 1] <= static_cast<std::uint32_t>(at))
        ++row;
      if (static_cast<std::uint32_t>(at + number.size()) <= starts[row + 1]) found[row] = 1;
      at = block.indexOf(number, starts[row + 1]);
      ++row;
    }
    for (std::size_t r = 0; r < count; ++r)
      shown[r] &= found[r];
  }

  // The texts: each distinct text tested once, then each row looks its text's answer up.
  for (std::size_t i = Index(TScheduleField::From); i < kScheduleFieldCount; ++i) {
    const QString &needle = Needles[i];
    if (needle.isEmpty()) continue;
    const auto field = static_cast<TScheduleField>(i);
    const std::vector<QString> &distinct = list.DistinctUpper(field);
    std::vector<std::uint8_t> contains(distinct.size());
    for (std::size_t d = 0; d < distinct.size(); ++d)
      contains[d] = distinct[d].contains(needle);
    const std::vector<std::uint32_t> &ids = list.TextIds(field);
    for (std::size_t r = 0; r < count; ++r)
      shown[r] &= contains[ids[r]];
  }

  std::vector<int> rows;
  for (std::size_t r = 0; r < count; ++r)
    if (shown[r]) rows.push_back(static_cast<int>(r));
  return rows;
}
