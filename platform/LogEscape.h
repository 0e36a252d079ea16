#pragma once
// Outside text (a peer's bytes, a datagram) made safe for one log line.

#include <QString>

namespace zm {

// Backslashes, control characters (C0 and C1), the Unicode line and paragraph separators and the
// bidirectional overrides escaped, so the text can neither start a log line of its own nor be read in
// another order; with escapeQuotes double quotes too, for values shown in quotes.
QString escapedForLog(const QString& text, bool escapeQuotes = false);

}  // namespace zm
