#include "workflow/FlightStart.h"

#include <QFileInfo>
#include <QLocale>

#include "model/NumberFormat.h"
#include "settings/Options.h"

namespace {
// The reason's words in the start message; nothing for no reason or a value without one.
const char *NotReadyReasonText(TNotReadyReason reason) {
  switch (reason) {
  case nrCrashed:
    return "plane crashed";
  case nrSlewMode:
    return "FS in slew mode";
  case nrBrakeNotSet:
    return "parking brake not set";
  case nrNotOnGround:
    return "not on ground";
  case nrNone:
    break;
  }
  return nullptr;
}
} // namespace

QString StartPreconditionMessage(const TFlightData &data) {
  if (data.Phase != fpPreFlight)
    return QStringLiteral("FS is not yet started or initialized! Not connected to FS");
  if (data.Crashed)
    return QStringLiteral("FS aircraft is currently in crashed status! Could not start flight");
  if (!data.ReadyToStart) {
    QString text =
        QStringLiteral("Aircraft have to be on ground with parking brake set to start flight!");
    if (const char *reason = NotReadyReasonText(data.NotReadyReason))
      text += QStringLiteral(" Problem is - ") + QString::fromLatin1(reason) + QLatin1Char('!');
    return text;
  }
  return QString();
}

QString LastDestinationQuestion(const QString &fromIcao, const QString &lastFiledIcao) {
  if (lastFiledIcao.isEmpty() || lastFiledIcao == fromIcao) return QString();
  return QStringLiteral("Currently selected flight starts from ") + fromIcao +
         QStringLiteral(" but the last filed flight report (by ORBILOG) ends at ") + lastFiledIcao +
         QStringLiteral(".\rAre you sure you have selected correct flight ?");
}

QString TooFarFromDepartureQuestion(const TCurrentFlight &flight, const TFlightData &data) {
  const double km =
      GreatCircleDistance(flight.FromLat, flight.FromLong, data.Latitude, data.Longitude);
  const QLocale locale = QLocale::system(); // shown to the pilot
  return QStringLiteral("You are too far from departure airport reference point.\r"
                        "Are you sure you are at departure airport ?\r") +
         QStringLiteral("Distance to the reference point of %1: %2 km (%3 nm)")
             .arg(flight.FromICAO, locale.toString(km, 'f', 1),
                  locale.toString(km / 1.852, 'f', 1));
}

bool IsTooFarFromDeparture(const TCurrentFlight &flight, const TFlightData &data) {
  return GreatCircleDistance(flight.FromLat, flight.FromLong, data.Latitude, data.Longitude) > 10.0;
}

QString MakeRouteLogFileName(const QDate &localDate, std::int32_t flightId) {
  return QString::asprintf("LoggedRoute_%.4d_%.2d_%.2d_%d.kml", localDate.year(), localDate.month(),
                           localDate.day(), static_cast<int>(flightId));
}

QString FreeRouteLogFileName(const QString &appFolder, const QDate &localDate,
                             std::int32_t flightId) {
  const QString name = MakeRouteLogFileName(localDate, flightId);
  const QString stem = name.chopped(4); // without ".kml"
  QString free = name;
  for (int n = 2; QFileInfo::exists(appFolder + free); ++n)
    free = stem + QStringLiteral("_%1.kml").arg(n);
  return free;
}

bool PauseAtTODDefault(const TAppOptions &options, const TCurrentFlight &flight,
                       const TFlightData &data) {
  if (!options.PauseAtTODDefaultEnabled) return false;
  const double nm =
      GreatCircleDistance(flight.ToLat, flight.ToLong, data.Latitude, data.Longitude) / 1.852;
  return !(options.DisableIfShorterThan > nm);
}
