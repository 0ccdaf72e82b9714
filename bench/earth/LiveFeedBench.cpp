// The live feed as Google Earth meets it: building the placemark, one request on a fresh loopback
// connection next to a bare server answering a fixed text, the answer latency for that one client
// while 200 idle and 14 trickling connections are held, and how long unticking the box (Stop)
// takes with them held. The baseline of the last two is the feed's former server (cpp-httplib,
// a thread per connection from a pool of 14 here), built the same way.

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackServer.h"
#include "RawHttp.h"
#include "earth/LiveFeed.h"

namespace {

using TClock = std::chrono::steady_clock;

void BM_LiveFeed_BuildDocument(benchmark::State &state) {
  TLivePosition position;
  position.Publish(245, 14.26, 50.1008);
  for (auto _ : state)
    benchmark::DoNotOptimize(BuildPlacemarkDocument(position.Read()));
}

// One GET on a new connection (Google Earth does not keep the connection between reloads).
void Request(benchmark::State &state, int port, std::size_t expectedSize) {
  for (auto _ : state) {
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(false);
    const httplib::Result res = client.Get("/");
    if (!res || res->status != 200 || res->body.size() != expectedSize) {
      state.SkipWithError("no complete answer");
      return;
    }
  }
}

void BM_LiveFeed_LoopbackRequest(benchmark::State &state) {
  TLivePosition position;
  position.Publish(245, 14.26, 50.1008);
  TLiveFeedServer server(position);
  QString error;
  if (!server.Start(0, error)) {
    state.SkipWithError(error.toStdString().c_str());
    return;
  }
  Request(state, server.Port(),
          static_cast<std::size_t>(BuildPlacemarkDocument(position.Read()).size()));
  server.Stop();
}

// A cpp-httplib server answering every method with text, as the feed's former server did (on
// every interface, a thread per connection from its pool); started at once, ended with Stop.
class TThreadPoolServer {
public:
  explicit TThreadPoolServer(std::string text) : Text(std::move(text)) {
    const auto answer = [this](const httplib::Request &, httplib::Response &res) {
      res.set_content(Text, kLiveFeedContentType);
    };
    Server.Server.Get(".*", answer);
    Server.Server.Post(".*", answer);
    Server.Start("0.0.0.0");
  }
  void Stop() { Server.Stop(); }
  int Port() const { return Server.Port(); }

private:
  std::string Text;
  TLoopbackServer Server; // last: stopped before the text its handler reads goes away
};

void BM_Baseline_BareServerRequest(benchmark::State &state) {
  TThreadPoolServer server(std::string(
      static_cast<std::size_t>(BuildPlacemarkDocument({245, 14.26, 50.1008}).size()), 'x'));
  Request(state, server.Port(),
          static_cast<std::size_t>(BuildPlacemarkDocument({245, 14.26, 50.1008}).size()));
}

// 200 idle and 14 trickling connections from 127.0.1.x (20 per address, within the feed's share
// per address), a byte every 100 ms on each trickling one, while one client on 127.0.0.1 asks
// `requests` times on fresh connections, giving up on an answer after 1 s. Reports the median,
// the 99th percentile and the requests left unanswered.
void LatencyWithHeldClients(benchmark::State &state, int port, int requests) {
  for (auto _ : state) {
    THeldConnections held(port, 200, 14, 20, 1);
    std::atomic<bool> done{false};
    std::thread trickler([&] {
      while (!done) {
        held.Trickle();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the pool is taken
    std::vector<double> ms;
    int unanswered = 0;
    for (int i = 0; i < requests; ++i) {
      const auto start = TClock::now();
      const TRawReply reply = Exchange("127.0.0.1", port, RawRequest("GET", "/", port), 1000);
      const double took = std::chrono::duration<double, std::milli>(TClock::now() - start).count();
      if (reply.Complete && reply.Status == 200)
        ms.push_back(took);
      else
        ++unanswered;
    }
    done = true;
    trickler.join();
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) {
      return ms.empty() ? 1000.0
                        : ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * ms.size()))];
    };
    // Unanswered requests count as the 1 s they waited.
    for (int i = 0; i < unanswered; ++i)
      ms.push_back(1000.0);
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["unanswered"] = unanswered;
    state.counters["held"] = held.Idle() + held.Trickling() - held.ClosedByServer();
  }
}

void BM_LiveFeed_LatencyWithHeldClients(benchmark::State &state) {
  TLivePosition position;
  TLiveFeedServer server(position);
  QString error;
  if (!server.Start(0, error)) {
    state.SkipWithError(error.toStdString().c_str());
    return;
  }
  LatencyWithHeldClients(state, server.Port(), 1000);
}

void BM_Baseline_ThreadPoolLatencyWithHeldClients(benchmark::State &state) {
  TThreadPoolServer server(BuildPlacemarkDocument({}).toStdString());
  LatencyWithHeldClients(state, server.Port(), 10);
}

// Unticking the box: Stop with 200 idle and 14 trickling connections held and a request under
// way; the time until Stop returns.
template <typename Server, typename Make>
void StopWithHeldClients(benchmark::State &state, Make make) {
  for (auto _ : state) {
    state.PauseTiming();
    Server server = make();
    const int port = server->Port();
    THeldConnections held(port, 200, 14, 20, 1);
    held.Trickle();
    std::thread asking([port] { Exchange("127.0.0.1", port, RawRequest("GET", "/", port), 3000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    state.ResumeTiming();
    server->Stop();
    state.PauseTiming();
    asking.join();
    state.ResumeTiming();
  }
}

void BM_LiveFeed_StopWithHeldClients(benchmark::State &state) {
  static TLivePosition position;
  StopWithHeldClients<std::unique_ptr<TLiveFeedServer>>(state, [] {
    auto server = std::make_unique<TLiveFeedServer>(position);
    QString error;
    server->Start(0, error);
    return server;
  });
}

void BM_Baseline_ThreadPoolStopWithHeldClients(benchmark::State &state) {
  StopWithHeldClients<std::unique_ptr<TThreadPoolServer>>(state, [] {
    return std::make_unique<TThreadPoolServer>(BuildPlacemarkDocument({}).toStdString());
  });
}

} // namespace

BENCHMARK(BM_LiveFeed_BuildDocument)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiveFeed_LoopbackRequest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_BareServerRequest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiveFeed_LatencyWithHeldClients)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_ThreadPoolLatencyWithHeldClients)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveFeed_StopWithHeldClients)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_ThreadPoolStopWithHeldClients)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
