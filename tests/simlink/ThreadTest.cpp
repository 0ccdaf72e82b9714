// The real polling thread: connect retry, stop, self-release and a whole recorded flight.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "SimTestSupport.h"
#include "model/NumberFormat.h"
#include "simlink/RecordedFlight.h"

using namespace std::chrono_literals;

namespace {
// A link that tells when it is destroyed (the thread object owns it).
class TWatchedLink : public TMemoryLink {
public:
  explicit TWatchedLink(std::atomic<bool> &destroyed) : Destroyed(destroyed) {}
  ~TWatchedLink() override { Destroyed = true; }

private:
  std::atomic<bool> &Destroyed;
};

template <class Pred> bool WaitUntil(Pred pred, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}
} // namespace

TEST(FSThread, ConnectRetriesUntilTheLinkOpens) {
  auto owned = std::make_unique<TFaultyLink>();
  TFaultyLink *link = owned.get();
  link->RefuseOpens(2);
  link->SetInt16(fso::OnGround, 1);
  auto thread = TFSThread::Create(std::move(owned), {});
  ASSERT_TRUE(thread->Start());
  EXPECT_FALSE(thread->Start());
  EXPECT_FALSE(thread->RunCycle()) << "no stepping of a running thread";
  TFlightData data;
  thread->GetFlightData(data);
  EXPECT_EQ(data.Phase, fpNotConnected);
  EXPECT_TRUE(WaitUntil(
      [&] {
        thread->GetFlightData(data);
        return data.Phase == fpPreFlight;
      },
      10s));
  thread->Terminate();
  ASSERT_TRUE(thread->WaitFor(5s));
  EXPECT_EQ(link->OpenAttempts(), 3);
  EXPECT_FALSE(link->IsOpen()) << "closed when the body ends";
}

TEST(FSThread, StopsWhileNoSimulatorAnswers) {
  // Counts the open attempts where the test thread may look at them.
  class TRefusingLink : public TMemoryLink {
  public:
    explicit TRefusingLink(std::atomic<int> &attempts) : Attempts(attempts) {}
    bool IpcOpen(int) override {
      ++Attempts;
      return false;
    }

  private:
    std::atomic<int> &Attempts;
  };
  std::atomic<int> attempts{0};
  auto thread = TFSThread::Create(std::make_unique<TRefusingLink>(attempts), {});
  thread->Start();
  EXPECT_TRUE(WaitUntil([&] { return attempts.load() >= 2; }, 10s)) << "retried after 500 ms";
  EXPECT_FALSE(thread->WaitFor(0ms));
  TFlightData data;
  thread->GetFlightData(data);
  EXPECT_EQ(data.Phase, fpNotConnected);
  thread->Terminate();
  ASSERT_TRUE(thread->WaitFor(5s));
}

TEST(FSThread, FreesItselfWhenTheOwnerLetsGo) {
  std::atomic<bool> destroyed{false};
  auto owned = std::make_unique<TWatchedLink>(destroyed);
  owned->SetInt16(fso::OnGround, 1);
  auto thread = TFSThread::Create(std::move(owned), {});
  ASSERT_TRUE(thread->Start());
  // Let go while the body is really polling (connected), not before it has begun.
  TFlightData data;
  ASSERT_TRUE(WaitUntil(
      [&] {
        thread->GetFlightData(data);
        return data.Phase == fpPreFlight;
      },
      10s));
  thread->Terminate();
  thread.reset(); // the main window forgets the thread without waiting
  EXPECT_TRUE(WaitUntil([&] { return destroyed.load(); }, 10s));
}

TEST(FSThread, PlaysTheSampleFlight) {
  TRecordedFlight flight;
  TFlightParseError error;
  ASSERT_TRUE(
      TRecordedFlight::Load(ORBILOG_SOURCE_DIR "/data/flights/sample.flight", flight, error))
      << error.Text();
  auto owned = std::make_unique<TRecordedFlightSource>(std::move(flight), 0.0);
  TRecordedFlightSource *source = owned.get();
  auto thread = TFSThread::Create(std::move(owned), {});
  thread->SetStageMessages(true, true, true, true);
  thread->RequestStartFlight(); // pending until the link opens
  ASSERT_TRUE(thread->Start());

  TFlightData data;
  TFlightPhase highest = fpNotConnected;
  const bool arrived = WaitUntil(
      [&] {
        thread->GetFlightData(data);
        EXPECT_GE(data.Phase == fpLanding ? fpEnroute : data.Phase,
                  highest == fpLanding ? fpEnroute : highest)
            << "phases only move forward";
        highest = data.Phase;
        return data.Phase == fpDeboarding;
      },
      120s);
  thread->Terminate();
  ASSERT_TRUE(thread->WaitFor(10s));
  ASSERT_TRUE(arrived) << "phase " << int(data.Phase);

  EXPECT_FALSE(data.Crashed);
  EXPECT_EQ(data.StageOut.LocalTime, EncodeTime(10, 0, 0));
  EXPECT_EQ(data.StageOut.ZuluTime, EncodeTime(8, 0, 0));
  EXPECT_EQ(data.StageIn.LocalTime, EncodeTime(10, 58, 0));
  EXPECT_GT(data.StageOff.LocalTime, data.StageOut.LocalTime);
  EXPECT_GT(data.StageOn.LocalTime, data.StageOff.LocalTime);
  EXPECT_GT(data.StageOut.Fuel, data.StageOff.Fuel);
  EXPECT_GT(data.StageOff.Fuel, data.StageOn.Fuel);
  EXPECT_GE(data.StageOn.Fuel, data.StageIn.Fuel);
  EXPECT_GT(data.StageIn.Fuel, 4000);
  EXPECT_LT(data.TouchdownVS, 0.0);
  EXPECT_GT(data.TakeoffSpeed, 55);
  EXPECT_LT(GreatCircleDistance(data.Latitude, data.Longitude, 48.1103, 16.5697), 2.0);
  int messages = 0;
  for (const TLinkWrite &w : source->Writes())
    messages += w.Offset == fso::MessageText;
  EXPECT_EQ(messages, 4);
}
