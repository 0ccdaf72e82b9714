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

// The texts the filter searches, in the order of its rules.
enum class TScheduleField { FlightID, From, FromICAO, To, ToICAO, Aircraft };
constexpr std::size_t kScheduleFieldCount = 6;

// The selection list's rows, with each text the filter searches packed column by column into one
// block: the decimal flight number, and From, FromICAO, To, ToICAO and Aircraft in ASCII upper
// case. A filter change then searches six blocks of memory instead of 300,000 strings.
class TScheduleList {
public:
  void Assign(std::vector<TScheduleRow> rows);
  const std::vector<TScheduleRow> &Rows() const { return m_rows; }
  int Count() const { return static_cast<int>(m_rows.size()); }
  // One row's text of a field (upper case but for the flight number).
  QStringView Text(TScheduleField field, int index) const;
  // A field's texts of every row, one after the other, and where each row's text starts
  // (Count() + 1 entries: the last is the block's end).
  QStringView Block(TScheduleField field) const;
  const std::vector<std::uint32_t> &Starts(TScheduleField field) const;

private:
  struct TColumnText {
    std::vector<char16_t> Text;
    std::vector<std::uint32_t> Starts;
  };
  std::vector<TScheduleRow> m_rows;
  std::array<TColumnText, kScheduleFieldCount> m_columns;
};

// cdsSchedulesFilterRecord: the inputs prepared once (trimmed, upper case), then tested per row.
class TScheduleRowFilter {
public:
  explicit TScheduleRowFilter(const TScheduleFilterInput &input = {});
  // Whether the row is shown; rules in order: allowed, flight number, four airport texts, aircraft.
  bool Accept(const TScheduleRow &row) const;
  // The same for a row of a list, searching its packed texts.
  bool Accept(const TScheduleList &list, int index) const;
  // The indices of the list's rows that Accept shows, ascending. Each rule searches its field's
  // whole block once, which costs a fraction of testing the rows one by one.
  std::vector<int> ShownRows(const TScheduleList &list) const;

private:
  bool m_onlyAllowed;
  // What each field must contain (FlightID as typed, the others upper case); empty: no rule.
  std::array<QString, kScheduleFieldCount> m_needles;
};
