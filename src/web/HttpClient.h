#pragma once
// The one HTTP client of the program, over libcurl. Every exchange uses a fresh handle (no
// cookies, no connection reuse), HTTP/1.0, no User-Agent header, 90 s per network operation
// (connect, and no byte for 90 s while transferring) and never a proxy: the program reads no
// environment variables, so http_proxy and its kin cannot send the pilot's password elsewhere.
// Blocking: the program calls it on the site worker's thread (SiteWorker.h), tests on theirs.
// An exchange given an abort flag is broken off within about 50 ms once the flag is set.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>

struct THttpResult {
  bool Completed = false; // the exchange completed (whatever the status code)
  long Status = 0;        // HTTP status code when completed
  QByteArray Body;        // the whole response body
  QString Error;          // why the exchange failed, when it did
};

// "Address tried: <url> (<error>)": the line that follows a failed exchange's message, so that
// the pilot sees which address did not answer and why (the reason is left out when empty).
QString AddressTriedLine(const QString &url, const QString &error);

class THttpClient {
public:
  // Seconds per network operation; tests may shorten it. abort, when given, is read from the
  // exchange's thread and must outlive the client; once set, an exchange ends as failed.
  explicit THttpClient(long timeoutSeconds = 90, const std::atomic<bool> *abort = nullptr)
      : Timeout(timeoutSeconds), Abort(abort) {}

  // POST with Content-Type application/x-www-form-urlencoded; the body is sent as given.
  THttpResult PostForm(const QString &url, const QByteArray &body) const;

  // Transfer-start (expected byte count, -1 when unknown) and progress (bytes so far) callbacks.
  using WorkBegin = std::function<void(qint64 expected)>;
  using Work = std::function<void(qint64 received)>;
  // GET into memory. An HTTP error status (400 and above) counts as a failed download, with
  // Completed false and Error naming the status, as a download dialog reports it.
  THttpResult Get(const QString &url, const WorkBegin &onBegin = {}, const Work &onWork = {}) const;

private:
  long Timeout;
  const std::atomic<bool> *Abort;
};
