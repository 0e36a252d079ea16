/*
 * Carries the RadioLink calls over to the serial port functions for one descriptor, passing the
 * debug flag along.
 */
#include "station/radio/SerialRadioLink.h"

#include "station/serial/SerialPort.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace zm {

bool SerialRadioLink::valid() const { return serialDescriptorIsOpen(fd_); }

void SerialRadioLink::drain() {
  uint8_t junk[kSerialWorkBufferSize];
  // Asks for one byte less than the buffer holds, leaving room for the reader's closing zero; 0
  // ticks means no waiting.
  readRadioResponse(fd_, junk, kSerialWorkBufferSize - 1, 0, debug);
}

bool SerialRadioLink::send(const uint8_t* bytes, size_t length) {
  return sendRadioCommand(fd_, bytes, int64_t(length), debug);
}

size_t SerialRadioLink::read(uint8_t* buffer, size_t maxBytes, int ticks) {
  if (maxBytes == 0) return 0;
  // The reader writes a zero byte behind what it took.
  Bytes scratch(maxBytes + 1);
  const int64_t n = readRadioResponse(fd_, scratch.data(), int64_t(maxBytes), ticks, debug);
  // A failed read and a silent radio both come back as 0 bytes.
  if (n <= 0) return 0;
  const size_t taken = size_t(n) < maxBytes ? size_t(n) : maxBytes;
  std::memcpy(buffer, scratch.data(), taken);
  return taken;
}

void SerialRadioLink::pause(double seconds) {
  // Zero, negative, infinite and NaN times return at once instead of reaching the sleep.
  if (std::isfinite(seconds) && seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace zm
