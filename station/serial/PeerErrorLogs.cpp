/*
 * Keeps one limiter for each kind of peer error, built on first use and shared by its callers, so
 * a flood of one kind does not use up another's allowance.
 */
#include "station/serial/PeerErrorLogs.h"

#include "platform/log.h"

namespace zm {

RateLimitedLog& radioReplyErrors() {
  static RateLimitedLog log(QStringLiteral("radio:"), QStringLiteral("reply errors"));
  return log;
}

RateLimitedLog& rotorReplyErrors() {
  static RateLimitedLog log(QStringLiteral("rotor:"), QStringLiteral("reply errors"));
  return log;
}

RateLimitedLog& rotorServerReplyErrors() {
  static RateLimitedLog log(QStringLiteral("parseRotctlReports:"), QStringLiteral("reply errors"));
  return log;
}

void logPeerError(RateLimitedLog& kind, const QString& line) {
  if (kind.admit()) logLine(line);
}

}  // namespace zm
