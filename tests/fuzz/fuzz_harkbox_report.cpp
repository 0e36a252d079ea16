// harkbox's datagrams: the received bytes as the listener turns them into text (at most one
// receive buffer), then the window's field updates and the log line that describes them.

#include "harkbox/ReportParser.h"
#include "platform/LogEscape.h"
#include "tests/fuzz/FuzzSupport.h"

#include <algorithm>

using namespace zm;

namespace {

// An escaped text is one log line: no control character is left in it.
bool oneLogLine(const QString& text) {
  return std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t length = std::min(size, kReceiveBufferBytes);
  const QString text = receivedText(QStringLiteral("127.0.0.1"), kReportPort, reinterpret_cast<const char*>(data), length);
  // The fields carry over from one datagram to the next, as in the window.
  static ReportFields fields;
  messsageReceived(fields, text);
  ZM_FUZZ_CHECK(oneLogLine(describeFields(fields)));
  ZM_FUZZ_CHECK(oneLogLine(escapedForLog(text)));
  numericValue(fields.rx_frequency);
  parseForToken(text, QStringLiteral("rx_freq:"));
  return 0;
}
