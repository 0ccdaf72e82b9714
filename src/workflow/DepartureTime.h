#pragma once
// Rules of the simulator time-shift offer made when a flight is started: whether the planned
// departure is close enough to the simulator's clock, and which clock time to offer instead.
// Plain functions on times of day, in whole milliseconds; used by the start checks and the
// time-shift dialog on the UI thread.

#include "model/TimeOfDay.h"

// True for the schedule codes "daylight", "nighttime" and no time (exactly 10, 20 or 30), which
// hold no departure time and never lead to an offer.
bool IsScheduleTimeCode(TDateTime t);

// True when plannedTime lies 0 to 30 minutes (both included) after simTime, counted forward
// across midnight. A simulator clock already past the planned time is outside the window.
bool IsDepartureTimeNear(TDateTime simTime, TDateTime plannedTime);

// The time of day minutesBefore minutes before planned; a departure just after midnight gives a
// time late on the evening before.
TDateTime NewDepartureTime(TDateTime planned, int minutesBefore);
