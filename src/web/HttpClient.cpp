#include "web/HttpClient.h"

#include <curl/curl.h>

namespace {
struct GlobalInit {
  GlobalInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  ~GlobalInit() { curl_global_cleanup(); }
};

void EnsureGlobalInit() { static GlobalInit init; }

struct Transfer {
  QByteArray body;
  const THttpClient::WorkBegin *onBegin = nullptr;
  const THttpClient::Work *onWork = nullptr;
  bool begun = false;
  qint64 lastReported = -1;
};

size_t WriteBody(char *data, size_t size, size_t count, void *user) {
  auto *t = static_cast<Transfer *>(user);
  t->body.append(data, static_cast<qsizetype>(size * count));
  return size * count;
}

int Progress(void *user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t) {
  auto *t = static_cast<Transfer *>(user);
  if (!t->begun && (dlTotal > 0 || dlNow > 0)) {
    t->begun = true;
    if (t->onBegin && *t->onBegin) (*t->onBegin)(dlTotal > 0 ? dlTotal : -1);
  }
  if (t->begun && dlNow != t->lastReported) {
    t->lastReported = dlNow;
    if (t->onWork && *t->onWork) (*t->onWork)(dlNow);
  }
  return 0;
}

// Runs the transfer through a multi handle of its own, so that the abort flag is looked at while
// the transfer waits for the network (libcurl's own progress calls slow down to one a second).
CURLcode Perform(CURL *curl, const std::atomic<bool> *abort) {
  CURLM *multi = curl_multi_init();
  if (!multi) return CURLE_OUT_OF_MEMORY;
  curl_multi_add_handle(multi, curl);
  CURLcode code = CURLE_OK;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      code = CURLE_SEND_ERROR;
      break;
    }
    if (running == 0) {
      int left = 0;
      const CURLMsg *message = curl_multi_info_read(multi, &left);
      code = message && message->msg == CURLMSG_DONE ? message->data.result : CURLE_RECV_ERROR;
      break;
    }
    if (abort && abort->load()) {
      code = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    curl_multi_poll(multi, nullptr, 0, abort ? 50 : 1000, nullptr);
  }
  curl_multi_remove_handle(multi, curl);
  curl_multi_cleanup(multi);
  return code;
}

// One exchange on a fresh handle. body == nullptr means GET.
THttpResult Exchange(const QString &url, const QByteArray *body, long timeout,
                     const std::atomic<bool> *abort, Transfer &transfer) {
  EnsureGlobalInit();
  THttpResult result;
  CURL *curl = curl_easy_init();
  if (!curl) {
    result.Error = QStringLiteral("Could not create an HTTP client");
    return result;
  }
  const QByteArray urlBytes = url.toUtf8();
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  curl_slist *headers = nullptr;
  headers = curl_slist_append(headers, "User-Agent:");
  headers = curl_slist_append(headers, "Accept:");
  if (body) headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");

  curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeout);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // An empty proxy overrides http_proxy, https_proxy and ALL_PROXY; "*" overrides NO_PROXY.
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  if (body) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  }

  const CURLcode code = Perform(curl, abort);
  if (code == CURLE_OK) {
    result.Completed = true;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.Status);
  } else if (code == CURLE_ABORTED_BY_CALLBACK) {
    result.Error = QStringLiteral("The exchange was broken off");
  } else {
    result.Error = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
  }
  result.Body = transfer.body;
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return result;
}
} // namespace

QString AddressTriedLine(const QString &url, const QString &error) {
  return QStringLiteral("Address tried: ") + url +
         (error.isEmpty() ? QString() : QStringLiteral(" (") + error + QLatin1Char(')'));
}

THttpResult THttpClient::PostForm(const QString &url, const QByteArray &body) const {
  Transfer transfer;
  return Exchange(url, &body, Timeout, Abort, transfer);
}

THttpResult THttpClient::Get(const QString &url, const WorkBegin &onBegin,
                             const Work &onWork) const {
  Transfer transfer;
  transfer.onBegin = &onBegin;
  transfer.onWork = &onWork;
  THttpResult result = Exchange(url, nullptr, Timeout, Abort, transfer);
  if (result.Completed && result.Status >= 400) {
    result.Completed = false;
    result.Error = QStringLiteral("HTTP/1.0 %1").arg(result.Status);
  }
  return result;
}
