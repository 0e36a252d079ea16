#pragma once
// The byte path a radio driver talks through. In the program it is the radio port with its read
// channel (SerialRadioLink); in tests a scripted double. Drivers build frames and parse replies
// over buffers and only move bytes through this interface, so every protocol is testable without
// a port.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace zm {

using Bytes = std::vector<uint8_t>;

class RadioLink {
 public:
  virtual ~RadioLink() = default;

  // The descriptor is non-negative and names an open file (the device has not gone away).
  virtual bool valid() const = 0;
  // Reads and discards whatever has arrived, without waiting.
  virtual void drain() = 0;
  // One write of the whole command; true when every byte went out.
  virtual bool send(const uint8_t* bytes, size_t length) = 0;
  // Takes up to maxBytes received bytes, waiting at most ticks/60 s (0 ticks: only what is there).
  virtual size_t read(uint8_t* buffer, size_t maxBytes, int ticks) = 0;
  // Waits between two commands that the radio needs apart.
  virtual void pause(double seconds) = 0;
  // For log lines only.
  virtual int descriptor() const = 0;

  bool debug = false;
};

bool sendBytes(RadioLink& link, std::initializer_list<uint8_t> bytes);
bool sendBytes(RadioLink& link, const Bytes& bytes);
bool sendText(RadioLink& link, std::string_view text);
// Up to maxBytes within ticks/60 s.
Bytes readBytes(RadioLink& link, size_t maxBytes, int ticks);

// "FE FE 94 " style text of a byte run, for log lines (binary replies never go into a log raw).
QString hexText(const Bytes& bytes);
// The reply as text when it is printable, else its hexadecimal form.
QString replyText(const Bytes& bytes);

// Decimal digits text[first..last] (inclusive) as a number; nullopt-like -1 when the range is
// missing or holds anything but digits.
long long digitsValue(const Bytes& text, size_t first, size_t last);

}  // namespace zm
