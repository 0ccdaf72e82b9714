#pragma once
// Test helpers for the web link: a loopback HTTP server with a configurable reply that records
// every request as received, and the pairs of a request the orbilog-site tool logged.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <httplib.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "LoopbackServer.h"
#include "QStringPrinter.h"
#include "RecordingPilot.h"
#include "SiteProcess.h"

// The loopback server answering every GET and POST with the configured reply and recording the
// request. Stops on destruction.
class TRecordingServer {
public:
  TRecordingServer() {
    const auto handler = [this](const httplib::Request &req, httplib::Response &res) {
      std::function<void()> delay;
      {
        std::lock_guard lock(mutex);
        server.Record(req);
        res.status = replyStatus;
        res.set_content(replyBody, "text/plain");
        delay = replyDelay;
      }
      if (delay) delay();
    };
    server.Server.Get(".*", handler);
    server.Server.Post(".*", handler);
    server.Start();
    port = server.Port();
  }

  QString BaseUrl() const { return server.BaseUrl(); }
  void Reply(std::string body, int status = 200) {
    std::lock_guard lock(mutex);
    replyBody = std::move(body);
    replyStatus = status;
  }
  void DelayReplies(std::function<void()> delay) {
    std::lock_guard lock(mutex);
    replyDelay = std::move(delay);
  }
  std::vector<TRecordedRequest> Requests() { return server.Requests(); }
  TRecordedRequest Last() { return server.Last(); }

  int port = -1;

private:
  std::mutex mutex;
  std::string replyBody = "OK";
  int replyStatus = 200;
  std::function<void()> replyDelay;
  TLoopbackServer server; // last: stopped before the reply settings its handler reads go away
};

// The pairs of a logged request as (key, value) strings.
inline std::vector<std::pair<QString, QString>> PairsOf(const QJsonValue &request) {
  std::vector<std::pair<QString, QString>> pairs;
  for (const QJsonValue &pair : request.toObject().value(QStringLiteral("pairs")).toArray())
    pairs.emplace_back(pair.toArray().at(0).toString(), pair.toArray().at(1).toString());
  return pairs;
}
