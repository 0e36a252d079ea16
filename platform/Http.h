#pragma once
// A small blocking HTTP client over libcurl, for use on a serial queue (never on the main queue).
// Only http and https addresses are fetched; a reply is a success only with a 2xx status; every
// request has a connect and a total time-out; a body larger than the cap is refused.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <atomic>
#include <optional>

namespace zm {

struct HttpOptions {
  long connectTimeoutSeconds = 30;  // request time-out
  long totalTimeoutSeconds = 45;    // resource time-out
  qint64 maxBodyBytes = 16 * 1024 * 1024;
  // When set, the transfer ends (error "cancelled") within about a second of the flag turning true.
  const std::atomic<bool>* cancelled = nullptr;
};

struct HttpReply {
  bool ok = false;      // transfer done and status 2xx (and body within the cap)
  long status = 0;      // 0 when no reply came
  QByteArray body;      // empty unless ok
  QString error;        // why ok is false
  QDateTime lastModified;  // the Last-Modified header, invalid when absent
};

// True for an http or https address with a host.
bool httpUrlAllowed(const QString& url);

HttpReply httpGet(const QString& url, const HttpOptions& options = {});
HttpReply httpHead(const QString& url, const HttpOptions& options = {});

// The server's modification time of the file (a HEAD request's Last-Modified), or nothing.
std::optional<QDateTime> remoteFileModDate(const QString& url, const HttpOptions& options = {});

}  // namespace zm
