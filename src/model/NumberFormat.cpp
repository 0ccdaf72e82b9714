#include "model/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>

std::string FormatDecimalStd(double x) {
  if (std::isnan(x)) return "NAN";
  if (std::isinf(x)) return x < 0 ? "-INF" : "INF";
  if (x == 0.0) return "0";
  // 15 significant digits, rounded, as d.dddddddddddddde+XX.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
  std::string sci(buf, res.ptr);
  bool negative = sci[0] == '-';
  if (negative) sci.erase(0, 1);
  std::size_t e = sci.find('e');
  int exponent = std::stoi(sci.substr(e + 1));
  std::string digits;
  for (std::size_t i = 0; i < e; ++i)
    if (sci[i] != '.') digits += sci[i];
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // Value = 0.digits * 10^(exponent+1)
  int pointPos = exponent + 1; // digits before the decimal point
  std::string out;
  if (pointPos <= 0) {
    out = "0." + std::string(static_cast<std::size_t>(-pointPos), '0') + digits;
  } else if (static_cast<std::size_t>(pointPos) >= digits.size()) {
    out = digits + std::string(static_cast<std::size_t>(pointPos) - digits.size(), '0');
  } else {
    out = digits.substr(0, static_cast<std::size_t>(pointPos)) + "." +
          digits.substr(static_cast<std::size_t>(pointPos));
  }
  return negative ? "-" + out : out;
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
