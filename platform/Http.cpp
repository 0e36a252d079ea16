/*
 * Performs blocking GET and HEAD requests through libcurl and turns the outcome into an HttpReply.
 * Both kinds go through one routine, which checks the address, sets up a fresh handle for the
 * call, runs the transfer and then sorts the result into cancelled, too large, transfer error, bad
 * status or success. While it runs, libcurl calls back to collect the body under the cap and to
 * poll the caller's cancel flag. The modification-date lookup is a HEAD request on top of that.
 */
#include "platform/Http.h"

#include "platform/log.h"

#include <QTimeZone>
#include <QUrl>

#include <curl/curl.h>

#include <mutex>

namespace zm {
namespace {

// libcurl's global setup must run before handles are made; call_once lets the first caller do it
// while other threads wait.
void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
  QByteArray* body;
  qint64 cap;
  bool overflow = false;
};

// Accepts a block only if it fits whole: with a cap of 100 and 90 bytes held, 10 more are taken
// and 11 are refused. The overflow flag lets perform() tell this refusal from other write errors.
size_t writeBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  if (sink->body->size() + static_cast<qint64>(n) > sink->cap) {
    sink->overflow = true;
    return 0;  // aborts the transfer
  }
  sink->body->append(data, static_cast<qsizetype>(n));
  return n;
}

int checkCancelled(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;  // non-zero aborts the transfer
}

HttpReply perform(const QString& url, bool head, const HttpOptions& options) {
  HttpReply reply;
  if (!httpUrlAllowed(url)) {
    reply.error = QStringLiteral("unsupported address");
    return reply;
  }
  globalInit();
  CURL* curl = curl_easy_init();
  if (!curl) {
    reply.error = QStringLiteral("no HTTP session");
    return reply;
  }
  const QByteArray address = url.toUtf8();
  QByteArray body;
  Sink sink{&body, options.maxBodyBytes};
  char errorText[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_URL, address.constData());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // httpUrlAllowed() sees only the first address, so redirects need their own limit to http and
  // https.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, options.totalTimeoutSeconds);
  // Stops early when the server announces a size above the cap; writeBody() covers replies whose
  // length is not known beforehand.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
  curl_easy_setopt(curl, CURLOPT_FILETIME, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  if (head) curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  if (options.cancelled) {
    // Called at least about once a second, also while the server sends nothing.
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkCancelled);
    // The cast only satisfies the void pointer parameter; checkCancelled() reads the flag as
    // const.
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(options.cancelled));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  }
  // Nothing is cached or kept: no cookie engine, and ask for a fresh copy.
  struct curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

  const CURLcode rc = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  curl_off_t fileTime = -1;
  if (curl_easy_getinfo(curl, CURLINFO_FILETIME_T, &fileTime) == CURLE_OK && fileTime >= 0)
    reply.lastModified = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(fileTime), Qt::UTC);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);

  // The order matters: a refused block surfaces as a plain write error, so the overflow flag is
  // looked at before the general rc branch.
  if (rc == CURLE_ABORTED_BY_CALLBACK) {
    reply.error = QStringLiteral("cancelled");
  } else if (sink.overflow || rc == CURLE_FILESIZE_EXCEEDED) {
    reply.error = QStringLiteral("reply larger than %1 bytes").arg(options.maxBodyBytes);
  } else if (rc != CURLE_OK) {
    reply.error = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(rc));
  } else if (reply.status < 200 || reply.status > 299) {
    reply.error = QStringLiteral("HTTP status %1").arg(reply.status);
  } else {
    reply.ok = true;
    reply.body = std::move(body);
  }
  return reply;
}

}  // namespace

bool httpUrlAllowed(const QString& url) {
  const QUrl parsed(url, QUrl::StrictMode);
  if (!parsed.isValid() || parsed.host().isEmpty()) return false;
  const QString scheme = parsed.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

HttpReply httpGet(const QString& url, const HttpOptions& options) { return perform(url, false, options); }

HttpReply httpHead(const QString& url, const HttpOptions& options) { return perform(url, true, options); }

std::optional<QDateTime> remoteFileModDate(const QString& url, const HttpOptions& options) {
  const HttpReply reply = httpHead(url, options);
  if (!reply.ok) {
    logf("remoteFileModDate:error: %s %s", qPrintable(reply.error), qPrintable(url));
    return std::nullopt;
  }
  if (!reply.lastModified.isValid()) return std::nullopt;
  return reply.lastModified;
}

}  // namespace zm
