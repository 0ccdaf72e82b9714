// Schedule time, number and integer conversions, time texts and en-route hours.
#include <gtest/gtest.h>

#include <QLocale>

#include "schedules/Schedules.h"

namespace {
double Hm(int h, int m, int s = 0) { return EncodeTime(h, m, s); }
} // namespace

TEST(ScheduleConversion, ParseScheduleTime) {
  struct Case {
    const char *text;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {"08:00", Hm(8, 0)},          {"8:05", Hm(8, 5)},
      {"23:59:30", Hm(23, 59, 30)}, {"00:00", 0.0},
      {"24:00", std::nullopt},      {"12:60", std::nullopt},
      {"12", std::nullopt},         {"12:00:00:00", std::nullopt},
      {"", std::nullopt},           {" 12:00", std::nullopt},
      {"12:0a", std::nullopt},      {"daylight", std::nullopt},
      {"123:00", std::nullopt},     {"12::00", std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const auto value = ParseScheduleTime(QString::fromLatin1(c.text));
    ASSERT_EQ(value.has_value(), c.expected.has_value());
    if (value) {
      EXPECT_EQ(DateTimeToMs(*value), DateTimeToMs(*c.expected));
    }
  }
}

TEST(ScheduleConversion, ScheduleTimeCodeWords) {
  EXPECT_EQ(ScheduleTimeValue(u"daylight"), kTimeDaylight);
  EXPECT_EQ(ScheduleTimeValue(u"nighttime"), kTimeNighttime);
  EXPECT_EQ(ScheduleTimeValue(u""), kTimeNone);
  // Code words are compared with regard to case; anything else leaves the column empty.
  EXPECT_FALSE(ScheduleTimeValue(u"Daylight"));
  EXPECT_FALSE(ScheduleTimeValue(u" "));
  EXPECT_FALSE(ScheduleTimeValue(u"noon"));
}

TEST(ScheduleConversion, ParseScheduleFloatAndInteger) {
  struct FloatCase {
    const char *text;
    std::optional<double> expected;
  };
  const FloatCase floats[] = {
      {"50.1008", 50.1008},
      {"-14.26", -14.26},
      {"+3", 3.0},
      {"0", 0.0},
      {".5", 0.5},
      {"1e2", 100.0},
      {"1,5", std::nullopt},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"nan", std::nullopt},
      {"-inf", std::nullopt},
      {"1.5 ", std::nullopt},
      {"--1", std::nullopt},
      {"1 000", std::nullopt},
  };
  for (const FloatCase &c : floats) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseScheduleFloat(QString::fromLatin1(c.text)), c.expected);
  }
  struct IntCase {
    const char *text;
    std::optional<std::int32_t> expected;
  };
  const IntCase ints[] = {
      {"1204", 1204},
      {"-7", -7},
      {"+12", 12},
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"12a", std::nullopt},
      {"", std::nullopt},
      {"1.0", std::nullopt},
      {" 12", std::nullopt},
      {"-", std::nullopt},
  };
  for (const IntCase &c : ints) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseScheduleInteger(QString::fromLatin1(c.text)), c.expected);
  }
}

TEST(ScheduleConversion, TimeText) {
  EXPECT_EQ(TSchedules::TimeText(10.0), QStringLiteral("daylight"));
  EXPECT_EQ(TSchedules::TimeText(20.0), QStringLiteral("nighttime"));
  EXPECT_EQ(TSchedules::TimeText(30.0), QString());
  const QString evening = TSchedules::TimeText(0.75);
  ASSERT_EQ(evening.size() >= 5, true);
  EXPECT_TRUE(evening.startsWith(QStringLiteral("18")) && evening.endsWith(QStringLiteral("00")));
  if (QLocale::system().timeFormat(QLocale::ShortFormat).contains(QLatin1Char(':'))) {
    EXPECT_EQ(evening, QStringLiteral("18:00"));
    EXPECT_EQ(TSchedules::TimeText(0.0), QStringLiteral("00:00"));
    EXPECT_EQ(TSchedules::TimeText(Hm(9, 5, 59)), QStringLiteral("09:05"));
  }
}

TEST(ScheduleConversion, EnrouteHours) {
  struct Case {
    double dep, arr, hours;
  };
  const Case cases[] = {
      {Hm(8, 0), Hm(8, 0), 0.0},
      {Hm(22, 0), Hm(1, 30), 3.5},
      {Hm(9, 15), Hm(11, 45), 2.5},
      {Hm(22, 0), Hm(6, 30), 8.5},
      {10.0, Hm(9, 0), 0.0},
      {Hm(9, 0), 20.0, 0.0},
      {30.0, 30.0, 0.0},
      {Hm(8, 0), Hm(8, 0, 59), 59.0 / 3600},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.dep << " -> " << c.arr);
    EXPECT_DOUBLE_EQ(EnrouteHours(c.dep, c.arr), c.hours);
  }
}
