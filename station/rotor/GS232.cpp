// GS-232 family: speed and position commands, the "C2" position reply, and the start sequence.

#include "station/rotor/RotorProtocols.h"
#include "station/rotor/RotorText.h"
#include "station/serial/SerialPort.h"

#include "platform/LogEscape.h"
#include "platform/log.h"
#include "station/serial/PeerErrorLogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zm {

using namespace rotortext;

// Turns moves, speed changes and position queries into short text commands ending in a carriage
// return, and holds the send helpers that other rotor protocols also use. startGS232 wakes the
// controller and then sets speed 4; speeds outside 1 to 4 are pulled to the nearer end. Replies
// land in the shared inBuffer, so GetAzElGS232 parses one before any other exchange can replace
// it.
bool SpeedGS232(int fd, int speed, bool debug) {
  speed = std::clamp(speed, 1, 4);
  return sendRotorTextDrained(fd, concat("X", integer(speed), "\r"), debug);
}

bool AzElGS232(int fd, int azimuth, int elevation, bool debug) {
  return sendRotorTextDrained(fd, concat("W", integer(azimuth, 3), " ", integer(elevation, 3), "\r"), debug);
}

// Compresses the angle by 1.5 and shifts it half a turn: 90 gives 60 + 180 = 240, 270 gives 360,
// and 271 wraps to 0.67, rounded to 1. Negative input counts as 0 and gives 180.
int scaledGS232Azimuth(int azimuth) {
  double a = std::max(azimuth, 0) / 1.5;
  a += azimuth < 271 ? 180.0 : -180.0;
  return static_cast<int>(roundHalfAway(a));
}

// The reply must end in a zero byte. "+0123+0045" gives 123 and 45; on failure the outputs keep
// their values.
bool parseGS232AzEl(const char* reply, int* azimuth, int* elevation, bool debug) {
  if (!reply || !azimuth || !elevation) return false;
  // %d is the same in every locale. The digits after "-0" are taken as they are (not negated):
  // these controllers report 0..450 and 0..180.
  static const char* const pairs[] = {"+0%d+0%d", "-0%d-0%d", "+0%d-0%d", "-0%d+0%d",
                                      "AZ=%dEL=%d", "AZ=%d EL=%d", "AZ=%d  EL=%d"};
  int az = 0;
  int el = 0;
  for (const char* form : pairs) {
    if (std::sscanf(reply, form, &az, &el) == 2) {
      *azimuth = az;
      *elevation = el;
      return true;
    }
  }
  // Tried last, because it also matches the start of a two-axis reply and would report its
  // elevation as 0.
  if (std::sscanf(reply, "AZ=%d", &az) == 1) {
    *azimuth = az;
    *elevation = 0;
    return true;
  }
  if (debug && rotorReplyErrors().admit()) logf("parseGS232AzEl:error:[%s]", escapedBytesForLog(reply, 256).c_str());
  return false;
}

bool GetAzElGS232(int fd, double* azimuth, double* elevation, bool debug) {
  if (!serialDescriptorIsOpen(fd)) return false;
  drainRotor1(fd, debug);
  if (!sendRotorText(fd, "C2\r", debug)) return false;
  const int64_t n = readRotor1ResponseToTerminator(fd, debug, '\r');
  drainRotor1(fd, debug);
  int az = 0;
  int el = 0;
  if (n > 0 && parseGS232AzEl(reinterpret_cast<const char*>(inBuffer), &az, &el, debug)) {
    *azimuth = az;
    *elevation = el;
    return true;
  }
  if (debug && rotorReplyErrors().admit())
    logf("GetAzElGS232:Error:bytes_read:[%d] inBuffer:[%s]", static_cast<int>(n), escapedBytesForLog(reinterpret_cast<const char*>(inBuffer), sizeof inBuffer).c_str());
  return false;
}

bool startGS232(int fd, bool debug) {
  if (!serialDescriptorIsOpen(fd)) return false;
  drainRotor1(fd, debug);
  // Wake the controller's command parser.
  uint8_t reply[8];
  // The answers are thrown away and silence is no failure; the result of the start is that of the
  // speed command.
  for (int i = 0; i < 3; ++i) {
    sendRotorText(fd, "\r", debug);
    readRotor1Response(fd, reply, 4, 7, debug);
  }
  drainRotor1(fd, debug);
  return SpeedGS232(fd, 4, debug);
}

bool sendRotorTextDrained(int fd, const std::string& text, bool debug) {
  if (!serialDescriptorIsOpen(fd)) {
    logLine("sendRotorCommand:Rotor Serial Port port closed.");
    return false;
  }
  // The first drain removes stale input, the second takes up any answer so that it isn't read as
  // the reply to a later query.
  drainRotor1(fd, debug);
  const bool sent = sendRotorText(fd, text, debug);
  drainRotor1(fd, debug);
  return sent;
}

// The size check protects the shared commandBuffer. The descriptor isn't checked here, so callers
// do that first.
bool sendRotorBytes(int fd, const std::vector<uint8_t>& bytes, bool debug) {
  if (bytes.size() > static_cast<size_t>(kSerialWorkBufferSize)) return false;
  std::memcpy(commandBuffer, bytes.data(), bytes.size());
  return sendRotorCommand(fd, static_cast<int64_t>(bytes.size()), debug);
}

bool sendRotorBytesDrained(int fd, const std::vector<uint8_t>& bytes, bool debug) {
  if (!serialDescriptorIsOpen(fd)) {
    logLine("sendRotorCommand:Rotor Serial Port port closed.");
    return false;
  }
  if (bytes.size() > static_cast<size_t>(kSerialWorkBufferSize)) return false;
  drainRotor1(fd, debug);
  std::memcpy(commandBuffer, bytes.data(), bytes.size());
  const bool sent = sendRotorCommand(fd, static_cast<int64_t>(bytes.size()), debug);
  drainRotor1(fd, debug);
  return sent;
}

}  // namespace zm
