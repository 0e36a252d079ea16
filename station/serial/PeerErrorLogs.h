#pragma once
// The errors that a station peer can repeat without end (replies of the radio, the rotor controllers
// and the rotor server that cannot be read), each kind logged at a bounded rate with a count of the rest.

#include "platform/LogLimiter.h"

#include <QString>

namespace zm {

RateLimitedLog& radioReplyErrors();
RateLimitedLog& rotorReplyErrors();
RateLimitedLog& rotorServerReplyErrors();

// Writes the line when the kind's limiter admits it.
void logPeerError(RateLimitedLog& kind, const QString& line);

}  // namespace zm
