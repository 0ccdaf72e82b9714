#include "workflow/Eta.h"

#include "model/NumberFormat.h"
#include "model/TextFormat.h"

namespace {
QString HourMinute(std::int64_t msOfDay) { return FormatHourMinute(MsToDateTime(msOfDay)); }
} // namespace

QString TimeToGoText(TDateTime t) {
  const std::int64_t ms = DateTimeToMs(t);
  const std::int64_t days = ms / kMsPerDay;
  QString text;
  if (days >= 1) text = QString::number(days) + QStringLiteral(" days ");
  return text + HourMinute(ms % kMsPerDay);
}

QString EtaClockText(TDateTime simZulu, TDateTime t) {
  std::int64_t ms = (DateTimeToMs(simZulu) + DateTimeToMs(t)) % kMsPerDay;
  if (ms < 0) ms += kMsPerDay;
  return HourMinute(ms);
}

TEtaResult ComputeEta(const TFlightData &data, double toLat, double toLong) {
  TEtaResult r;
  const bool airborne =
      data.Phase == fpInitialClimb || data.Phase == fpEnroute || data.Phase == fpLanding;
  if (!airborne || data.GroundSpeed <= 0) {
    r.Text = QStringLiteral("---");
    return r;
  }
  r.Shown = true;
  r.DistanceKm = GreatCircleDistance(data.Latitude, data.Longitude, toLat, toLong);
  const TDateTime t = r.DistanceKm / data.GroundSpeed / 1.852 / 24.0;
  r.Text = EtaClockText(data.SimZuluTime, t) + QStringLiteral("Z / ") + TimeToGoText(t);
  return r;
}
