#include "schedules/ScheduleFilter.h"

#include <charconv>

#include "schedules/ScheduleText.h"

TScheduleRowFilter::TScheduleRowFilter(const TScheduleFilterInput &input)
    : m_onlyAllowed(input.OnlyAllowed),
      m_flightId(TrimControls(input.FlightID).toString()),
      m_from(AsciiUpper(TrimControls(input.From))),
      m_fromIcao(AsciiUpper(TrimControls(input.FromICAO))),
      m_to(AsciiUpper(TrimControls(input.To))),
      m_toIcao(AsciiUpper(TrimControls(input.ToICAO))),
      m_aircraft(AsciiUpper(TrimControls(input.Aircraft))) {}

bool TScheduleRowFilter::Accept(const TScheduleRow &row) const {
  if (m_onlyAllowed && !row.Allowed) return false;
  if (!m_flightId.isEmpty()) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, row.FlightID).ptr;
    if (!QLatin1StringView(digits, end - digits).contains(m_flightId)) return false;
  }
  return ContainsAsciiUpper(row.From, m_from) && ContainsAsciiUpper(row.FromICAO, m_fromIcao) &&
         ContainsAsciiUpper(row.To, m_to) && ContainsAsciiUpper(row.ToICAO, m_toIcao) &&
         ContainsAsciiUpper(row.Aircraft, m_aircraft);
}
