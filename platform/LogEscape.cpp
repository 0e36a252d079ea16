#include "platform/LogEscape.h"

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

}  // namespace zm
