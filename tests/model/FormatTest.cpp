/*
 * Checks the texts made from numbers, times, dates and positions, and the time and distance
 * arithmetic behind them. Two tests touch state shared by the whole process: one switches the C
 * locale for numbers and puts it back on both of its ways out, the other sets Qt's default locale
 * to C and leaves it so.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <clocale>
#include <string>

#include "model/NumberFormat.h"
#include "model/TextFormat.h"

// FormatDecimal rounds to 15 significant digits, drops trailing zeros and never uses an exponent.
// So 0.1 + 0.2, which is 0.30000000000000004 as a double, gives 0.3, and the 16 digits of
// 1234567890123456 become 1234567890123460. Negative zero loses its sign.
TEST(FormatDecimal, Table) {
  struct Case {
    double value;
    const char *text;
  };
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1.0, "1"},
      {47.0, "47"},
      {0.5, "0.5"},
      {-12.25, "-12.25"},
      {-8.5, "-8.5"},
      {100.0, "100"},
      {304.8, "304.8"},
      {-3.048, "-3.048"},
      {14.26, "14.26"},
      {0.1 + 0.2, "0.3"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1234567890123460"},
      {3.14159265358979, "3.14159265358979"},
      {2.0 / 3.0, "0.666666666666667"},
      {0.00001, "0.00001"},
      {0.000001, "0.000001"},
      {-0.0000015, "-0.0000015"},
      {1e-20, "0.00000000000000000001"},
      {-768.946875, "-768.946875"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(FormatDecimal(c.value).toStdString(), c.text) << c.value;
  // The longest texts: every digit of the largest value, and the smallest one written out.
  EXPECT_EQ(FormatDecimal(-1.7976931348623157e308).toStdString(),
            "-179769313486232" + std::string(294, '0'));
  // The literal is read as the smallest double above zero in size, about 4.94065645841247e-324, so
  // the text shows those digits and not 4.9. The largest value has 15 digits and 294 zeros, 309
  // places in all.
  EXPECT_EQ(FormatDecimal(-4.9e-324).toStdString(),
            "-0." + std::string(323, '0') + "494065645841247");
}

TEST(FormatDecimal, IndependentOfTheCLocale) {
  // After setlocale(LC_ALL, "") printf would use a decimal comma in many locales.
  // The check only means something under a locale whose decimal point is not ".".
  const char *old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied into a string because a later setlocale call may overwrite the text behind the pointer.
  std::string saved = old ? old : "C";
  bool commaLocale = false;
  for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "cs_CZ.UTF-8", "de_DE"}) {
    // setlocale returns null for a locale that isn't installed. The decimal point is asked for as
    // well, since a locale that was accepted may still use a dot.
    if (std::setlocale(LC_NUMERIC, name) != nullptr &&
        std::string(std::localeconv()->decimal_point) != ".") {
      commaLocale = true;
      break;
    }
  }
  if (!commaLocale) {
    // The loop may have switched to a locale with a dot before giving up, and GTEST_SKIP returns
    // at once, so the old locale is restored first.
    std::setlocale(LC_NUMERIC, saved.c_str());
    GTEST_SKIP()
        << "no locale with a decimal comma is installed (scripts/setup generates de_DE.UTF-8)";
  }
  // These are EXPECTs so that a failure still reaches the line that restores the locale.
  EXPECT_EQ(FormatDecimal(-12.25), QStringLiteral("-12.25"));
  EXPECT_EQ(FormatDecimal(0.000001), QStringLiteral("0.000001"));
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Formatters, DegMinClockAndDate) {
  QLocale::setDefault(QLocale::c());
  // FormatDegMin uses the pilot's regional decimal separator; the offscreen test locale uses ".".
  const QString sep = QLocale::system().decimalPoint();
  EXPECT_EQ(FormatDegMin(50.25), QStringLiteral("50° 15") + sep + QStringLiteral("00'"));
  EXPECT_EQ(FormatDegMin(-12.5), QStringLiteral("-12° 30") + sep + QStringLiteral("00'"));
  EXPECT_EQ(FormatDegMin(-0.5), QStringLiteral("0° 30") + sep + QStringLiteral("00'"));

  EXPECT_EQ(FormatClock(EncodeTime(7, 5, 9)), QStringLiteral("07:05:09"));
  // Milliseconds are cut off, not rounded: rounding would carry 23:59:59.999 over to the next day.
  EXPECT_EQ(FormatClock(EncodeTime(23, 59, 59, 999)), QStringLiteral("23:59:59"));
  EXPECT_EQ(FormatClock(10.5), QStringLiteral("12:00:00")); // day part ignored
  EXPECT_EQ(FormatIsoDate(QDate(2012, 6, 9)), QStringLiteral("2012-06-09"));
  // In Qt's time formats the letter t stands for the time zone.
  EXPECT_FALSE(LongTimeFormatWithoutZone().contains(QLatin1Char('t')));
}

TEST(Formatters, TimeSeparatorComesFromTheLocale) {
  const struct {
    const char *Locale;
    QChar Separator;
  } cases[] = {{"C", ':'},
               {"en_US", ':'},
               {"de_DE", ':'},
               {"fi_FI", '.'},  // "H.mm"
               {"fr_CA", ':'}}; // "HH 'h' mm": quoted text is no separator
  for (const auto &c : cases)
    EXPECT_EQ(TimeSeparator(QLocale(QString::fromLatin1(c.Locale))), c.Separator) << c.Locale;
}

TEST(Formatters, HourAndMinuteHaveTwoDigitsAndDropSeconds) {
  // The 59 seconds are cut off, so 09:05:59 stays 09.05 and does not become 09.06.
  EXPECT_EQ(FormatHourMinute(EncodeTime(9, 5, 59), QLatin1Char('.')), QStringLiteral("09.05"));
  EXPECT_EQ(FormatHourMinute(EncodeTime(23, 59, 59), QLatin1Char(':')), QStringLiteral("23:59"));
  EXPECT_EQ(FormatHourMinute(EncodeTime(0, 0, 0)), QStringLiteral("00:00"));
}

TEST(TimeOfDay, WholeMillisecondArithmetic) {
  EXPECT_EQ(AddSeconds(EncodeTime(9, 30, 0), 1800), EncodeTime(10, 0, 0));
  // Five minutes past midnight on day 1, less ten minutes, falls on day 0. TimeOfDay leaves just
  // the 23:55.
  EXPECT_EQ(TimeOfDay(AddSeconds(1.0 + EncodeTime(0, 5, 0), -600)), EncodeTime(23, 55, 0));
  // An end before the start counts as the next day: 10 minutes to midnight plus 1:20:30 make 5430
  // seconds. Equal times give 0, not a full day.
  EXPECT_EQ(MsBetweenAcrossMidnight(EncodeTime(23, 50, 0), EncodeTime(1, 20, 30)), 5430000);
  EXPECT_EQ(MsBetweenAcrossMidnight(EncodeTime(8, 0, 0), EncodeTime(8, 0, 0)), 0);
  EXPECT_EQ(MsBetweenAcrossMidnight(EncodeTime(9, 15, 0), EncodeTime(11, 45, 0)), 9000000);
  int h, m, s, ms;
  DecodeTime(EncodeTime(13, 4, 5, 678), h, m, s, ms);
  // Packs the four parts into one number, so a single check covers them: 130000000 + 400000 + 5000
  // + 678.
  EXPECT_EQ(h * 10000000 + m * 100000 + s * 1000 + ms, 130405678);
  // Starts at a value other than 0 to show that a refused time sets the result to 0.
  TDateTime t = 1.0;
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, t));
  EXPECT_EQ(t, 0.0);
  EXPECT_FALSE(TryEncodeTime(12, 60, 0, 0, t));
}

TEST(GreatCircle, DistanceAndCoincidingPoints) {
  // The same point twice must give exactly 0, with no rounding remainder and no NaN. Two places
  // are tried because rounding differs with the coordinates.
  EXPECT_EQ(GreatCircleDistance(50.1, 14.26, 50.1, 14.26), 0.0);
  EXPECT_EQ(GreatCircleDistance(47.4647, 8.5492, 47.4647, 8.5492), 0.0);
  // One degree of latitude on the 6371 km sphere.
  EXPECT_NEAR(GreatCircleDistance(0, 0, 1, 0), 111.19492664, 1e-6);
  // Antipodes: half the circumference, no NaN.
  EXPECT_NEAR(GreatCircleDistance(0, 0, 0, 180), 3.14159265358979 * 6371, 1e-6);
  // Frankfurt to London Heathrow, about 655 km.
  EXPECT_NEAR(GreatCircleDistance(50.0333, 8.5706, 51.4706, -0.4619), 654.7, 1.0);
}
