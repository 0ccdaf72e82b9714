#pragma once
// The bundled timetable with its flight lines repeated under new flight numbers (100000, 100001,
// ...) until there are as many flights as asked for, so that names, codes, times and categories
// are real ones. Shared by the benchmarks that need a large timetable; needs ORBILOG_SOURCE_DIR.

#include <QByteArray>
#include <QFile>
#include <QList>

inline QByteArray ScaledTimetable(int flights) {
  QFile file(QStringLiteral(ORBILOG_SOURCE_DIR "/data/schedules/orbilog_2012.csv"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QList<QByteArray> lines = file.readAll().split('\n');
  // Sections: an empty first line, the flights header and lines, a blank line, the rest.
  int blank = 2;
  while (blank < lines.size() && !lines[blank].trimmed().isEmpty())
    ++blank;
  const QList<QByteArray> flightLines = lines.mid(2, blank - 2);
  QByteArray doc = lines[0] + '\n' + lines[1] + '\n';
  for (int i = 0; i < flights; ++i) {
    const QByteArray &line = flightLines[i % flightLines.size()];
    const int tab = line.indexOf('\t');
    doc += QByteArray::number(100000 + i) + line.mid(tab) + '\n';
  }
  for (int i = blank; i < lines.size(); ++i)
    doc += lines[i] + (i + 1 < lines.size() ? "\n" : "");
  return doc;
}
