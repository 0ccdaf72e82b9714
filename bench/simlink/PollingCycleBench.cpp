// One polling cycle (crash test, clock, rate cap, tracking step with the phase machine, commands,
// snapshot copy under the lock) on the recorded-flight source played as fast as possible, through
// the whole bundled flight: the cost the program adds to every 100 ms of the simulator's time.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "simlink/FSConnector.h"
#include "simlink/RecordedFlight.h"

namespace {

// A polling thread stepped by hand over the sample flight, with the pilot's start request sent.
struct TSteppedFlight {
  explicit TSteppedFlight(const TRecordedFlight &flight) {
    auto source = std::make_unique<TRecordedFlightSource>(flight, 0.0);
    Source = source.get();
    Thread = TFSThread::Create(std::move(source), {});
    Ok = Thread->Connect();
    Thread->RequestStartFlight();
  }
  std::shared_ptr<TFSThread> Thread;
  TRecordedFlightSource *Source = nullptr;
  bool Ok = false;
};

void BM_PollingCycle_RecordedFlight(benchmark::State &state) {
  TRecordedFlight flight;
  TFlightParseError error;
  if (!TRecordedFlight::Load(ORBILOG_SOURCE_DIR "/data/flights/sample.flight", flight, error)) {
    state.SkipWithError(error.Text().c_str());
    return;
  }
  auto stepped = std::make_unique<TSteppedFlight>(flight);
  if (!stepped->Ok) {
    state.SkipWithError("the recorded flight did not open");
    return;
  }
  TFlightData snapshot;
  std::int64_t flights = 0;
  for (auto _ : state) {
    if (stepped->Source->Finished()) {
      state.PauseTiming();
      stepped = std::make_unique<TSteppedFlight>(flight);
      ++flights;
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(stepped->Thread->RunCycle());
    stepped->Thread->GetFlightData(snapshot); // what the window's refresh takes out of it
  }
  state.counters["flights_replayed"] = static_cast<double>(flights);
  state.counters["phase"] = static_cast<double>(snapshot.Phase);
}

} // namespace

BENCHMARK(BM_PollingCycle_RecordedFlight)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
