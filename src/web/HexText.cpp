#include "web/HexText.h"

bool ParseHexGroup(const QString &group, std::uint16_t &value) {
  if (group.isEmpty() || group.size() > 4) return false;
  unsigned result = 0;
  for (const QChar c : group) {
    const char16_t u = c.unicode();
    unsigned digit;
    if (u >= u'0' && u <= u'9')
      digit = u - u'0';
    else if (u >= u'a' && u <= u'f')
      digit = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
      digit = u - u'A' + 10;
    else
      return false;
    result = result * 16 + digit;
  }
  value = static_cast<std::uint16_t>(result);
  return true;
}
