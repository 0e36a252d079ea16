// Green Heron RT-21: one controller per axis, each on its own port ("AP1<deg>;AM1;", "BI1;").

#include "station/rotor/RotorProtocols.h"
#include "station/rotor/RotorText.h"
#include "station/serial/SerialPort.h"

#include "platform/LogEscape.h"
#include "platform/log.h"
#include "station/serial/PeerErrorLogs.h"

#include <algorithm>
#include <cmath>

namespace zm {

using namespace rotortext;

namespace {

// Moves and reads two controllers, azimuth first and then elevation, with separate read functions
// for the second port. Targets are rounded to tenths, so 123.46 is sent as 123.5. Both replies
// arrive in the shared inBuffer, which is why the azimuth is parsed before the elevation is asked
// for.
std::string positionCommand(double degrees) {
  const double tenths = static_cast<double>(roundHalfAway(degrees * 10.0)) / 10.0;
  return concat("AP1", fixed(tenths, 1, 5), ";AM1;");
}

}  // namespace

bool AzElGreenHeronRT212(int fdAzimuth, int fdElevation, bool debug, double azimuth, double elevation) {
  if (fdAzimuth == -1 || fdElevation == -1) return false;
  // std::clamp lets a NaN through, so non-finite angles must be stopped before it.
  if (!std::isfinite(azimuth) || !std::isfinite(elevation)) return false;
  sendRotorText(fdAzimuth, positionCommand(std::clamp(azimuth, 0.0, 359.0)), debug);
  drainRotor1(fdAzimuth, debug);
  // Clears the elevation port before its command, as drainRotor1 does for the other port.
  readRotor2Response(fdElevation, debug);
  sendRotorText(fdElevation, positionCommand(std::clamp(elevation, 0.0, 180.0)), debug);
  readRotor2Response(fdElevation, debug);
  // True means that the descriptors and angles passed the checks; the results of the two sends
  // don't enter into it.
  return true;
}

bool GetAzElGreenHeronRT212(int fdAzimuth, int fdElevation, double* azimuth, double* elevation, bool debug) {
  if (fdElevation == -1 || !serialDescriptorIsOpen(fdAzimuth)) return false;
  drainRotor1(fdAzimuth, debug);
  if (!sendRotorText(fdAzimuth, "BI1;", debug)) return false;
  int64_t n = readRotor1ResponseToTerminator(fdAzimuth, debug, ';');
  const auto az = n > 0 ? leadingNumber(reinterpret_cast<const char*>(inBuffer)) : std::nullopt;
  if (!az) {
    if (debug && rotorReplyErrors().admit()) logf("GetAzElGreenHeronRT212:Azimuth:  fd: %d Error:[%s]", fdAzimuth,
                    escapedBytesForLog(reinterpret_cast<const char*>(inBuffer), 64).c_str());
    return false;
  }
  // The azimuth is already copied out of inBuffer here. The caller's values change together, after
  // both axes have answered, so a failed elevation never leaves a half-updated position.
  readRotor2Response(fdElevation, debug);
  if (!sendRotorText(fdElevation, "BI1;", debug)) return false;
  n = readRotor2ResponseToTerminator(fdElevation, debug, ';');
  const auto el = n > 0 ? leadingNumber(reinterpret_cast<const char*>(inBuffer)) : std::nullopt;
  if (!el) {
    if (debug && rotorReplyErrors().admit()) logf("GetAzElGreenHeronRT212:Elevation:fd: %d Error:[%s]", fdElevation,
                    escapedBytesForLog(reinterpret_cast<const char*>(inBuffer), 64).c_str());
    return false;
  }
  *azimuth = *az;
  *elevation = *el;
  return true;
}

}  // namespace zm
