#include "schedules/ScheduleText.h"

#include "platform/Platform.h"

namespace {
bool IsLowCode(QChar c) { return c.unicode() <= 32; }

// Without an early exit, so that the compiler can test many characters at a time.
bool IsAscii(QByteArrayView bytes) {
  unsigned char bits = 0;
  for (char c : bytes)
    bits |= static_cast<unsigned char>(c);
  return bits < 0x80;
}

char16_t UpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }
} // namespace

bool IsAsciiText(QStringView text) {
  char16_t bits = 0; // as IsAscii above
  for (QChar c : text)
    bits |= c.unicode();
  return bits < 0x80;
}

QStringView TrimControls(QStringView text) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && IsLowCode(text[begin]))
    ++begin;
  while (end > begin && IsLowCode(text[end - 1]))
    --end;
  return text.sliced(begin, end - begin);
}

bool IsBlankText(QStringView text) { return TrimControls(text).isEmpty(); }

QString AsciiUpper(QStringView text) {
  QString result(text.size(), Qt::Uninitialized);
  char16_t *out = reinterpret_cast<char16_t *>(result.data());
  for (qsizetype i = 0; i < text.size(); ++i)
    out[i] = UpperAscii(text[i].unicode());
  return result;
}

bool ContainsAsciiUpper(QStringView haystack, QStringView needleUpper) {
  const qsizetype n = needleUpper.size();
  if (n == 0) return true;
  const char16_t first = needleUpper[0].unicode();
  const char16_t firstLower = (first >= u'A' && first <= u'Z') ? char16_t(first + 32) : first;
  const char16_t *hay = reinterpret_cast<const char16_t *>(haystack.utf16());
  const qsizetype last = haystack.size() - n;
  for (qsizetype start = 0; start <= last; ++start) {
    if (hay[start] != first && hay[start] != firstLower) continue;
    qsizetype i = 1;
    while (i < n && UpperAscii(hay[start + i]) == needleUpper[i].unicode())
      ++i;
    if (i == n) return true;
  }
  return false;
}

QByteArray TextToCodePage(const QString &text) {
  if (IsAsciiText(text)) return text.toLatin1();
  return ToCodePage(text);
}

QString TextFromCodePage(QByteArrayView bytes) {
  if (IsAscii(bytes)) return QString::fromLatin1(bytes);
  return FromCodePage(bytes.toByteArray());
}

QString StoredText(const QString &text, int width) {
  if (IsAsciiText(text)) return text.size() > width ? text.left(width) : text;
  return FromCodePage(ToCodePage(text).left(width));
}
