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
  m_flightIds.clear();
  m_flightIds.reserve(rows);
  m_allowed.clear();
  m_allowed.reserve(rows);
  for (std::vector<double> &numbers : m_numbers) {
    numbers.clear();
    numbers.reserve(rows);
  }
  for (TTexts &texts : m_texts) {
    texts = TTexts();
    texts.Ids.reserve(rows);
  }
  m_digits.clear();
  m_digits.reserve(rows * 6);
  m_digitStarts.clear();
  m_digitStarts.reserve(rows + 1);
}

void TScheduleList::AppendFlightID(std::int32_t id) {
  m_flightIds.push_back(id);
  m_digitStarts.push_back(static_cast<std::uint32_t>(m_digits.size()));
  char digits[16];
  for (char c : Digits(id, digits))
    m_digits.push_back(char16_t(c));
}

void TScheduleList::Finish() {
  m_digitStarts.push_back(static_cast<std::uint32_t>(m_digits.size()));
  for (TTexts &texts : m_texts) {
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
      TTexts &texts = m_texts[c];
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
    m_allowed.push_back(static_cast<std::uint8_t>(allowedById[m_texts[tcCategory].Ids.back()]));
    m_numbers[nmDeparture].push_back(flights.Float(r, F::DepartureTime));
    m_numbers[nmArrival].push_back(flights.Float(r, F::ArrivalTime));
    m_numbers[nmDepartureUTC].push_back(flights.Float(r, F::DepartureTimeUTC));
    m_numbers[nmArrivalUTC].push_back(flights.Float(r, F::ArrivalTimeUTC));
    m_numbers[nmEnroute].push_back(flights.Float(r, F::EnrouteTime));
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
      TTexts &texts = m_texts[c];
      auto found = known[c].constFind(*values[c]);
      if (found == known[c].cend()) {
        found = known[c].insert(*values[c], static_cast<std::uint32_t>(texts.Shown.size()));
        texts.Shown.push_back(*values[c]);
      }
      texts.Ids.push_back(*found);
    }
    m_allowed.push_back(row.Allowed);
    m_numbers[nmDeparture].push_back(row.DepartureTime);
    m_numbers[nmArrival].push_back(row.ArrivalTime);
    m_numbers[nmDepartureUTC].push_back(row.DepartureTimeUTC);
    m_numbers[nmArrivalUTC].push_back(row.ArrivalTimeUTC);
    m_numbers[nmEnroute].push_back(row.EnrouteTime);
  }
  Finish();
}

TScheduleRow TScheduleList::Row(int index) const {
  const std::size_t i = Index(index);
  const auto text = [&](TTextColumn c) { return m_texts[c].Shown[m_texts[c].Ids[i]]; };
  TScheduleRow row;
  row.FlightID = m_flightIds[i];
  row.From = text(tcFrom);
  row.FromICAO = text(tcFromICAO);
  row.DepartureTime = m_numbers[nmDeparture][i];
  row.To = text(tcTo);
  row.ToICAO = text(tcToICAO);
  row.ArrivalTime = m_numbers[nmArrival][i];
  row.Aircraft = text(tcAircraft);
  row.Hub = text(tcHub);
  row.Category = text(tcCategory);
  row.Allowed = m_allowed[i] != 0;
  row.DepartureTimeUTC = m_numbers[nmDepartureUTC][i];
  row.ArrivalTimeUTC = m_numbers[nmArrivalUTC][i];
  row.EnrouteTime = m_numbers[nmEnroute][i];
  return row;
}

QStringView TScheduleList::UpperText(TScheduleField field, int index) const {
  const std::size_t i = Index(index);
  if (field == TScheduleField::FlightID)
    return QStringView(m_digits.data() + m_digitStarts[i],
                       static_cast<qsizetype>(m_digitStarts[i + 1] - m_digitStarts[i]));
  const TTexts &texts = m_texts[Column(field)];
  return texts.Upper[texts.Ids[i]];
}

const std::vector<QString> &TScheduleList::DistinctUpper(TScheduleField field) const {
  return m_texts[Column(field)].Upper;
}

const std::vector<std::uint32_t> &TScheduleList::TextIds(TScheduleField field) const {
  return m_texts[Column(field)].Ids;
}

QStringView TScheduleList::FlightIDBlock() const {
  return QStringView(m_digits.data(), static_cast<qsizetype>(m_digits.size()));
}

// ---------------------------------------------------------------------------------------------

TScheduleRowFilter::TScheduleRowFilter(const TScheduleFilterInput &input)
    : m_onlyAllowed(input.OnlyAllowed), m_needles{TrimControls(input.FlightID).toString(),
                                                  AsciiUpper(TrimControls(input.From)),
                                                  AsciiUpper(TrimControls(input.FromICAO)),
                                                  AsciiUpper(TrimControls(input.To)),
                                                  AsciiUpper(TrimControls(input.ToICAO)),
                                                  AsciiUpper(TrimControls(input.Aircraft))} {}

bool TScheduleRowFilter::Accept(const TScheduleRow &row) const {
  if (m_onlyAllowed && !row.Allowed) return false;
  char digits[16];
  if (!Digits(row.FlightID, digits).contains(m_needles[Index(TScheduleField::FlightID)]))
    return false;
  const QStringView texts[] = {row.From, row.FromICAO, row.To, row.ToICAO, row.Aircraft};
  for (std::size_t i = 0; i < 5; ++i)
    if (!ContainsAsciiUpper(texts[i], m_needles[i + 1])) return false;
  return true;
}

bool TScheduleRowFilter::Accept(const TScheduleList &list, int index) const {
  if (m_onlyAllowed && !list.Allowed(index)) return false;
  for (std::size_t i = 0; i < kScheduleFieldCount; ++i)
    if (!list.UpperText(static_cast<TScheduleField>(i), index).contains(m_needles[i])) return false;
  return true;
}

std::vector<int> TScheduleRowFilter::ShownRows(const TScheduleList &list) const {
  const std::size_t count = static_cast<std::size_t>(list.Count());
  std::vector<std::uint8_t> shown(count, 1);
  if (m_onlyAllowed)
    for (std::size_t r = 0; r < count; ++r)
      shown[r] = list.Allowed(static_cast<int>(r));

  // The flight numbers, searched in their block: a match is a row's only when it ends within
  // the row; a later start in the same row would end past it too, so the search goes on at the
  // next row's start either way.
  const QString &number = m_needles[Index(TScheduleField::FlightID)];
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
    const QString &needle = m_needles[i];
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
