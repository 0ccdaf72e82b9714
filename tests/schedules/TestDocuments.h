#pragma once
// Timetable documents for the tests, built line by line.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

inline const char *kFlightHeader =
    "flight_id\tfrom_name\tfrom_icao\tfrom_time\tfrom_utc\tfrom_lat\tfrom_long\tto_name\tto_icao\t"
    "to_time\tto_utc\tto_lat\tto_long\taircraft\trank_cat\thub";

// One flight line in the column order of kFlightHeader.
inline QString FlightLine(int id, const QString &from, const QString &fromIcao, const QString &to,
                          const QString &toIcao, const QString &depUtc = QStringLiteral("08:00"),
                          const QString &arrUtc = QStringLiteral("09:00"),
                          const QString &aircraft = QStringLiteral("B737-800"),
                          const QString &category = QStringLiteral("C1"),
                          const QString &fromLat = QStringLiteral("50.1"),
                          const QString &fromLong = QStringLiteral("-14.2")) {
  return QStringList{QString::number(id),
                     from,
                     fromIcao,
                     depUtc,
                     depUtc,
                     fromLat,
                     fromLong,
                     to,
                     toIcao,
                     arrUtc,
                     arrUtc,
                     QStringLiteral("48.1"),
                     QStringLiteral("-16.5"),
                     aircraft,
                     category,
                     QStringLiteral("Prague")}
      .join(QLatin1Char('\t'));
}

// A whole document: blank line, flights, blank, categories, blank, hubs.
inline QByteArray Document(const QStringList &flightLines,
                           const QStringList &categoryLines = {QStringLiteral("C1\t0\t4"),
                                                               QStringLiteral("C2\t50\t0")},
                           const QStringList &hubLines = {QStringLiteral("Prague\tkvr\tKVRPRG")}) {
  QStringList lines{QString(), QString::fromLatin1(kFlightHeader)};
  lines << flightLines << QString() << QStringLiteral("Name\tMinHours\tMaxRate") << categoryLines
        << QString() << QStringLiteral("Name\thubcode\tpirepcode") << hubLines;
  return lines.join(QLatin1Char('\n')).toUtf8() + '\n';
}

inline QByteArray BundledDocument() {
  QFile file(QStringLiteral(ORBILOG_SOURCE_DIR "/data/schedules/orbilog_2012.csv"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}
