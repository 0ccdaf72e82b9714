#pragma once
// A scratch file for fuzz targets whose parser reads from a path: each input is written whole to
// one file in a private folder (in memory under /dev/shm when there is one), which the parser then
// opens. One per target process; libFuzzer runs inputs one after another on one thread.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "FuzzCheck.h"

class TFuzzFile {
public:
  explicit TFuzzFile(const QString &name)
      : Dir(QDir(QStringLiteral("/dev/shm")).exists()
                ? QStringLiteral("/dev/shm/orbilog-fuzz-XXXXXX")
                : QDir::tempPath() + QStringLiteral("/orbilog-fuzz-XXXXXX")),
        FPath(Dir.filePath(name)) {
    if (!Dir.isValid()) {
      std::fprintf(stderr, "cannot create a scratch folder for the fuzz input\n");
      std::abort();
    }
  }

  // Replaces the file's content with data; aborts when it cannot (the run would test nothing).
  const QString &Write(const char *data, std::size_t size) {
    QFile file(FPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(data, static_cast<qint64>(size)) != static_cast<qint64>(size)) {
      std::fprintf(stderr, "cannot write the fuzz input to %s\n", qPrintable(FPath));
      std::abort();
    }
    return FPath;
  }

  const QString &Path() const { return FPath; }

private:
  QTemporaryDir Dir;
  QString FPath;
};
