// The cut recording of the restart tests plays what the whole recording plays from the cut on.
#include <gtest/gtest.h>

#include "ResumedRecording.h"

TEST(ResumedRecording, PlaysOnFromTheCut) {
  TRecordedFlight whole;
  TFlightParseError error;
  ASSERT_TRUE(TRecordedFlight::Load(ORBILOG_SOURCE_DIR "/data/flights/sample.flight", whole, error))
      << error.Text();
  for (const int cut : {0, 600, 2700, 4440}) {
    SCOPED_TRACE(cut);
    TRecordedFlight rest;
    ASSERT_TRUE(TRecordedFlight::Parse(RecordingFrom(whole, cut).toStdString(), rest, error))
        << error.Text();
    EXPECT_EQ(DateTimeToMs(rest.StartLocalTime),
              DateTimeToMs(AddSeconds(whole.StartLocalTime, cut)));
    EXPECT_EQ(rest.UtcOffsetMinutes, whole.UtcOffsetMinutes);
    EXPECT_EQ(rest.EndTime, whole.EndTime - cut);
    for (double t = 0; t <= rest.EndTime + 60; t += 7.5)
      for (int key = 0; key < fkKeyCount; ++key)
        EXPECT_NEAR(rest.ValueAt(TFlightKey(key), t), whole.ValueAt(TFlightKey(key), cut + t), 1e-9)
            << "key " << key << " at " << t;
  }
}
