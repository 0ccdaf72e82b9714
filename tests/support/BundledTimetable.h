#pragma once
// The bundled timetable document as bytes, for GoogleTest tests that serve it, download it or
// compare against it. Needs the ORBILOG_SOURCE_DIR definition of the tests.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>

// A document that cannot be read fails the calling test (and gives no bytes).
inline QByteArray BundledTimetable() {
  QFile file(QStringLiteral(ORBILOG_SOURCE_DIR "/data/schedules/orbilog_2012.csv"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}
