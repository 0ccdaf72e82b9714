#include "workflow/RouteProgress.h"

#include "model/NumberFormat.h"

double RouteProgress(double fromLat, double fromLong, double toLat, double toLong, double lat,
                     double lon) {
  const double total = GreatCircleDistance(fromLat, fromLong, toLat, toLong);
  if (total == 0.0) return 0.0;
  double ratio = GreatCircleDistance(lat, lon, toLat, toLong) / total;
  if (ratio > 1.0) ratio = 1.0;
  double progress = (1.0 - ratio) * 100.0;
  if (progress == 0.0) progress = 0.001;
  return progress;
}
