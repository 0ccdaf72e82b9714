#pragma once
// Reading groups of hex digits (either letter case) as 16-bit numbers, for the version texts of
// the web site and the legacy password form. Pure functions.

#include <QString>
#include <cstdint>

// True when group is 1 to 4 hex digits and nothing else; value is then its number.
bool ParseHexGroup(const QString &group, std::uint16_t &value);
