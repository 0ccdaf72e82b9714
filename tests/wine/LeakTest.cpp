// Nothing the Windows client or the polling thread allocates outlives them: after many opens and
// closes, and many thread lifetimes, this process holds the same handles, mapped views, threads,
// global atoms and named sections as before. (Wine answers 0 to GetProcessHandleCount, so the
// handles are counted in the system's handle table.)
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "WineSupport.h"
#include "simlink/FSConnector.h"

using namespace std::chrono_literals;

namespace {

// One pilot's session: open, a cycle's worth of reads, close.
bool OpenReadClose() {
  auto link = NewFsuipcClient();
  if (!link->IpcOpen(0)) return false;
  std::uint8_t clock[5] = {}, onGround[2] = {};
  const bool ok =
      link->IpcRead(0x0238, 5, clock) && link->IpcRead(0x0366, 2, onGround) && link->IpcProcess();
  link->IpcClose();
  return ok;
}

bool ThreadLifetime(bool connects) {
  auto thread = TFSThread::Create(NewFsuipcClient(), {});
  if (!thread->Start()) return false;
  bool ok = true;
  if (connects) {
    ok = WaitUntil(
        [&] {
          TFlightData data;
          thread->GetFlightData(data);
          return data.Phase == fpPreFlight;
        },
        30s);
  }
  thread->Terminate();
  return thread->WaitFor(10s) && ok;
}

// Threads end a moment after their body reports the end; counts are compared once they have.
TProcessResources Settled(const TProcessResources &baseline) {
  WaitUntil(
      [&] {
        return CountThreads() <= baseline.Threads && CountHandles() <= baseline.Handles.size();
      },
      10s);
  return CountResources();
}

} // namespace

TEST(Leaks, OpenCloseCyclesLeaveNothingBehind) {
  TResponderProcess sim({"--set", "0x0366", "2", "1"});
  ASSERT_TRUE(sim.Ready());
  // The first cycles load what the process keeps for good (libraries, the object directory).
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(OpenReadClose());
  const TProcessResources before = CountResources();
  ASSERT_FALSE(before.Handles.empty()) << "the handle table can be read";

  int failures = 0;
  for (int i = 0; i < 1000; ++i)
    if (!OpenReadClose()) ++failures;
  EXPECT_EQ(failures, 0);
  // The refused paths as well: a second open while one is open, and no simulator at all.
  {
    auto first = NewFsuipcClient();
    ASSERT_TRUE(first->IpcOpen(0));
    for (int i = 0; i < 100; ++i)
      EXPECT_FALSE(NewFsuipcClient()->IpcOpen(0));
    first->IpcClose();
  }
  EXPECT_EQ(Differences(before, Settled(before)), "");

  ASSERT_TRUE(sim.Close());
  const TProcessResources withoutSimulator = CountResources();
  for (int i = 0; i < 100; ++i)
    EXPECT_FALSE(NewFsuipcClient()->IpcOpen(0));
  EXPECT_EQ(Differences(withoutSimulator, Settled(withoutSimulator)), "");
  EXPECT_EQ(sim.Log().Requests.size(), (3u + 1000u) * 2u + 1u);
}

TEST(Leaks, ThreadLifetimesLeaveNothingBehind) {
  TResponderProcess sim({"--set", "0x0366", "2", "1"});
  ASSERT_TRUE(sim.Ready());
  // The thread runtime gives its own lock an event the first time two threads contend for it,
  // and keeps it: a burst of threads that start and end side by side makes that happen before
  // the count. (Each lives past its detach, as the polling thread does.)
  const TProcessResources start = CountResources();
  for (int i = 0; i < 200; ++i)
    std::thread([] { std::this_thread::sleep_for(10ms); }).detach();
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(ThreadLifetime(true));
  const TProcessResources before = Settled(start);
  ASSERT_EQ(before.Threads, start.Threads) << "the burst is over";

  int failures = 0;
  for (int i = 0; i < 100; ++i)
    if (!ThreadLifetime(true)) ++failures;
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(Differences(before, Settled(before)), "");

  // Threads stopped while they still wait for a simulator.
  ASSERT_TRUE(sim.Close());
  const TProcessResources withoutSimulator = Settled(CountResources());
  for (int i = 0; i < 20; ++i)
    EXPECT_TRUE(ThreadLifetime(false));
  EXPECT_EQ(Differences(withoutSimulator, Settled(withoutSimulator)), "");
}
