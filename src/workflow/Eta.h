#pragma once
// The ETA and time-to-go texts of the main window's "ETA/TTG" label. Pure functions.

#include <QString>

#include "model/FlightData.h"

// "%.2d:%.2d" of hours and minutes of the time to go t (days), preceded by the whole days and
// " days " when there is at least one. t is rounded to the millisecond, then the seconds are
// dropped: minutes are never rounded up.
QString TimeToGoText(TDateTime t);
// "hh:mm" of the time of day of simZulu + t.
QString EtaClockText(TDateTime simZulu, TDateTime t);

struct TEtaResult {
  bool Shown = false;      // false: the label reads "---"
  QString Text;            // ETA + "Z / " + time to go, or "---"
  double DistanceKm = 0.0; // to the arrival airport; valid when Shown
};

// The label's text from the live data and the arrival airport's position: "---" outside Initial
// climb, Enroute and Landing or without ground speed.
TEtaResult ComputeEta(const TFlightData &data, double toLat, double toLong);
