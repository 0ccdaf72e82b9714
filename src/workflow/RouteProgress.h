#pragma once
// The share of the route behind the aircraft, in percent, as the position reports send it:
// measured by the straight distance still to go to the arrival airport. Pure function.

// 0 for a route whose two airports share a position; otherwise (1 - remaining / total) * 100
// with the remaining share cut at 1, and 0.001 instead of exactly 0. Positions in degrees.
double RouteProgress(double fromLat, double fromLong, double toLat, double toLong, double lat,
                     double lon);
