#pragma once
// The flight selection list: one row per scheduled flight as the selection dialog shows it, and
// the row filter behind its six filter inputs and "Show only allowed flights". Kept apart from the
// widgets so that it is testable and measurable on its own. Pure; UI thread in the program.

#include <QString>
#include <cstdint>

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

// cdsSchedulesFilterRecord: the inputs prepared once (trimmed, upper case), then tested per row.
class TScheduleRowFilter {
public:
  explicit TScheduleRowFilter(const TScheduleFilterInput &input = {});
  // Whether the row is shown; rules in order: allowed, flight number, four airport texts, aircraft.
  bool Accept(const TScheduleRow &row) const;

private:
  bool m_onlyAllowed;
  QString m_flightId, m_from, m_fromIcao, m_to, m_toIcao, m_aircraft;
};
