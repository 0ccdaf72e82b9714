// CryptProtectData and CryptUnprotectData on bytes, without a user interface.
#include "platform/DataProtectionCore.h"

#include <windows.h> // before dpapi.h, which relies on its types and macros

#include <dpapi.h>

namespace {
DATA_BLOB BlobOf(const std::string &bytes) {
  return {static_cast<DWORD>(bytes.size()),
          reinterpret_cast<BYTE *>(const_cast<char *>(bytes.data()))};
}

std::string Failure(const char *call) {
  const DWORD code = GetLastError();
  return std::string(call) + " failed (error " + std::to_string(code) + ")";
}
} // namespace

bool ProtectForUser(const std::string &plain, std::string &sealed, std::string &error) {
  error.clear();
  DATA_BLOB in = BlobOf(plain);
  DATA_BLOB out{0, nullptr};
  if (!CryptProtectData(&in, L"ORBILOG", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                        &out)) {
    error = Failure("CryptProtectData");
    return false;
  }
  sealed.assign(reinterpret_cast<const char *>(out.pbData), out.cbData);
  LocalFree(out.pbData);
  return true;
}

bool UnprotectForUser(const std::string &sealed, std::string &plain, std::string &error) {
  error.clear();
  plain.clear();
  DATA_BLOB in = BlobOf(sealed);
  DATA_BLOB out{0, nullptr};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out)) {
    error = Failure("CryptUnprotectData");
    return false;
  }
  plain.assign(reinterpret_cast<const char *>(out.pbData), out.cbData);
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return true;
}

void ForgetSecret(std::string &plain) {
  SecureZeroMemory(plain.data(), plain.size());
  plain.clear();
}
