// Windows data protection: CryptProtectData bound to the current user's logon credentials.
#include "platform/DataProtection.h"

#include <windows.h> // before dpapi.h, which relies on its types and macros

#include <dpapi.h>

#include <utility>

namespace {
const QString kTag = QStringLiteral("dp1:");
} // namespace

TDataProtection::TDataProtection(QString keyFolder) : m_keyFolder(std::move(keyFolder)) {}

bool TDataProtection::Protect(const QByteArray &plain, QString &protectedText) const {
  m_error.clear();
  DATA_BLOB in{static_cast<DWORD>(plain.size()),
               reinterpret_cast<BYTE *>(const_cast<char *>(plain.constData()))};
  DATA_BLOB out{0, nullptr};
  if (!CryptProtectData(&in, L"ORBILOG", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                        &out)) {
    m_error = QStringLiteral("CryptProtectData failed (error %1)").arg(GetLastError());
    return false;
  }
  const QByteArray sealed(reinterpret_cast<const char *>(out.pbData),
                          static_cast<qsizetype>(out.cbData));
  LocalFree(out.pbData);
  protectedText = JoinProtectedText(kTag, sealed);
  return true;
}

bool TDataProtection::Unprotect(const QString &protectedText, QByteArray &plain) const {
  m_error.clear();
  plain.clear();
  QByteArray sealed;
  if (!SplitProtectedText(protectedText, kTag, sealed)) return false;
  DATA_BLOB in{static_cast<DWORD>(sealed.size()),
               reinterpret_cast<BYTE *>(const_cast<char *>(sealed.constData()))};
  DATA_BLOB out{0, nullptr};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out)) {
    m_error = QStringLiteral("CryptUnprotectData failed (error %1)").arg(GetLastError());
    return false;
  }
  plain =
      QByteArray(reinterpret_cast<const char *>(out.pbData), static_cast<qsizetype>(out.cbData));
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return true;
}
