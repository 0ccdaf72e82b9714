#include "workflow/DepartureTime.h"

namespace {
constexpr double kSecondsPerDay = 86400.0;
constexpr double kNearWindowSeconds = 1800.0;
} // namespace

bool IsScheduleTimeCode(TDateTime t) { return t == 10.0 || t == 20.0 || t == 30.0; }

bool IsDepartureTimeNear(TDateTime simTime, TDateTime plannedTime) {
  // Compared in whole milliseconds so that 09:30:00 + 1800 s meets 10:00:00 exactly.
  if (DateTimeToMs(plannedTime) < DateTimeToMs(simTime))
    plannedTime = AddSeconds(plannedTime, kSecondsPerDay);
  return DateTimeToMs(AddSeconds(simTime, kNearWindowSeconds)) >= DateTimeToMs(plannedTime);
}

TDateTime NewDepartureTime(TDateTime planned, int minutesBefore) {
  // The day is added first so that the subtraction never goes below midnight.
  return TimeOfDay(AddSeconds(planned, kSecondsPerDay - minutesBefore * 60.0));
}
