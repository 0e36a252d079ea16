#pragma once
// Outside text (a peer's bytes, a datagram) made safe for one log line.

#include <QString>

#include <cstddef>
#include <string>

namespace zm {

// Backslashes, control characters (C0 and C1), the Unicode line and paragraph separators and the
// bidirectional overrides escaped, so the text can neither start a log line of its own nor be read in
// another order; with escapeQuotes double quotes too, for values shown in quotes.
QString escapedForLog(const QString& text, bool escapeQuotes = false);

// A device's reply bytes (up to the first NUL, at most maxBytes) for one log line: printable ASCII as
// it is, a backslash doubled, every other byte written as \n, \r, \t or \xNN.
std::string escapedBytesForLog(const char* bytes, std::size_t maxBytes);

}  // namespace zm
