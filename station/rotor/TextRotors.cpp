// Controllers that take one short text command per move: AutoTracker, EasyComm, KLM, SARtek, SatEL,
// DCU-1, RAC825, RC2800 and Radant AZV.

#include "station/rotor/RotorProtocols.h"
#include "station/rotor/RotorText.h"
#include "station/serial/SerialPort.h"

#include "platform/dispatch/Scheduler.h"
#include "platform/LogEscape.h"
#include "platform/log.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace zm {

using namespace rotortext;

namespace {

// Time of the last EasyComm command (the scheduler's monotonic seconds); NaN until the first call.
std::atomic<double> easyComLast{NAN};
constexpr double kEasyComInterval = 4.0;

}  // namespace

// The width is a minimum and nothing is clamped: 5 and 90 give "A:005,E:090", while a four-digit
// azimuth goes out whole.
bool AzElAutoTracker(int fd, int azimuth, int elevation, bool debug) {
  return sendRotorTextDrained(fd, concat("A:", integer(azimuth, 3), ",E:", integer(elevation, 3), "\r"), debug);
}

// A code without a case gives an empty string, and startAutoTracker then sends a bare "RT:".
std::string autoTrackerRadioName(int radioDriver) {
  switch (radioDriver) {
    case 0: return "FT-736";
    case 1: return "FT-847";
    case 2: return "FT-817";
    case 3: return "FT-100D";
    case 4: return "VR-5000";
    case 5: return "FT-991";
    case 8: return "IC-820";
    case 9: return "IC-821";
    case 11: return "IC-910";
    case 12: return "IC-970";
    case 14: return "IC-9100";
    case 18: return "TS-50";
    case 19: return "TS-790";
    case 20: return "TS-2000";
    default: return {};
  }
}

bool startAutoTracker(int fd, int radioDriver, bool debug) {
  return sendRotorTextDrained(fd, concat("RT:", autoTrackerRadioName(radioDriver), "\r"), debug);
}

// NaN makes the next AzElEasyComRotor call start the clock afresh: that call stores the time and
// returns true without sending, because 0 s have passed.
void resetEasyComClock() { easyComLast.store(NAN); }

// True means that nothing failed, not that a command left: a call inside the interval returns true
// and drops its position, so the caller has to offer the position again later.
bool AzElEasyComRotor(int fd, bool debug, double azimuth, double elevation) {
  if (!serialDescriptorIsOpen(fd)) return false;
  if (!std::isfinite(azimuth) || !std::isfinite(elevation)) return false;
  const double now = scheduler().monotonicNow();
  double last = easyComLast.load();
  if (std::isnan(last)) {
    easyComLast.store(now);
    last = now;
  }
  // The controller is slow to digest commands: at most one every 4 s.
  if (now - last < kEasyComInterval) return true;
  azimuth = std::clamp(azimuth, 0.0, 360.0);
  elevation = std::clamp(elevation, 0.0, 180.0);
  const bool sent = sendRotorTextDrained(fd, concat("AZ", fixed(azimuth, 1), " EL", fixed(elevation, 1), "\r"), debug);
  // The clock restarts even after a failed send, so retries keep the 4 s spacing as well.
  easyComLast.store(now);
  return sent;
}

// Elevation comes first here: azimuth 90 with elevation 45 gives "PC045 090". The three lines go
// out in this order, and the first failure ends the sequence.
bool AzElKLM(int fd, int azimuth, int elevation, bool debug) {
  if (!sendRotorTextDrained(fd, concat("PC", integer(elevation, 3), " ", integer(azimuth, 3), "\r"), debug)) return false;
  if (!sendRotorTextDrained(fd, "D\r", debug)) return false;
  return sendRotorTextDrained(fd, "P\r", debug);
}

// Scales degrees to one byte with truncating integer division: 180 gives 45900 / 360 = 127. The
// clamp keeps the result between 1 (from 2 degrees) and 253 (from 358 degrees).
uint8_t sartekPositionByte(int azimuth) {
  const int a = std::clamp(azimuth, 2, 358);
  return static_cast<uint8_t>(a * 255 / 360);
}

bool AzElSARtek(int fd, int azimuth, bool debug) {
  return sendRotorBytesDrained(fd, {'P', sartekPositionByte(azimuth)}, debug);
}

bool AzElSatEL(int fd, int azimuth, int elevation, bool debug) {
  return sendRotorTextDrained(fd, concat("P", integer(azimuth), " ", integer(elevation), "\r"), debug);
}

// 360 is clamped to 359, not wrapped to 0. "AM1;" is sent only once the target, such as "AP1007;"
// for 7 degrees, has gone out.
bool AzElDCU1(int fd, int azimuth, bool debug) {
  if (!sendRotorTextDrained(fd, concat("AP1", integer(std::clamp(azimuth, 0, 359), 3), ";\r"), debug)) return false;
  return sendRotorTextDrained(fd, "AM1;\r", debug);
}

bool AzElRAC825(int fd, int azimuth, int elevation, bool debug) {
  return sendRotorTextDrained(fd, concat("AZ", integer(azimuth, 3), " EL", integer(elevation, 2), "\r"), debug);
}

bool AzElM2RC2800(int fd, bool debug, double azimuth, double elevation) {
  // Tested here because fixed writes a NaN or an infinity as 0, which would be sent as a real
  // position.
  if (!std::isfinite(azimuth) || !std::isfinite(elevation)) return false;
  if (!sendRotorTextDrained(fd, concat("A", fixed(azimuth, 1), "\r"), debug)) return false;
  return sendRotorTextDrained(fd, concat("E", fixed(elevation, 1), "\r"), debug);
}

bool AzElRadantAZV(int fd, bool debug, double azimuth, double elevation) {
  if (!std::isfinite(azimuth) || !std::isfinite(elevation)) return false;
  return sendRotorTextDrained(fd, concat("Q", fixed(azimuth, 2), " ", fixed(elevation, 2), "\r"), debug);
}

// Reads "OK" followed by two numbers: "OK123.4 45.6" gives 123.4 and 45.6. The outputs are written
// only on success; a missing second number counts as elevation 0.
bool parseRadantAzEl(const char* reply, double* azimuth, double* elevation) {
  if (!reply || std::strncmp(reply, "OK", 2) != 0) return false;
  std::string_view rest(reply + 2);
  const auto az = leadingNumber(rest);
  if (!az) return false;
  // Skip the first number to reach the second.
  size_t i = 0;
  while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
  while (i < rest.size() && rest[i] != ' ' && rest[i] != '\t' && rest[i] != '\r' && rest[i] != '\n') ++i;
  const auto el = leadingNumber(rest.substr(i));
  *azimuth = *az;
  *elevation = el ? *el : 0.0;
  return true;
}

bool GetAzElRadantAZV(int fd, double* azimuth, double* elevation, bool debug) {
  if (!serialDescriptorIsOpen(fd)) return false;
  drainRotor1(fd, debug);
  if (!sendRotorText(fd, "Y\r", debug)) return false;
  const int64_t n = readRotor1ResponseToTerminator(fd, debug, '\r');
  double az = 0;
  double el = 0;
  // n is tested first, so that a failed read does not parse what an earlier reply left in the
  // shared buffer.
  const bool ok = n > 0 && parseRadantAzEl(reinterpret_cast<const char*>(inBuffer), &az, &el);
  if (debug) {
    logf("GetAzElRadantAZV:read_sucess:[%d] inBuffer:[%s] values_read:[%d] az:[%0.3f] el:[%0.3f]", n > 0 ? 1 : 0,
         escapedBytesForLog(reinterpret_cast<const char*>(inBuffer), sizeof inBuffer).c_str(), ok ? 2 : 0, az, el);
  }
  if (!ok) return false;
  *azimuth = az;
  *elevation = el;
  return true;
}

}  // namespace zm
