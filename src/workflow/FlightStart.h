#pragma once
// The checks and texts of starting a flight: the start pre-conditions with their messages, the
// departure questions, the route-log file name and the "Pause at TOD" default. Pure functions
// used by TMainWorkflow::btnStartFlightClick and CheckDeparture.

#include <QDate>
#include <QString>

#include "model/ACARSUtils.h"
#include "model/FlightData.h"

class TAppOptions;

// The message of the first start pre-condition that fails, or empty when the flight may start:
// phase Pre-flight, not crashed, ready to start (with the reason of NotReadyReason 1 to 4).
QString StartPreconditionMessage(const TFlightData &data);

// The last-destination question, or empty when none is asked (no last destination, or the same
// code as the flight's departure airport).
QString LastDestinationQuestion(const QString &fromIcao, const QString &lastFiledIcao);

// The question asked when the aircraft is more than 10 km from the departure airport, with the
// distance on a line of its own after it.
QString TooFarFromDepartureQuestion(const TCurrentFlight &flight, const TFlightData &data);
bool IsTooFarFromDeparture(const TCurrentFlight &flight, const TFlightData &data);

// "LoggedRoute_%.4d_%.2d_%.2d_%d.kml" of the local date and the flight number.
QString MakeRouteLogFileName(const QDate &localDate, std::int32_t flightId);
// The route log name of a flight started now: MakeRouteLogFileName, or, when a file of that name
// is already in appFolder (an earlier flight of the same number that day), the first of
// "..._2.kml", "..._3.kml" ... that is free, so no flight's route log is ever overwritten.
QString FreeRouteLogFileName(const QString &appFolder, const QDate &localDate,
                             std::int32_t flightId);

// Whether "Pause at TOD" starts ticked: the default is on and the arrival airport is at least
// DisableIfShorterThan nautical miles from the aircraft.
bool PauseAtTODDefault(const TAppOptions &options, const TCurrentFlight &flight,
                       const TFlightData &data);
