#include "model/TimeOfDay.h"

#include <cmath>

std::int64_t DateTimeToMs(TDateTime t) {
  return static_cast<std::int64_t>(std::llround(t * static_cast<double>(kMsPerDay)));
}

TDateTime MsToDateTime(std::int64_t ms) {
  return static_cast<double>(ms) / static_cast<double>(kMsPerDay);
}

bool TryEncodeTime(int hour, int minute, int second, int ms, TDateTime &result) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || ms < 0 ||
      ms > 999) {
    result = 0.0;
    return false;
  }
  result = MsToDateTime(((hour * 60LL + minute) * 60LL + second) * 1000LL + ms);
  return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int ms) {
  TDateTime t = 0.0;
  TryEncodeTime(hour, minute, second, ms, t);
  return t;
}

std::int64_t TimeOfDayMs(TDateTime t) {
  std::int64_t ms = DateTimeToMs(t) % kMsPerDay;
  return ms < 0 ? ms + kMsPerDay : ms;
}

void DecodeTime(TDateTime t, int &hour, int &minute, int &second, int &ms) {
  std::int64_t v = TimeOfDayMs(t);
  ms = static_cast<int>(v % 1000);
  v /= 1000;
  second = static_cast<int>(v % 60);
  v /= 60;
  minute = static_cast<int>(v % 60);
  hour = static_cast<int>(v / 60);
}

TDateTime TimeOfDay(TDateTime t) { return MsToDateTime(TimeOfDayMs(t)); }

TDateTime AddSeconds(TDateTime t, double seconds) {
  return MsToDateTime(DateTimeToMs(t) + static_cast<std::int64_t>(std::llround(seconds * 1000.0)));
}

std::int64_t MsBetweenAcrossMidnight(TDateTime earlier, TDateTime later) {
  std::int64_t a = DateTimeToMs(earlier);
  std::int64_t b = DateTimeToMs(later);
  if (b < a) b += kMsPerDay;
  return b - a;
}
