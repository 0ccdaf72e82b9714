#pragma once
// Locale-free texts for machine-read output (web requests, KML, logbook, tool output).
// Plain C++ without Qt so that the simulator tools can use them too.

#include <cstddef>
#include <string>

#include "model/TimeOfDay.h"

// Shortest decimal form with at most 15 significant digits, "." as separator, no grouping, no
// trailing zeros or point: 1.0 -> "1", -12.25 -> "-12.25". Small magnitudes are written in plain
// decimal too (0.000001 -> "0.000001", never an exponent form) because web scripts and KML readers
// must parse every value; -0 is written "0".
std::string FormatDecimalStd(double x);
// The same text written to out, which has room for kDecimalTextMax characters (no terminating
// zero); returns its length. Makes no allocation, for writers of many numbers (the route log).
constexpr std::size_t kDecimalTextMax = 352;
std::size_t FormatDecimalTo(char *out, double x);
// hh:mm:ss of the time of day of t, always with ":" (07:05:09).
std::string FormatClockStd(TDateTime t);
// Distance in kilometres between two positions in degrees: spherical law of cosines, radius
// 6371 km. Coinciding points are exactly 0 km apart, and the arc cosine's argument is clamped
// to [-1, 1] so rounding never yields NaN.
double GreatCircleDistance(double lat1, double lon1, double lat2, double lon2);
