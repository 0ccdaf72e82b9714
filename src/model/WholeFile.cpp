#include "model/WholeFile.h"

#include <QFile>
#include <QSaveFile>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

bool WriteWholeFile(const QString &fileName, const QByteArray &bytes, QString &error,
                    bool *created) {
  QSaveFile file(fileName);
  // Unbuffered: every write reaches the temporary file at once, so a full disk is seen by the
  // write and commit() discards the file. Through QIODevice's buffer the failure would only come
  // with the flush inside commit(), which still renames the cut-off file into place.
  const bool opened = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
  if (created) *created = opened;
  if (!opened || file.write(bytes) != bytes.size() || !file.commit()) {
    error = file.errorString();
    return false;
  }
  error.clear();
  return true;
}

bool AppendToFile(const QString &fileName, qint64 keepSize, const QByteArray &bytes,
                  QString &error) {
  QFile file(fileName);
  const QIODevice::OpenMode mode = QIODevice::ReadWrite | QIODevice::Unbuffered;
  if (!file.open(keepSize == 0 ? mode : mode | QIODevice::ExistingOnly)) {
    error = file.errorString();
    return false;
  }
  if (file.size() < keepSize) {
    error = QStringLiteral("holds %1 bytes, %2 expected").arg(file.size()).arg(keepSize);
    return false;
  }
  if ((file.size() != keepSize && !file.resize(keepSize)) || !file.seek(keepSize) ||
      file.write(bytes) != bytes.size()) {
    error = file.errorString();
    return false;
  }
#ifdef _WIN32
  const bool synced = _commit(file.handle()) == 0;
#else
  const bool synced = ::fsync(file.handle()) == 0;
#endif
  if (!synced) {
    error = QStringLiteral("could not be synced to disk");
    return false;
  }
  error.clear();
  return true;
}
