#include "schedules/ScheduleFilter.h"

#include <charconv>

#include "schedules/ScheduleText.h"

namespace {
constexpr std::size_t Index(TScheduleField field) { return static_cast<std::size_t>(field); }

char16_t UpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

// The decimal text of a flight number.
QLatin1StringView Digits(std::int32_t number, char (&buffer)[16]) {
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
  return QLatin1StringView(buffer, end - buffer);
}
} // namespace

void TScheduleList::Assign(std::vector<TScheduleRow> rows) {
  m_rows = std::move(rows);
  for (TColumnText &column : m_columns) {
    column.Text.clear();
    column.Starts.clear();
    column.Starts.reserve(m_rows.size() + 1);
  }
  const auto append = [](TColumnText &column, auto text, bool upper) {
    column.Starts.push_back(static_cast<std::uint32_t>(column.Text.size()));
    for (auto c : text) {
      const char16_t u = QChar(c).unicode();
      column.Text.push_back(upper ? UpperAscii(u) : u);
    }
  };
  for (const TScheduleRow &row : m_rows) {
    char digits[16];
    append(m_columns[Index(TScheduleField::FlightID)], Digits(row.FlightID, digits), false);
    append(m_columns[Index(TScheduleField::From)], QStringView(row.From), true);
    append(m_columns[Index(TScheduleField::FromICAO)], QStringView(row.FromICAO), true);
    append(m_columns[Index(TScheduleField::To)], QStringView(row.To), true);
    append(m_columns[Index(TScheduleField::ToICAO)], QStringView(row.ToICAO), true);
    append(m_columns[Index(TScheduleField::Aircraft)], QStringView(row.Aircraft), true);
  }
  for (TColumnText &column : m_columns)
    column.Starts.push_back(static_cast<std::uint32_t>(column.Text.size()));
}

QStringView TScheduleList::Block(TScheduleField field) const {
  const TColumnText &column = m_columns[Index(field)];
  return QStringView(column.Text.data(), static_cast<qsizetype>(column.Text.size()));
}

const std::vector<std::uint32_t> &TScheduleList::Starts(TScheduleField field) const {
  return m_columns[Index(field)].Starts;
}

QStringView TScheduleList::Text(TScheduleField field, int index) const {
  const TColumnText &column = m_columns[Index(field)];
  const std::size_t i = static_cast<std::size_t>(index);
  return QStringView(column.Text.data() + column.Starts[i],
                     static_cast<qsizetype>(column.Starts[i + 1] - column.Starts[i]));
}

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
  if (m_onlyAllowed && !list.Rows()[static_cast<std::size_t>(index)].Allowed) return false;
  for (std::size_t i = 0; i < kScheduleFieldCount; ++i)
    if (!list.Text(static_cast<TScheduleField>(i), index).contains(m_needles[i])) return false;
  return true;
}

std::vector<int> TScheduleRowFilter::ShownRows(const TScheduleList &list) const {
  const std::size_t count = list.Rows().size();
  std::vector<std::uint8_t> shown(count, 1);
  if (m_onlyAllowed)
    for (std::size_t r = 0; r < count; ++r)
      shown[r] = list.Rows()[r].Allowed;
  for (std::size_t i = 0; i < kScheduleFieldCount; ++i) {
    const QString &needle = m_needles[i];
    if (needle.isEmpty()) continue;
    const QStringView block = list.Block(static_cast<TScheduleField>(i));
    const std::vector<std::uint32_t> &starts = list.Starts(static_cast<TScheduleField>(i));
    // Found marks the rows that contain the needle. A match is a row's only when it ends within
    // the row; a later start in the same row would end past it too, so the search goes on at
    // the next row's start either way.
    std::vector<std::uint8_t> found(count, 0);
    std::size_t row = 0;
    for (qsizetype at = block.indexOf(needle); at >= 0 && row < count;) {
      while (starts[row + 1] <= static_cast<std::uint32_t>(at))
        ++row;
      if (static_cast<std::uint32_t>(at + needle.size()) <= starts[row + 1]) found[row] = 1;
      at = block.indexOf(needle, starts[row + 1]);
      ++row;
    }
    for (std::size_t r = 0; r < count; ++r)
      shown[r] &= found[r];
  }
  std::vector<int> rows;
  for (std::size_t r = 0; r < count; ++r)
    if (shown[r]) rows.push_back(static_cast<int>(r));
  return rows;
}
