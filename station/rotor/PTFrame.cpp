// PT controllers with a built-in VFO: one 48-byte frame carries the rotor target and the radio's
// tuning (uplink, downlink, radio model, mode, CI-V address).

#include "station/rotor/RotorCaps.h"
#include "station/rotor/RotorProtocols.h"
#include "station/rotor/RotorText.h"
#include "station/serial/SerialPort.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zm {

using namespace rotortext;

namespace {

// Packs the rotor target and the radio settings into a frame with fixed positions, then sends it
// and discards the answer. Text fills bytes 0 to 36, and single-byte codes looked up from the
// driver, mode and baud selections follow, then a checksum and an end mark. A field of the wrong
// length would move everything behind it, so the numbers are limited before they are formatted.
constexpr uint8_t kModeCodes[27] = {108, 108, 68, 68, 68, 108, 0, 216, 216, 216, 108, 76, 108, 68,
                                    216, 180, 72, 72, 104, 108, 108, 108, 108, 0, 0, 68, 68};

uint8_t radioCode(int radioDriver) {
  switch (radioDriver) {
    case 0: case 1: case 2: return 0x17;
    case 7: case 9: case 10: case 11: case 14: case 15: return 0x07;
    case 18: case 19: case 20: return 0x0F;
    case 3: case 4: case 5: case 6: case 8: case 12: case 13: case 16: case 17: case 21: return 0x01;
    default: return 0;
  }
}

uint8_t arrangementCode(int radioDriver) {
  switch (radioDriver) {
    case 0: case 9: case 19: return 128;
    case 1: case 11: case 20: return 129;
    case 2: case 7: case 10: case 18: return 130;
    case 14: case 15: return 124;
    default: return 0;
  }
}

// Results stay within 0 to 3 because they share a byte with the mode code. Any selection not
// listed gives 1.
uint8_t baudBits(int radioBaud) {
  switch (radioBaud) {
    case 4: return 0;
    case 7: return 2;
    case 9: return 3;
    default: return 1;
  }
}

// Eleven characters with six decimals hold at most 9999.999999 MHz; frequencies outside 0..that
// (and non-numbers) are sent as 0 rather than shifting every later field of the frame.
std::string frequencyField(double mhz) {
  if (!std::isfinite(mhz) || mhz < 0 || mhz >= 10000.0) mhz = 0;
  std::string s = fixed(mhz, 6, 11);
  // Catches rounding: 9999.9999999 passes the range test but rounds to 10000.000000, twelve
  // characters, and is sent as zero.
  if (s.size() != 11) s = "0000.000000";
  return s;
}

}  // namespace

std::vector<uint8_t> ptFrame(int azimuth, int elevation, int driver, int radioDriver, int civAddress, int radioBaud,
                             int modeKind, double uplinkMHz, double downlinkMHz) {
  const std::string text = concat("$AZ", integer(std::clamp(azimuth, 0, 999), 3), "EL",
                                  integer(std::clamp(elevation, 0, 999), 3), "UL", frequencyField(uplinkMHz), "DL",
                                  frequencyField(downlinkMHz));
  std::vector<uint8_t> f(text.begin(), text.end());  // bytes 0..36
  // Radio codes reach at most 0x17, so adding 0x80 and 0x20 can't carry into another bit. An
  // unknown rotor driver counts as the plain variant.
  f.push_back(static_cast<uint8_t>(0x80 + (rotorCaps(driver) && rotorCaps(driver)->ptVariant ? 0x20 : 0) + radioCode(radioDriver)));
  const uint8_t mode = (modeKind >= 1 && modeKind <= 27) ? kModeCodes[modeKind - 1] : 0;
  // All the mode codes are multiples of 4, which leaves the two lowest bits free for the baud
  // bits: 108 with 3 gives 111.
  f.push_back(static_cast<uint8_t>(mode | baudBits(radioBaud)));
  f.push_back(arrangementCode(radioDriver));
  f.push_back(static_cast<uint8_t>(civAddress));
  f.push_back(static_cast<uint8_t>(civAddress));
  for (uint8_t b : {127, 127, 2, 2}) f.push_back(b);
  // The checksum is the XOR of bytes 1 to 45, leaving out the leading '$'. It becomes byte 46, so
  // a field added before it must move this range too.
  uint8_t x = 0;
  for (size_t i = 1; i <= 45; ++i) x ^= f[i];
  f.push_back(x);
  f.push_back('#');
  return f;
}

bool AzElPT(int fd, int azimuth, int elevation, int driver, int radioDriver, int civAddress, int radioBaud,
            int modeKind, bool debug, double uplinkMHz, double downlinkMHz) {
  if (!serialDescriptorIsOpen(fd)) return false;
  const auto f = ptFrame(azimuth, elevation, driver, radioDriver, civAddress, radioBaud, modeKind, uplinkMHz,
                         downlinkMHz);
  drainRotor1(fd, debug);
  if (!sendRotorBytes(fd, f, debug)) return false;
  if (debug) {
    // The precision stops the print after the text part; the vector has no closing zero byte and
    // binary codes follow.
    std::printf("AzElPT: %.37s \n", reinterpret_cast<const char*>(f.data()));
    std::fflush(stdout);
  }
  uint8_t reply[8];
  readRotor1Response(fd, reply, 5, 30, debug);
  drainRotor1(fd, debug);
  return true;
}

}  // namespace zm
