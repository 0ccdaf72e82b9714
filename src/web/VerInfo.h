#pragma once
// The program's own file version and its comparison with the web site's version texts
// (16 hex digits: four each for Major, Minor, Release and Build). A TVersionInfo lives for one
// operation; tests build one with the numbers they need. UI thread (IsAtLeast may show a message).

#include <QString>
#include <cstdint>

#include "model/PilotInterface.h"

class TVersionInfo {
public:
  std::uint16_t Major = 0;
  std::uint16_t Minor = 0;
  std::uint16_t Release = 0;
  std::uint16_t Build = 0;

  // Reads the running program's own file version; false when it carries none.
  bool LoadFromExecutable();
  // True when this version is equal to or newer than versionText; false when older, or when the
  // text cannot be read (after showing "Wrong version returned!").
  bool IsAtLeast(const QString &versionText, IPilotMessages &messages) const;
  // "Major.Minor.Release.Build" of the program's own version; empty when it cannot be read.
  static QString OwnVersionText();
  // "Major.Minor.Release.Build" of this record.
  QString Text() const;
};

// Reads a site version text: characters 1-4, 5-8, 9-12 and 13-16 as hex numbers (either case),
// anything after the 16th ignored. False when a group is empty or holds a non-hex character;
// why, when given, then names the group.
bool ParseVersionText(const QString &text, TVersionInfo &version, QString *why = nullptr);
