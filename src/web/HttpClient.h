#pragma once
// The one HTTP client of the program, over libcurl. Every exchange uses a fresh handle (no
// cookies, no connection reuse), HTTP/1.0, no User-Agent header and 90 s per network operation
// (connect, and no byte for 90 s while transferring). Blocking; called on the UI thread.

#include <QByteArray>
#include <QString>
#include <functional>

struct THttpResult {
  bool Completed = false; // the exchange completed (whatever the status code)
  long Status = 0;        // HTTP status code when completed
  QByteArray Body;        // the whole response body
  QString Error;          // why the exchange failed, when it did
};

class THttpClient {
public:
  // Seconds per network operation; tests may shorten it.
  explicit THttpClient(long timeoutSeconds = 90) : m_timeout(timeoutSeconds) {}

  // POST with Content-Type application/x-www-form-urlencoded; the body is sent as given.
  THttpResult PostForm(const QString &url, const QByteArray &body) const;

  // Transfer-start (expected byte count, -1 when unknown) and progress (bytes so far) callbacks.
  using WorkBegin = std::function<void(qint64 expected)>;
  using Work = std::function<void(qint64 received)>;
  // GET into memory. An HTTP error status (400 and above) counts as a failed download, with
  // Completed false and Error naming the status, as a download dialog reports it.
  THttpResult Get(const QString &url, const WorkBegin &onBegin = {}, const Work &onWork = {}) const;

private:
  long m_timeout;
};
