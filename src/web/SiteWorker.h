#pragma once
// TSiteWorker: the program's exchanges with the airline web site on a thread of their own. The
// exchanges run one at a time in the order they were posted (the site never sees two requests of
// this program at once, nor one overtaking another), and each result is queued back to the UI
// thread: the results wait in a queue under the worker's own lock and an event tells the UI
// thread's loop to run their done, in order. Cancel and Finish break off an exchange under way
// within about 50 ms.
// Created on the UI thread, whose event loop receives the results, by the program entry (or a
// test) before everything that posts; lives until those are gone. Every method: UI thread only.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "web/SiteExchanges.h"

class TSiteWorker : public ISiteExchanges {
public:
  TSiteWorker();
  // Finish(0): an exchange under way is broken off, no result is delivered.
  ~TSiteWorker() override;
  TSiteWorker(const TSiteWorker &) = delete;
  TSiteWorker &operator=(const TSiteWorker &) = delete;

  TSiteTicket Post(TSiteExchange exchange, TDone done) override;
  void Cancel(TSiteTicket ticket) override;
  void Finish(int budgetMs) override;

  // Exchanges whose done is still to run.
  int Pending() const { return static_cast<int>(Handlers.size()); }

private:
  struct TJob {
    TSiteTicket Ticket = 0;
    TSiteExchange Exchange;
  };

  class TReceiver;

  void Run();     // the worker thread
  void Deliver(); // UI thread: the done of every result that has come

  std::unique_ptr<TReceiver> Receiver; // lives on the UI thread, told of each result
  std::map<TSiteTicket, TDone> Handlers;
  TSiteTicket LastTicket = 0;
  bool Finished = false;

  std::mutex M;
  std::condition_variable Wake;                            // a job, or the end
  std::condition_variable Idle;                            // nothing waiting and nothing under way
  std::deque<TJob> Queue;                                  // guarded by M
  std::deque<std::pair<TSiteTicket, THttpResult>> Results; // guarded by M
  TSiteTicket Running = 0;                                 // guarded by M
  bool Stopping = false;                                   // guarded by M
  std::atomic<bool> AbortRunning{false};
  std::thread Thread;
};
