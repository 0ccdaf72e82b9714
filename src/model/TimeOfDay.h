#pragma once
// Time values: a TDateTime is a double counting days since 1899-12-30, the fraction being the time
// of day. Flight times are times of day (whole-day part 0). All arithmetic goes through whole
// milliseconds so that 09:30:00 + 1800 s is exactly 10:00:00. Plain C++ without Qt.

#include <cstdint>

using TDateTime = double;

constexpr std::int64_t kMsPerDay = 86400000;

// Whole milliseconds of a value, days included (rounded to the nearest millisecond).
std::int64_t DateTimeToMs(TDateTime t);
// The value of a count of milliseconds, days included.
TDateTime MsToDateTime(std::int64_t ms);
// Time of day from its parts; false (and 0) when a part is out of range.
bool TryEncodeTime(int hour, int minute, int second, int ms, TDateTime &result);
TDateTime EncodeTime(int hour, int minute, int second, int ms = 0);
// Hour, minute, second and millisecond of the time of day of t (the day part is ignored).
void DecodeTime(TDateTime t, int &hour, int &minute, int &second, int &ms);
// Milliseconds since midnight of the time of day of t, 0 .. kMsPerDay-1.
std::int64_t TimeOfDayMs(TDateTime t);
// Only the time-of-day part of t.
TDateTime TimeOfDay(TDateTime t);
// t plus a number of seconds, in whole milliseconds; the day part is kept.
TDateTime AddSeconds(TDateTime t, double seconds);
// later - earlier in milliseconds, adding one day when later is the smaller (across midnight).
std::int64_t MsBetweenAcrossMidnight(TDateTime earlier, TDateTime later);
