#pragma once
// Who flies and what: the selected scheduled flight and the logged-in pilot, and the small text
// formatters the main window, the web link, the route log and the logbook share (what is
// exchanged with the web site or written to machine-read files never depends on the pilot's
// regional settings: "." decimal separator, no grouping, ":" time separator).
// Owned by the main window; UI thread only.

#include <QDate>
#include <QString>
#include <cstdint>

#include "model/NumberFormat.h"
#include "model/TimeOfDay.h"

// The scheduled flight the pilot selected; FlightID 0 means none.
class TCurrentFlight {
public:
  std::int32_t FlightID = 0;
  QString FromName;
  QString FromICAO;
  QString ToName;
  QString ToICAO;
  double FromLat = 0.0;
  double FromLong = 0.0; // east positive
  double ToLat = 0.0;
  double ToLong = 0.0;           // east positive
  TDateTime DepartureTime = 0.0; // local time of day, or a schedule time code (10, 20, 30)
  TDateTime ArrivalTime = 0.0;
  QString Aircraft;
  std::int32_t MaxRate = 0; // simulation-rate cap, 0 = none
};

// The logged-in pilot; filled once after login.
class TCurrentUser {
public:
  QString PilotID;     // trimmed, upper case
  QString PirepCode;   // the hub's code for flight reports
  QString HubCode;     // first three characters, lower case
  QString PilotNumber; // from the fourth character on, case as typed
};

void ClearFlight(TCurrentFlight &flight);
void AssignPilotID(TCurrentUser &user, const QString &id);

// Number text for data exchange (see FormatDecimalStd).
QString FormatDecimal(double x);
// "%d° %.2f'" of the truncated degrees and the absolute fraction × 60, minutes in the pilot's
// regional decimal separator: 50.25 -> 50° 15.00'.
QString FormatDegMin(double x);
// hh:mm:ss of a time of day with ":" whatever the regional settings.
QString FormatClock(TDateTime t);
// yyyy-mm-dd.
QString FormatIsoDate(const QDate &d);
// hh:mm:ss of a time of day (the logbook's form; the same text as FormatClock).
QString FormatHms(TDateTime t);
// A time of day in the pilot's long time format, without any time-zone part.
QString FormatLongTime(TDateTime t);
// The pilot's long time format string with any time-zone part removed (Qt format syntax).
QString LongTimeFormatWithoutZone();
