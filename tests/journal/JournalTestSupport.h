/*
 * Supplies the journal tests with one filled journal and an exact comparison. A test takes
 * FullJournal, changes or writes it, reads it back and passes both journals to ExpectSameJournal,
 * which hands the four stage points to ExpectSameStage. Doubles are compared for equality without
 * a tolerance, because a journal must give back the very same values. A field added to the journal
 * has to be added to both the filled journal and the comparison, or its loss goes unnoticed.
 */
#pragma once
// A fully filled flight journal and a field-by-field comparison, for the journal tests.

#include <gtest/gtest.h>

#include "QStringPrinter.h"
#include "journal/FlightJournal.h"

// Every field away from its default, with values that a lossy format would change: times with
// milliseconds, a timetable time code, coordinates needing 17 digits, non-ASCII names.
inline TFlightJournal FullJournal() {
  TFlightJournal j;
  j.PilotID = QStringLiteral("KVR0001");
  TCurrentFlight &f = j.Flight;
  f.FlightID = 1204;
  f.FromName = QStringLiteral("Praha Ruzyně");
  f.FromICAO = QStringLiteral("LKPR");
  f.FromLat = 50.100833333333334;
  f.FromLong = 14.26;
  f.ToName = QStringLiteral("Wien \"Schwechat\" <VIE>");
  f.ToICAO = QStringLiteral("LOWW");
  f.ToLat = 48.110277777777775;
  f.ToLong = -16.569722222222222;
  // Departure is an ordinary time of day and arrival a code of 1 or more, so one flight covers
  // both written forms.
  f.DepartureTime = EncodeTime(10, 0, 0);
  f.ArrivalTime = 20.0; // "nighttime"
  f.Aircraft = QStringLiteral("B737-800");
  f.MaxRate = 4;
  TFlightData &p = j.Progress;
  p.Phase = fpEnroute;
  p.StageOut = {EncodeTime(10, 0, 0), EncodeTime(8, 0, 0), 6000};
  p.StageOff = {EncodeTime(10, 12, 31, 250), EncodeTime(8, 12, 31, 250), 5800};
  // The last millisecond of a day, a time just after midnight and a negative fuel value: the ends
  // of the range must survive too.
  p.StageOn = {EncodeTime(23, 59, 59, 999), EncodeTime(0, 0, 1), -5};
  p.StageIn = {0.0, 0.0, 0};
  p.TakeoffSpeed = 152;
  p.LandingSpeed = 138;
  p.TouchdownVS = -768.946875;
  // The offset is in seconds: 7200 is +02:00. The 5 milliseconds must be written as .005, with
  // their leading zeros.
  j.StartedAt = QDateTime(QDate(2012, 6, 9), QTime(10, 0, 0, 5), Qt::OffsetFromUTC, 7200);
  j.RouteLogFileName = QStringLiteral("LoggedRoute_2012_06_09_1204_2.kml");
  // The tests of the format rely on there being exactly three points, and on their values.
  j.RoutePoints = {{50.1, 14.26, 1000},
                   {50.123456789012345, 14.987654321098765, -13},
                   {-0.000001, 179.99999999999997, 41000}};
  // The three times differ, so a reader that mixed them up would fail the comparison.
  j.LastRoutePointTime = 1339228800123;
  j.LastRouteSaveTime = 1339228790000;
  j.LastEtaTime = 1339228801000;
  j.PauseAtTOD = true;
  j.PauseAtTODFired = false;
  // An unfiled report is a kept one, so the request below must not be empty or the reader refuses
  // the journal.
  j.Report = TReportState::Unfiled;
  j.Request = {{QStringLiteral("action"), QStringLiteral("pirep")},
               {QStringLiteral("comment"), QStringLiteral("smooth & \"quiet\" — ok")}};
  j.ClosingStepsDone = csWithdrawn | csLogged;
  return j;
}

// The name of the stage goes into each message, since the expressions a and b look the same for
// all four stages.
inline void ExpectSameStage(const TStagePointData &a, const TStagePointData &b, const char *name) {
  EXPECT_EQ(a.LocalTime, b.LocalTime) << name;
  EXPECT_EQ(a.ZuluTime, b.ZuluTime) << name;
  EXPECT_EQ(a.Fuel, b.Fuel) << name;
}

inline void ExpectSameJournal(const TFlightJournal &a, const TFlightJournal &b) {
  EXPECT_EQ(a.PilotID, b.PilotID);
  const TCurrentFlight &f = a.Flight, &g = b.Flight;
  EXPECT_EQ(f.FlightID, g.FlightID);
  EXPECT_EQ(f.FromName, g.FromName);
  EXPECT_EQ(f.FromICAO, g.FromICAO);
  EXPECT_EQ(f.FromLat, g.FromLat);
  EXPECT_EQ(f.FromLong, g.FromLong);
  EXPECT_EQ(f.ToName, g.ToName);
  EXPECT_EQ(f.ToICAO, g.ToICAO);
  EXPECT_EQ(f.ToLat, g.ToLat);
  EXPECT_EQ(f.ToLong, g.ToLong);
  EXPECT_EQ(f.DepartureTime, g.DepartureTime);
  EXPECT_EQ(f.ArrivalTime, g.ArrivalTime);
  EXPECT_EQ(f.Aircraft, g.Aircraft);
  EXPECT_EQ(f.MaxRate, g.MaxRate);
  EXPECT_EQ(a.Progress.Phase, b.Progress.Phase);
  ExpectSameStage(a.Progress.StageOut, b.Progress.StageOut, "OUT");
  ExpectSameStage(a.Progress.StageOff, b.Progress.StageOff, "OFF");
  ExpectSameStage(a.Progress.StageOn, b.Progress.StageOn, "ON");
  ExpectSameStage(a.Progress.StageIn, b.Progress.StageIn, "IN");
  EXPECT_EQ(a.Progress.TakeoffSpeed, b.Progress.TakeoffSpeed);
  EXPECT_EQ(a.Progress.LandingSpeed, b.Progress.LandingSpeed);
  EXPECT_EQ(a.Progress.TouchdownVS, b.Progress.TouchdownVS);
  EXPECT_EQ(a.StartedAt, b.StartedAt);
  // Two QDateTime values are equal when they mean the same instant, whatever their offsets.
  // 00:30+02:00 equals 22:30 UTC of the day before, so the date needs a check of its own.
  EXPECT_EQ(a.StartedAt.date(), b.StartedAt.date()) << "the local date names the route log";
  EXPECT_EQ(a.RouteLogFileName, b.RouteLogFileName);
  // Stops before the loop can index past the end of the shorter list. It leaves this function
  // only, so the fields below go uncompared and the calling test carries on.
  ASSERT_EQ(a.RoutePoints.size(), b.RoutePoints.size());
  for (std::size_t i = 0; i < a.RoutePoints.size(); ++i) {
    EXPECT_EQ(a.RoutePoints[i].Latitude, b.RoutePoints[i].Latitude) << i;
    EXPECT_EQ(a.RoutePoints[i].Longitude, b.RoutePoints[i].Longitude) << i;
    EXPECT_EQ(a.RoutePoints[i].Altitude, b.RoutePoints[i].Altitude) << i;
  }
  EXPECT_EQ(a.LastRoutePointTime, b.LastRoutePointTime);
  EXPECT_EQ(a.LastRouteSaveTime, b.LastRouteSaveTime);
  EXPECT_EQ(a.LastEtaTime, b.LastEtaTime);
  EXPECT_EQ(a.PauseAtTOD, b.PauseAtTOD);
  EXPECT_EQ(a.PauseAtTODFired, b.PauseAtTODFired);
  EXPECT_EQ(a.Report, b.Report);
  EXPECT_EQ(a.Request, b.Request);
  EXPECT_EQ(a.ClosingStepsDone, b.ClosingStepsDone);
}
