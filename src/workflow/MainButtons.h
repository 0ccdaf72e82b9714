#pragma once
// The rules behind the main window's workflow buttons, the report button's caption and the
// hidden access-code box, kept as plain functions so that they can be checked without a window.

#include <QString>
#include <cstdint>

#include "model/FlightData.h"

struct TButtonStates {
  bool StartFlight = false;
  bool EndFlight = false;
  bool Schedules = false;
};

// Start: a flight selected, the simulator link connected and no flight tracked. Report: a flight
// selected and the phase Deboarding. "Select flight": no flight tracked.
TButtonStates ButtonStates(bool flightSelected, bool connected, bool tracked, TFlightPhase phase);

// "End flight" (1), "File flight report (opt)" (2), "File flight report" (0 and anything else).
QString EndFlightCaption(std::int32_t endFlightMode);

// Whether the modifiers of a mouse-button release open the access-code box: Shift and Ctrl held,
// no Alt and no other mouse button.
bool IsAccessGesture(bool shift, bool ctrl, bool alt, bool otherButtons);
// Whether the text typed into the box is the code (whole number; blanks around it allowed).
bool IsAccessCode(const QString &text, int code);
