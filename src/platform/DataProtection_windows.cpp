// Windows data protection: the Qt form of the core in DataProtectionCore_windows.cpp.
#include "platform/DataProtection.h"

#include <string>
#include <utility>

#include "platform/DataProtectionCore.h"

namespace {
const QString kTag = QStringLiteral("dp1:");

std::string Bytes(const QByteArray &bytes) {
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}
} // namespace

TDataProtection::TDataProtection(QString keyFolder) : FKeyFolder(std::move(keyFolder)) {}

bool TDataProtection::Protect(const QByteArray &plain, QString &protectedText) const {
  Error.clear();
  std::string secret = Bytes(plain), sealed, error;
  const bool ok = ProtectForUser(secret, sealed, error);
  ForgetSecret(secret);
  if (!ok) {
    Error = QString::fromStdString(error);
    return false;
  }
  protectedText =
      JoinProtectedText(kTag, QByteArray(sealed.data(), static_cast<qsizetype>(sealed.size())));
  return true;
}

bool TDataProtection::Unprotect(const QString &protectedText, QByteArray &plain) const {
  Error.clear();
  plain.clear();
  QByteArray sealed;
  if (!SplitProtectedText(protectedText, kTag, sealed)) return false;
  std::string opened, error;
  if (!UnprotectForUser(Bytes(sealed), opened, error)) {
    Error = QString::fromStdString(error);
    return false;
  }
  plain = QByteArray(opened.data(), static_cast<qsizetype>(opened.size()));
  // The secret's only other copy is in opened: overwrite it before it is freed.
  ForgetSecret(opened);
  return true;
}
