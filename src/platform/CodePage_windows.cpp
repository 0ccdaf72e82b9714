// The ANSI code page through the Windows conversion functions.
#include "platform/CodePage.h"

#include <windows.h>

namespace {
// A character outside the Basic Multilingual Plane is one "?", as on every other platform; the
// conversion below would make one of each of its two UTF-16 halves.
std::u16string OneUnitPerCharacter(std::u16string_view text) {
  std::u16string out(text);
  std::size_t to = 0;
  for (std::size_t i = 0; i < text.size(); ++i, ++to) {
    if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      out[to] = u'?';
      ++i;
    } else {
      out[to] = text[i];
    }
  }
  out.resize(to);
  return out;
}
} // namespace

std::string ToSingleByte(std::u16string_view text) {
  if (text.empty()) return {};
  const std::u16string units = OneUnitPerCharacter(text);
  const auto *src = reinterpret_cast<const wchar_t *>(units.data());
  const int srcLen = static_cast<int>(units.size());
  // Without WC_NO_BEST_FIT_CHARS Windows writes a look-alike for what the code page lacks
  // ("t" for "ť", "L" for "Ł"): a different text, where "?" is meant.
  const DWORD flags = WC_NO_BEST_FIT_CHARS;
  int n = WideCharToMultiByte(CP_ACP, flags, src, srcLen, nullptr, 0, "?", nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, flags, src, srcLen, out.data(), n, "?", nullptr);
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
