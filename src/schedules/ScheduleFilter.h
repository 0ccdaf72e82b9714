#pragma once
// The flight selection list: one row per scheduled flight as the selection dialog shows it, and
// the row filter behind its six filter inputs and "Show only allowed flights". Kept apart from the
// widgets so that it is testable and measurable on its own. Pure; UI thread in the program.

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <vector>

#include "model/TimeOfDay.h"

// A row of the selection list (the dialog's table): the store's flight columns, with From and To
// cut to 100 characters, the ICAO codes to 20 and Aircraft to 50, plus Allowed.
struct TScheduleRow {
  std::int32_t FlightID = 0;
  QString From;
  QString FromICAO;
  TDateTime DepartureTime = 0.0;
  QString To;
  QString ToICAO;
  TDateTime ArrivalTime = 0.0;
  QString Aircraft;
  QString Hub;
  QString Category;
  bool Allowed = false;
  TDateTime DepartureTimeUTC = 0.0;
  TDateTime ArrivalTimeUTC = 0.0;
  double EnrouteTime = 0.0;
};

// What the pilot typed or chose in the filter inputs, as the widgets hold it (untrimmed).
struct TScheduleFilterInput {
  bool OnlyAllowed = true;
  QString FlightID;
  QString From;
  QString FromICAO;
  QString To;
  QString ToICAO;
  QString Aircraft; // empty for the first item, "All aircrafts"
};

// The selection list's rows with the five texts the filter searches packed together in ASCII
// upper case, so that a filter change scans one block of memory instead of 250,000 strings.
class TScheduleList {
public:
  void Assign(std::vector<TScheduleRow> rows);
  const std::vector<TScheduleRow> &Rows() const { return m_rows; }
  int Count() const { return static_cast<int>(m_rows.size()); }
  // From, FromICAO, To, ToICAO and Aircraft of a row, ASCII upper case.
  std::array<QStringView, 5> UpperTexts(int index) const;

private:
  std::vector<TScheduleRow> m_rows;
  std::vector<char16_t> m_text;
  std::vector<std::uint32_t> m_offsets; // 5 per row, plus the end
};

// cdsSchedulesFilterRecord: the inputs prepared once (trimmed, upper case), then tested per row.
class TScheduleRowFilter {
public:
  explicit TScheduleRowFilter(const TScheduleFilterInput &input = {});
  // Whether the row is shown; rules in order: allowed, flight number, four airport texts, aircraft.
  bool Accept(const TScheduleRow &row) const;
  // The same for a row of a list, searching its packed texts.
  bool Accept(const TScheduleList &list, int index) const;

private:
  bool Test(const TScheduleRow &row, const std::array<QStringView, 5> &texts, bool upper) const;

  bool m_onlyAllowed;
  QString m_flightId;
  std::array<QString, 5> m_texts; // From, FromICAO, To, ToICAO, Aircraft
};
