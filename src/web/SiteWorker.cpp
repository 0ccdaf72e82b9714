#include "web/SiteWorker.h"

#include <QMetaObject>
#include <chrono>

TSiteWorker::TSiteWorker() : Thread([this] { Run(); }) {}

TSiteWorker::~TSiteWorker() { Finish(0); }

TSiteTicket TSiteWorker::Post(TSiteExchange exchange, TDone done) {
  if (Finished) return 0;
  const TSiteTicket ticket = ++LastTicket;
  Handlers.emplace(ticket, std::move(done));
  {
    std::lock_guard lock(M);
    Queue.push_back(TJob{ticket, std::move(exchange)});
  }
  Wake.notify_one();
  return ticket;
}

void TSiteWorker::Cancel(TSiteTicket ticket) {
  if (ticket == 0) return;
  Handlers.erase(ticket);
  std::lock_guard lock(M);
  for (auto it = Queue.begin(); it != Queue.end(); ++it) {
    if (it->Ticket == ticket) {
      Queue.erase(it);
      if (Queue.empty() && Running == 0) Idle.notify_all();
      return;
    }
  }
  if (Running == ticket) AbortRunning = true;
}

void TSiteWorker::Finish(int budgetMs) {
  if (!Thread.joinable()) return;
  Finished = true;
  Handlers.clear();
  {
    std::unique_lock lock(M);
    Idle.wait_for(lock, std::chrono::milliseconds(budgetMs),
                  [this] { return Queue.empty() && Running == 0; });
    Queue.clear();
    Stopping = true;
    AbortRunning = true;
  }
  Wake.notify_all();
  Thread.join();
}

void TSiteWorker::Run() {
  for (;;) {
    TJob job;
    {
      std::unique_lock lock(M);
      Wake.wait(lock, [this] { return Stopping || !Queue.empty(); });
      if (Stopping) return;
      job = std::move(Queue.front());
      Queue.pop_front();
      Running = job.Ticket;
      AbortRunning = false;
    }
    THttpResult result = THttpClient(job.Exchange.TimeoutSeconds, &AbortRunning)
                             .PostForm(job.Exchange.Url, job.Exchange.Body);
    {
      std::lock_guard lock(M);
      Running = 0;
      if (Queue.empty()) Idle.notify_all();
      if (Stopping) return;
    }
    // Receiver outlives this thread (it is joined first), and a result still queued when the
    // receiver goes is dropped with it.
    QMetaObject::invokeMethod(
        &Receiver,
        [this, ticket = job.Ticket, result = std::move(result)]() mutable {
          Deliver(ticket, std::move(result));
        },
        Qt::QueuedConnection);
  }
}

void TSiteWorker::Deliver(TSiteTicket ticket, THttpResult result) {
  const auto it = Handlers.find(ticket);
  if (it == Handlers.end()) return; // cancelled, or the program is ending
  TDone done = std::move(it->second);
  Handlers.erase(it);
  if (done) done(result);
}
