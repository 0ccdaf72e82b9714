// The ANSI code page through the Windows conversion functions.
#include "platform/CodePage.h"

#include <windows.h>

std::string ToSingleByte(std::u16string_view text) {
  if (text.empty()) return {};
  const auto *src = reinterpret_cast<const wchar_t *>(text.data());
  const int srcLen = static_cast<int>(text.size());
  int n = WideCharToMultiByte(CP_ACP, 0, src, srcLen, nullptr, 0, "?", nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, src, srcLen, out.data(), n, "?", nullptr);
  return out;
}

std::u16string FromSingleByte(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int srcLen = static_cast<int>(bytes.size());
  int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), srcLen, nullptr, 0);
  std::u16string out(static_cast<std::size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), srcLen, reinterpret_cast<wchar_t *>(out.data()), n);
  return out;
}

std::string Utf8ToSingleByte(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int srcLen = static_cast<int>(utf8.size());
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), srcLen, nullptr, 0);
  std::u16string wide(static_cast<std::size_t>(n), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), srcLen, reinterpret_cast<wchar_t *>(wide.data()), n);
  return ToSingleByte(wide);
}
