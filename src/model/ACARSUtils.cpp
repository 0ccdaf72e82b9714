#include "model/ACARSUtils.h"

void ClearFlight(TCurrentFlight &flight) { flight = TCurrentFlight(); }

void AssignPilotID(TCurrentUser &user, const QString &id) {
  const QString t = id.trimmed();
  user.PilotID = t.toUpper();
  user.HubCode = t.left(3).toLower();
  user.PilotNumber = t.mid(3);
}
