#include "model/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>

std::size_t FormatDecimalTo(char *out, double x) {
  const auto copy = [out](const char *text) {
    std::size_t n = 0;
    for (; text[n]; ++n)
      out[n] = text[n];
    return n;
  };
  if (std::isnan(x)) return copy("NAN");
  if (std::isinf(x)) return copy(x < 0 ? "-INF" : "INF");
  if (x == 0.0) return copy("0");
  // 15 significant digits, rounded, as d.dddddddddddddde+XX.
  char sci[40];
  const char *end = std::to_chars(sci, sci + sizeof sci, x, std::chars_format::scientific, 14).ptr;
  const char *p = sci;
  const bool negative = *p == '-';
  if (negative) ++p;
  const char *e = std::find(p, end, 'e');
  const char *exponentText = e + 1;
  const bool negativeExponent = *exponentText == '-';
  if (*exponentText == '-' || *exponentText == '+') ++exponentText;
  int exponent = 0;
  std::from_chars(exponentText, end, exponent);
  if (negativeExponent) exponent = -exponent;
  char digits[16];
  int count = 0;
  for (const char *q = p; q < e; ++q)
    if (*q != '.') digits[count++] = *q;
  while (count > 1 && digits[count - 1] == '0')
    --count;
  // Value = 0.digits * 10^(exponent+1)
  const int pointPos = exponent + 1; // digits before the decimal point
  char *o = out;
  if (negative) *o++ = '-';
  if (pointPos <= 0) {
    *o++ = '0';
    *o++ = '.';
    o = std::fill_n(o, -pointPos, '0');
    o = std::copy(digits, digits + count, o);
  } else if (pointPos >= count) {
    o = std::copy(digits, digits + count, o);
    o = std::fill_n(o, pointPos - count, '0');
  } else {
    o = std::copy(digits, digits + pointPos, o);
    *o++ = '.';
    o = std::copy(digits + pointPos, digits + count, o);
  }
  return static_cast<std::size_t>(o - out);
}

std::string FormatDecimalStd(double x) {
  char text[kDecimalTextMax];
  return std::string(text, FormatDecimalTo(text, x));
}

std::string FormatClockStd(TDateTime t) {
  int h, m, s, ms;
  DecodeTime(t, h, m, s, ms);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, m, s);
  return buf;
}

double GreatCircleDistance(double lat1, double lon1, double lat2, double lon2) {
  // The cosine sum can miss 1 by a rounding error for coinciding points: they are 0 km apart.
  if (lat1 == lat2 && lon1 == lon2) return 0.0;
  const double k = std::numbers::pi / 180.0;
  double la1 = lat1 * k, la2 = lat2 * k, lo1 = lon1 * k, lo2 = lon2 * k;
  double c = std::sin(la1) * std::sin(la2) + std::cos(la1) * std::cos(la2) * std::cos(lo1 - lo2);
  c = std::clamp(c, -1.0, 1.0);
  return std::acos(c) * 6371.0;
}
