#include "workflow/MainButtons.h"

TButtonStates ButtonStates(bool flightSelected, bool connected, bool tracked, TFlightPhase phase) {
  TButtonStates s;
  if (flightSelected) {
    s.StartFlight = connected && !tracked;
    s.EndFlight = phase == fpDeboarding;
  }
  s.Schedules = !tracked;
  return s;
}

QString EndFlightCaption(std::int32_t endFlightMode) {
  switch (endFlightMode) {
  case 1:
    return QStringLiteral("End flight");
  case 2:
    return QStringLiteral("File flight report (opt)");
  default:
    return QStringLiteral("File flight report");
  }
}

bool IsAccessGesture(bool shift, bool ctrl, bool alt, bool otherButtons) {
  return shift && ctrl && !alt && !otherButtons;
}

bool IsAccessCode(const QString &text, int code) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  return ok && value == code;
}
