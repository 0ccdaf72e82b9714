// One live feed answer as Google Earth gets it: building the placemark from the published
// position, and a whole request on a fresh loopback connection. The baseline is a bare server of
// the same library answering a fixed text of the same length, so the difference is ours.

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <sys/socket.h>

#include <string>
#include <thread>

#include "earth/LiveFeed.h"

namespace {

void BM_LiveFeed_BuildDocument(benchmark::State &state) {
  TLivePosition position;
  position.Publish(245, 14.26, 50.1008);
  for (auto _ : state) benchmark::DoNotOptimize(BuildPlacemarkDocument(position.Read()));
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
  Request(state, server.Port(), static_cast<std::size_t>(BuildPlacemarkDocument(position.Read()).size()));
  server.Stop();
}

void BM_Baseline_BareServerRequest(benchmark::State &state) {
  const std::string fixed(static_cast<std::size_t>(BuildPlacemarkDocument({245, 14.26, 50.1008}).size()), 'x');
  httplib::Server server;
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  server.Get("/", [&](const httplib::Request &, httplib::Response &res) {
    res.set_content(fixed, kLiveFeedContentType);
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread listener([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::yield();
  Request(state, port, fixed.size());
  server.stop();
  listener.join();
}

} // namespace

BENCHMARK(BM_LiveFeed_BuildDocument)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiveFeed_LoopbackRequest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_BareServerRequest)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
