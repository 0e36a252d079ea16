/*
 * Rewrites text or raw bytes so that they stay on one log line. Both functions walk the input once
 * and double the backslash, so a literal backslash followed by n cannot be confused with an
 * escaped newline. The text version keeps other Unicode, while the byte version leaves only
 * printable ASCII as it is.
 */
#include "platform/LogEscape.h"

#include <cstdio>

namespace zm {
namespace {

// The C1 controls (NEL among them), the line and paragraph separators and the bidirectional
// embeddings, overrides and isolates.
bool breaksOrReordersLines(char16_t u) {
  return (u >= 0x80 && u <= 0x9f) || u == 0x2028 || u == 0x2029 || (u >= 0x202a && u <= 0x202e) ||
         (u >= 0x2066 && u <= 0x2069);
}

}  // namespace

QString escapedForLog(const QString& text, bool escapeQuotes) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == '\\' || (escapeQuotes && u == '"')) {
      out += '\\';
      out += c;
    } else if (u == '\n') {
      out += QLatin1String("\\n");
    } else if (u == '\r') {
      out += QLatin1String("\\r");
    } else if (u == '\t') {
      out += QLatin1String("\\t");
    } else if (u < 0x20 || u == 0x7f) {
      out += QString::asprintf("\\x%02x", unsigned(u));
    } else if (breaksOrReordersLines(u)) {
      out += QString::asprintf("\\u%04x", unsigned(u));
    } else {
      out += c;
    }
  }
  return out;
}

std::string escapedBytesForLog(const char* bytes, std::size_t maxBytes) {
  std::string out;
  if (!bytes) return out;
  for (std::size_t i = 0; i < maxBytes && bytes[i] != '\0'; ++i) {
    // Unsigned, so a byte such as 0xe9 compares as 233 and prints as \xe9, not as a sign-extended
    // value.
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == '\\') {
      out += "\\\\";
    } else if (b == '\n') {
      out += "\\n";
    } else if (b == '\r') {
      out += "\\r";
    } else if (b == '\t') {
      out += "\\t";
    } else if (b < 0x20 || b >= 0x7f) {
      // Backslash, x, two digits and the terminating NUL fill all five.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned>(b));
      out += hex;
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

}  // namespace zm
