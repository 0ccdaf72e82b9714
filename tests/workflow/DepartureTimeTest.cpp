// Time-shift rules: the 30-minute window before departure and the offered clock time.
#include <gtest/gtest.h>

#include "workflow/DepartureTime.h"

namespace {
// Times are fractions of a day, so 10:00 is about 0.4167 and a time of day stays below 1.0.
TDateTime T(int h, int m, int s = 0, int ms = 0) { return EncodeTime(h, m, s, ms); }

struct NearCase {
  const char *name;
  TDateTime sim;
  TDateTime planned;
  bool near;
};

TEST(TimeShift, DepartureWindowIsThirtyMinutesBeforePlannedTime) {
  // The window includes its far edge: 9:30:00.000 is near a 10:00 departure, 9:29:59.999 is not.
  // It also wraps at midnight, so 23:50 counts as 20 minutes before 0:10, while 23:30 is 40
  // minutes before it.
  const NearCase cases[] = {
      {"twenty minutes early", T(9, 40), T(10, 0), true},
      {"exactly thirty minutes early", T(9, 30, 0), T(10, 0), true},
      {"one second too early", T(9, 29, 59), T(10, 0), false},
      {"one millisecond too early", T(9, 29, 59, 999), T(10, 0), false},
      {"at the planned time", T(10, 0), T(10, 0), true},
      {"one minute late", T(10, 1), T(10, 0), false},
      {"across midnight", T(23, 50), T(0, 10), true},
      {"across midnight, too early", T(23, 30), T(0, 10), false},
      {"late evening, morning departure", T(23, 50), T(9, 0), false},
  };
  for (const NearCase &c : cases)
    EXPECT_EQ(IsDepartureTimeNear(c.sim, c.planned), c.near) << c.name;
}

TEST(TimeShift, NewTimeIsMinutesBeforePlannedTimeOfDay) {
  struct Case {
    TDateTime planned;
    int minutes;
    TDateTime expected;
  };
  const Case cases[] = {
      {T(10, 0), 10, T(9, 50)}, {T(10, 0), 0, T(10, 0)}, {T(10, 0), 60, T(9, 0)},
      {T(0, 5), 10, T(23, 55)}, {T(0, 0), 0, T(0, 0)},   {T(0, 30), 60, T(23, 30)},
  };
  for (const Case &c : cases) {
    const TDateTime t = NewDepartureTime(c.planned, c.minutes);
    // Whole milliseconds: the result equals the encoded time exactly, with no day part.
    EXPECT_EQ(DateTimeToMs(t), DateTimeToMs(c.expected)) << c.planned << " - " << c.minutes;
    // For 0:05 less 10 minutes the plain difference is negative, so the result has to wrap to
    // 23:55 of the same day number.
    EXPECT_GE(t, 0.0);
    EXPECT_LT(t, 1.0);
  }
}

TEST(TimeShift, OnlyTheThreeScheduleCodesAreCodes) {
  EXPECT_TRUE(IsScheduleTimeCode(10.0));
  EXPECT_TRUE(IsScheduleTimeCode(20.0));
  EXPECT_TRUE(IsScheduleTimeCode(30.0));
  // The codes match exactly, without a tolerance: 20.000001 is no code, and neither is the time
  // 10:00, whose value is about 0.4167 and not 10.0.
  for (TDateTime t : {0.0, T(10, 0), 10.5, 15.0, 20.000001, 29.999, 31.0})
    EXPECT_FALSE(IsScheduleTimeCode(t)) << t;
}
} // namespace
