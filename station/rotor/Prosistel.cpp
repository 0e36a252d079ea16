// Prosistel combined azimuth-elevation controller: STX-framed commands in tenths of a degree.

#include "station/rotor/RotorProtocols.h"
#include "station/rotor/RotorText.h"
#include "station/serial/SerialPort.h"

#include "platform/log.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace zm {

using namespace rotortext;

namespace {

// Sends and reads the two axes one after the other over a single port, A for azimuth and B for
// elevation. Every query starts by draining the port, which also removes the answer that
// AzElProsistelCombo leaves behind after its elevation command.
constexpr char kSTX = 0x02;

// One axis: STX "A?\r" (or "B?\r"); the reply is STX, the axis, ",?," then "<tenths>,<status>\r".
bool readAxis(int fd, char axis, double* degrees, bool debug) {
  drainRotor1(fd, debug);
  const std::string cmd = concat(std::string(1, kSTX), std::string(1, axis), "?\r");
  if (!sendRotorText(fd, cmd, debug)) return false;
  uint8_t head[8];
  // The five bytes are STX, the axis and ",?,", so the number starts with the next read. Just the
  // STX is compared.
  if (readRotor1Response(fd, head, 5, 45, debug) != 5 || head[0] != static_cast<uint8_t>(kSTX)) {
    drainRotor1(fd, debug);
    return false;
  }
  uint8_t body[8];
  if (readRotor1Response(fd, body, 7, 45, debug) < 1) {
    drainRotor1(fd, debug);
    return false;
  }
  int tenths = 0;
  char status[8] = {};
  // A body of "1234,R" gives 123.4 degrees. The status may be absent, and the width 7 leaves room
  // for its closing zero.
  const int got = std::sscanf(reinterpret_cast<const char*>(body), "%d,%7s", &tenths, status);
  drainRotor1(fd, debug);
  if (got < 1) return false;
  *degrees = tenths / 10.0;
  if (debug) {
    logf(axis == 'A' ? "GetAzElProsistelCombo:iaz:%d az:%f status:%s" : "GetAzElProsistelCombo:iel:%d el:%f status:%s",
         tenths, *degrees, status);
  }
  return true;
}

}  // namespace

bool AzElProsistelCombo(int fd, bool debug, double azimuth, double elevation) {
  if (!serialDescriptorIsOpen(fd)) return false;
  if (!std::isfinite(azimuth) || !std::isfinite(elevation)) return false;
  // 123.46 degrees becomes 1235 tenths.
  const long long az = roundHalfAway(azimuth * 10.0);
  const long long el = roundHalfAway(elevation * 10.0);
  drainRotor1(fd, debug);
  if (!sendRotorText(fd, concat(std::string(1, kSTX), "AG", integer(az), "\r"), debug)) return false;
  // Takes the azimuth answer off the line before the elevation command goes out; its content and
  // length are ignored.
  readRotor1Response(fd, junkBuffer, kSerialWorkBufferSize - 1, 10, debug);
  // No drain after the elevation command: the controller's answer is left for the next exchange.
  return sendRotorText(fd, concat(std::string(1, kSTX), "BG", integer(el), "\r"), debug);
}

bool GetAzElProsistelCombo(int fd, double* azimuth, double* elevation, bool debug) {
  if (!serialDescriptorIsOpen(fd)) return false;
  double az = 0, el = 0;
  if (!readAxis(fd, 'A', &az, debug)) return false;
  if (!readAxis(fd, 'B', &el, debug)) return false;
  *azimuth = az;
  *elevation = el;
  return true;
}

}  // namespace zm
