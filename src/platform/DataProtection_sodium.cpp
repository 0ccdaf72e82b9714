// Linux data protection: libsodium secretbox (XSalsa20-Poly1305) with a random per-user key.
// The key file "password.key" lies in the key folder, belongs to the user and is readable by
// the user alone; a key file that others could read is refused rather than trusted.
#include "platform/DataProtection.h"

#include <QDir>
#include <QFile>
#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
const QString kTag = QStringLiteral("sb1:");
const char *kKeyFileName = "password.key";

struct TKey {
  unsigned char bytes[crypto_secretbox_KEYBYTES];
  TKey() { sodium_memzero(bytes, sizeof bytes); }
  ~TKey() { sodium_memzero(bytes, sizeof bytes); }
  TKey(const TKey &) = delete;
  TKey &operator=(const TKey &) = delete;
};

QString SystemError(const QString &what, const QString &path) {
  return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

// Reads the key file; false with error when it is missing, of the wrong size or not private.
bool ReadKey(const QByteArray &path, TKey &key, QString &error) {
  const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    error = SystemError(QStringLiteral("cannot open key file"), QString::fromLocal8Bit(path));
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  if (!ok) {
    error = SystemError(QStringLiteral("cannot inspect key file"), QString::fromLocal8Bit(path));
  } else if (!S_ISREG(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
    error =
        QStringLiteral("key file %1 is not private to this user").arg(QString::fromLocal8Bit(path));
    ok = false;
  } else if (st.st_size != static_cast<off_t>(sizeof key.bytes)) {
    error = QStringLiteral("key file %1 has the wrong size").arg(QString::fromLocal8Bit(path));
    ok = false;
  } else {
    ok = ::read(fd, key.bytes, sizeof key.bytes) == static_cast<ssize_t>(sizeof key.bytes);
    if (!ok)
      error = SystemError(QStringLiteral("cannot read key file"), QString::fromLocal8Bit(path));
  }
  ::close(fd);
  return ok;
}

// Creates a new random key file unless one exists. The key is written to a private temporary
// file first and linked into place, so a second process never sees half a key.
bool CreateKeyIfMissing(const QString &folder, const QByteArray &path, QString &error) {
  if (::access(path.constData(), F_OK) == 0) return true;
  if (!QDir().mkpath(folder)) {
    error = QStringLiteral("cannot create folder %1").arg(folder);
    return false;
  }
  ::chmod(QFile::encodeName(folder).constData(), 0700);
  const QByteArray temp = path + ".tmp." + QByteArray::number(static_cast<qint64>(::getpid())) +
                          "." + QByteArray::number(randombytes_random());
  const int fd =
      ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = SystemError(QStringLiteral("cannot create key file"), QString::fromLocal8Bit(temp));
    return false;
  }
  TKey key;
  crypto_secretbox_keygen(key.bytes);
  const bool written =
      ::write(fd, key.bytes, sizeof key.bytes) == static_cast<ssize_t>(sizeof key.bytes) &&
      ::fsync(fd) == 0;
  ::close(fd);
  bool ok = written;
  if (!written) {
    error = SystemError(QStringLiteral("cannot write key file"), QString::fromLocal8Bit(temp));
  } else if (::link(temp.constData(), path.constData()) != 0 && errno != EEXIST) {
    error = SystemError(QStringLiteral("cannot install key file"), QString::fromLocal8Bit(path));
    ok = false;
  }
  ::unlink(temp.constData());
  return ok;
}

bool SodiumReady(QString &error) {
  static const bool ready = sodium_init() >= 0;
  if (!ready) error = QStringLiteral("libsodium could not be initialised");
  return ready;
}
} // namespace

TDataProtection::TDataProtection(QString keyFolder) : FKeyFolder(std::move(keyFolder)) {
  if (!FKeyFolder.endsWith(QLatin1Char('/'))) FKeyFolder += QLatin1Char('/');
}

bool TDataProtection::Protect(const QByteArray &plain, QString &protectedText) const {
  Error.clear();
  if (!SodiumReady(Error)) return false;
  const QByteArray path = QFile::encodeName(FKeyFolder + QLatin1String(kKeyFileName));
  TKey key;
  if (!CreateKeyIfMissing(FKeyFolder, path, Error) || !ReadKey(path, key, Error)) return false;

  QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
  auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char *>(plain.constData()),
                        static_cast<unsigned long long>(plain.size()), nonce, key.bytes);
  protectedText = JoinProtectedText(kTag, sealed);
  return true;
}

bool TDataProtection::Unprotect(const QString &protectedText, QByteArray &plain) const {
  Error.clear();
  plain.clear();
  QByteArray sealed;
  if (!SplitProtectedText(protectedText, kTag, sealed)) return false;
  const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
  if (sealed.size() < overhead) {
    Error = QStringLiteral("damaged protected value");
    return false;
  }
  if (!SodiumReady(Error)) return false;
  TKey key;
  if (!ReadKey(QFile::encodeName(FKeyFolder + QLatin1String(kKeyFileName)), key, Error))
    return false;
  const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
  QByteArray result(sealed.size() - overhead, '\0');
  if (crypto_secretbox_open_easy(
          reinterpret_cast<unsigned char *>(result.data()), nonce + crypto_secretbox_NONCEBYTES,
          static_cast<unsigned long long>(sealed.size() - crypto_secretbox_NONCEBYTES), nonce,
          key.bytes) != 0) {
    Error = QStringLiteral("the value was not protected with this user's key");
    return false;
  }
  plain = result;
  return true;
}
