// Route log names: a second flight of the same number on the same day gets its own file.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "QStringPrinter.h"
#include "workflow/FlightStart.h"

namespace {

TEST(RouteLogName, NeverNamesAFileThatIsThere) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.path() + QLatin1Char('/');
  const QDate day(2012, 6, 9);
  const auto put = [&](const char *name) {
    QFile file(folder + QLatin1String(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  };
  EXPECT_EQ(FreeRouteLogFileName(folder, day, 1204),
            QStringLiteral("LoggedRoute_2012_06_09_1204.kml"));
  put("LoggedRoute_2012_06_09_1204.kml");
  EXPECT_EQ(FreeRouteLogFileName(folder, day, 1204),
            QStringLiteral("LoggedRoute_2012_06_09_1204_2.kml"));
  put("LoggedRoute_2012_06_09_1204_2.kml");
  put("LoggedRoute_2012_06_09_1204_4.kml");
  EXPECT_EQ(FreeRouteLogFileName(folder, day, 1204),
            QStringLiteral("LoggedRoute_2012_06_09_1204_3.kml"));
  // Other flights and other days keep their plain names.
  EXPECT_EQ(FreeRouteLogFileName(folder, day, 120),
            QStringLiteral("LoggedRoute_2012_06_09_120.kml"));
  EXPECT_EQ(FreeRouteLogFileName(folder, day.addDays(1), 1204),
            QStringLiteral("LoggedRoute_2012_06_10_1204.kml"));
}

} // namespace
