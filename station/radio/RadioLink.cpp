/*
 * Wraps the raw send and read of a RadioLink in byte lists, text and vectors, and turns replies
 * into log text or numbers.
 */
#include "station/radio/RadioLink.h"

#include <cctype>

namespace zm {

bool sendBytes(RadioLink& link, std::initializer_list<uint8_t> bytes) {
  return link.send(bytes.begin(), bytes.size());
}

bool sendBytes(RadioLink& link, const Bytes& bytes) { return link.send(bytes.data(), bytes.size()); }

bool sendText(RadioLink& link, std::string_view text) {
  return link.send(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

Bytes readBytes(RadioLink& link, size_t maxBytes, int ticks) {
  Bytes reply(maxBytes);
  const size_t n = link.read(reply.data(), maxBytes, ticks);
  // The vector shrinks to what arrived, so its size is the reply length and an empty one means
  // nothing came in time.
  reply.resize(n <= maxBytes ? n : maxBytes);
  return reply;
}

QString hexText(const Bytes& bytes) {
  QString text;
  text.reserve(int(bytes.size()) * 3);
  for (uint8_t b : bytes) text += QString::asprintf("%02X ", b);
  return text;
}

QString replyText(const Bytes& bytes) {
  QString text;
  for (uint8_t b : bytes) {
    if (b >= 0x20 && b < 0x7F)
      text += QChar(b);
    else
      text += QString::asprintf("<%02X>", b);
  }
  return text;
}

long long digitsValue(const Bytes& text, size_t first, size_t last) {
  // Both ends are inclusive: for "FA145;" the range 2 to 4 gives 145, while 2 to 5 meets the
  // semicolon and gives -1. Up to 18 digits fit the result.
  if (last < first || last >= text.size()) return -1;
  long long value = 0;
  for (size_t i = first; i <= last; ++i) {
    if (!std::isdigit(text[i])) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace zm
