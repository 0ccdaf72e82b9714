/*
 * Checks the plain flight records and the functions that name, advance, reset, copy and clear
 * them. The phase table fixes both the texts and the order of a flight. The record tests first
 * fill fields with values other than the defaults and then look for leftovers after Reset, Assign
 * or ClearFlight. The pilot ID test covers how typed text is split into its parts.
 */
#include <gtest/gtest.h>

#include "model/ACARSUtils.h"
#include "model/FlightData.h"

TEST(FlightPhase, NamesAndNextPhase) {
  struct Case {
    TFlightPhase phase;
    const char *name;
    TFlightPhase next;
  };
  // The next phase of each row is the phase of the row below. Deboarding is the end and returns
  // itself, so advancing once too often does no harm.
  const Case cases[] = {
      {fpNotConnected, "Not connected (to FS)", fpPreFlight},
      {fpPreFlight, "Pre-flight", fpBoarding},
      {fpBoarding, "Boarding", fpTaxiOut},
      {fpTaxiOut, "Taxi out", fpInitialClimb},
      {fpInitialClimb, "Initial climb", fpEnroute},
      {fpEnroute, "Enroute", fpLanding},
      {fpLanding, "Landing", fpTaxiIn},
      {fpTaxiIn, "Taxi in", fpDeboarding},
      {fpDeboarding, "Deboarding", fpDeboarding},
  };
  for (const Case &c : cases) {
    EXPECT_STREQ(PhaseName(c.phase), c.name);
    EXPECT_EQ(NextPhase(c.phase), c.next) << c.name;
  }
}

// A new record and a reset one differ in the phase: the first starts as not connected, the second
// goes to pre-flight. All other fields checked here return to their defaults.
TEST(FlightData, NewRecordAndReset) {
  TFlightData d;
  EXPECT_EQ(d.Phase, fpNotConnected);
  EXPECT_STREQ(PhaseName(d.Phase), "Not connected (to FS)");
  EXPECT_EQ(d.StageOut.LocalTime, 0.0);
  EXPECT_EQ(d.StageIn.Fuel, 0);

  d.Phase = fpEnroute;
  d.Crashed = true;
  d.ReadyToStart = true;
  d.NotReadyReason = nrBrakeNotSet;
  d.StageOff.Fuel = 1200;
  d.StageOff.ZuluTime = 0.25;
  d.Latitude = 50.1;
  d.TouchdownVS = -120.5;
  d.Reset();
  EXPECT_EQ(d.Phase, fpPreFlight);
  EXPECT_STREQ(PhaseName(d.Phase), "Pre-flight");
  EXPECT_FALSE(d.Crashed);
  EXPECT_FALSE(d.ReadyToStart);
  EXPECT_EQ(d.NotReadyReason, nrNone);
  EXPECT_EQ(d.StageOff.Fuel, 0);
  EXPECT_EQ(d.StageOff.ZuluTime, 0.0);
  EXPECT_EQ(d.Latitude, 0.0);
  EXPECT_EQ(d.TouchdownVS, 0.0);
}

// Every field away from its default, so that a field Assign or == left out would show.
TFlightData EveryFieldSet() {
  // Designated initializers must follow the order of declaration, and a field left out silently
  // takes its default. The numbers all differ, so two swapped fields would show. A stage point is
  // local time, zulu time, fuel.
  return {.ReadyToStart = true,
          .NotReadyReason = nrSlewMode,
          .StageOut = {0.1, 0.2, 3000},
          .StageOff = {0.3, 0.4, 2900},
          .StageOn = {0.5, 0.6, 1000},
          .StageIn = {0.7, 0.8, 900},
          .Phase = fpTaxiIn,
          .SimLocalTime = 0.71,
          .SimZuluTime = 0.81,
          .IAS = 140,
          .TakeoffSpeed = 150,
          .LandingSpeed = 130,
          .TouchdownVS = -250.25,
          .Altitude = 1200,
          .HeadingMag = 270,
          .HeadingTrue = 275,
          .GroundSpeed = 20,
          .Latitude = 48.35,
          .Longitude = 11.78,
          .Crashed = true};
}

TEST(FlightData, AssignCopiesEveryFieldAndKeepsStagePointsApart) {
  const TFlightData src = EveryFieldSet();
  // Guards the checks below: if the filled record equalled an empty one, a copy that did nothing
  // would pass.
  ASSERT_NE(src, TFlightData());

  TFlightData copy;
  copy.Assign(src);
  EXPECT_EQ(copy, src);

  // Assign over a used record: every stage point and flag is overwritten, nothing stale stays.
  TFlightData fresh;
  // One stage is set and the rest are defaults, so Assign must also carry defaults over the values
  // left from the first copy.
  fresh.StageOff = {0.9, 0.95, 42};
  copy.Assign(fresh);
  EXPECT_EQ(copy, fresh);
  // The copy's stage points are its own.
  copy.StageOff.Fuel = 7;
  EXPECT_EQ(fresh.StageOff.Fuel, 42);
}

TEST(CurrentUser, AssignPilotID) {
  struct Case {
    const char *typed, *pilotId, *hub, *number;
  };
  // Spaces around the text are dropped. The ID is upper case, the hub is the first three
  // characters in lower case and the number is the rest, which keeps its small letter in "12a".
  // Text of three characters or fewer goes wholly to the hub.
  const Case cases[] = {
      {"  abc1234 ", "ABC1234", "abc", "1234"},
      {"Ab", "AB", "ab", ""},
      {"xyz12a", "XYZ12A", "xyz", "12a"},
      {"KVR", "KVR", "kvr", ""},
  };
  for (const Case &c : cases) {
    TCurrentUser u;
    // Set beforehand to show that assigning an ID leaves the other fields of the user alone.
    u.PirepCode = QStringLiteral("keep");
    AssignPilotID(u, QString::fromUtf8(c.typed));
    EXPECT_EQ(u.PilotID, QString::fromUtf8(c.pilotId)) << c.typed;
    EXPECT_EQ(u.HubCode, QString::fromUtf8(c.hub)) << c.typed;
    EXPECT_EQ(u.PilotNumber, QString::fromUtf8(c.number)) << c.typed;
    EXPECT_EQ(u.PirepCode, QStringLiteral("keep"));
  }
}

TEST(CurrentFlight, ClearFlight) {
  TCurrentFlight f;
  f.FlightID = 77;
  f.FromICAO = QStringLiteral("EDDF");
  f.ToName = QStringLiteral("Heathrow");
  f.ToLong = -0.46;
  f.DepartureTime = 10.0;
  f.Aircraft = QStringLiteral("B737");
  f.MaxRate = 4;
  ClearFlight(f);
  EXPECT_EQ(f.FlightID, 0);
  EXPECT_TRUE(f.FromICAO.isEmpty());
  EXPECT_TRUE(f.ToName.isEmpty());
  EXPECT_EQ(f.ToLong, 0.0);
  EXPECT_EQ(f.DepartureTime, 0.0);
  EXPECT_TRUE(f.Aircraft.isEmpty());
  EXPECT_EQ(f.MaxRate, 0);
}
