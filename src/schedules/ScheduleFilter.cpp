#include "schedules/ScheduleFilter.h"

#include <charconv>

#include "schedules/ScheduleText.h"

void TScheduleList::Assign(std::vector<TScheduleRow> rows) {
  m_rows = std::move(rows);
  m_text.clear();
  m_offsets.clear();
  m_offsets.reserve(m_rows.size() * 5 + 1);
  for (const TScheduleRow &row : m_rows) {
    for (const QString *text : {&row.From, &row.FromICAO, &row.To, &row.ToICAO, &row.Aircraft}) {
      m_offsets.push_back(static_cast<std::uint32_t>(m_text.size()));
      for (QChar c : *text) {
        const char16_t u = c.unicode();
        m_text.push_back((u >= u'a' && u <= u'z') ? char16_t(u - 32) : u);
      }
    }
  }
  m_offsets.push_back(static_cast<std::uint32_t>(m_text.size()));
}

std::array<QStringView, 5> TScheduleList::UpperTexts(int index) const {
  std::array<QStringView, 5> texts;
  const std::size_t first = static_cast<std::size_t>(index) * 5;
  for (std::size_t i = 0; i < 5; ++i)
    texts[i] = QStringView(m_text.data() + m_offsets[first + i],
                           static_cast<qsizetype>(m_offsets[first + i + 1] - m_offsets[first + i]));
  return texts;
}

TScheduleRowFilter::TScheduleRowFilter(const TScheduleFilterInput &input)
    : m_onlyAllowed(input.OnlyAllowed), m_flightId(TrimControls(input.FlightID).toString()),
      m_texts{AsciiUpper(TrimControls(input.From)), AsciiUpper(TrimControls(input.FromICAO)),
              AsciiUpper(TrimControls(input.To)), AsciiUpper(TrimControls(input.ToICAO)),
              AsciiUpper(TrimControls(input.Aircraft))} {}

bool TScheduleRowFilter::Accept(const TScheduleRow &row) const {
  return Test(row, {row.From, row.FromICAO, row.To, row.ToICAO, row.Aircraft}, false);
}

bool TScheduleRowFilter::Accept(const TScheduleList &list, int index) const {
  return Test(list.Rows()[static_cast<std::size_t>(index)], list.UpperTexts(index), true);
}

bool TScheduleRowFilter::Test(const TScheduleRow &row, const std::array<QStringView, 5> &texts,
                              bool upper) const {
  if (m_onlyAllowed && !row.Allowed) return false;
  if (!m_flightId.isEmpty()) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, row.FlightID).ptr;
    if (!QLatin1StringView(digits, end - digits).contains(m_flightId)) return false;
  }
  for (std::size_t i = 0; i < 5; ++i) {
    if (m_texts[i].isEmpty()) continue;
    if (upper ? !texts[i].contains(m_texts[i]) : !ContainsAsciiUpper(texts[i], m_texts[i]))
      return false;
  }
  return true;
}
