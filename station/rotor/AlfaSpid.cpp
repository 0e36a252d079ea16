// Alfa SPID: 13-byte set, status and stop frames; the status reply carries the position and the
// controller's resolutions (pulses per degree).

#include "station/rotor/RotorProtocols.h"
#include "station/rotor/RotorText.h"
#include "station/serial/SerialPort.h"

#include "platform/log.h"
#include "station/serial/PeerErrorLogs.h"

#include <cmath>

namespace zm {

using namespace rotortext;

namespace {

// Builds and decodes the controller's frames and runs the serial exchanges around them.
// startAlfaSpid goes first: it asks for status and hands back the two resolutions, which the
// caller must keep and pass to AzElAlfaSpid, since nothing is stored here. Angles travel with 360
// added, so moderately negative ones still fit a field without a sign; decoding takes the 360 off
// again.
constexpr int64_t kReplyLength = 11;
constexpr int kReplyTicks = 45;

// Both numbers must fit four digits for the frame to stay 13 bytes long; alfaSpidSetFrame checks
// that before it calls.
std::vector<uint8_t> frame(int h, uint8_t hRes, int v, uint8_t vRes, uint8_t command) {
  std::vector<uint8_t> f{'W'};
  const std::string hs = integer(h, 4);
  const std::string vs = integer(v, 4);
  f.insert(f.end(), hs.begin(), hs.end());
  f.push_back(hRes);
  f.insert(f.end(), vs.begin(), vs.end());
  f.push_back(vRes);
  f.push_back(command);
  f.push_back(0x20);
  return f;
}

// A position digit of the reply: the controller sends the values 0..9 (some firmware sends ASCII).
int digit(uint8_t b) {
  // Both '7' (0x37) and a plain 7 give 7. Bytes 10 to 47 and those above '9' end up over 9 and
  // become -1, which rejects the reply.
  const int d = b >= '0' ? b - '0' : b;
  return d <= 9 ? d : -1;
}

}  // namespace

std::optional<std::vector<uint8_t>> alfaSpidSetFrame(int azimuthResolution, int elevationResolution, double azimuth,
                                                     double elevation) {
  if (azimuthResolution <= 0 || elevationResolution <= 0) {
    if (rotorReplyErrors().admit())
      logf("AzElAlfaSpid:Invalid Multipliers:az_multiplier:[%d] el_multiplier:[%d]", azimuthResolution,
           elevationResolution);
    return std::nullopt;
  }
  // Checked before rounding, so that roundHalfAway gets a finite value of moderate size.
  if (!std::isfinite(azimuth) || !std::isfinite(elevation) || std::fabs(azimuth) > 720 || std::fabs(elevation) > 360)
    return std::nullopt;
  // 360 itself stays 360, while 370 becomes 10 and -10 becomes 350.
  if (azimuth > 360) azimuth -= 360;
  if (azimuth < 0) azimuth += 360;
  // With resolution 2, azimuth 90 gives 2 * 450 = 900. With 14, azimuth 360 gives 14 * 720 =
  // 10080, which the four-digit check refuses.
  const long long h = roundHalfAway(azimuthResolution * (azimuth + 360));
  const long long v = roundHalfAway(elevationResolution * (elevation + 360));
  // Four digits is all the frame holds; a resolution that overflows them cannot be commanded.
  if (h < 0 || h > 9999 || v < 0 || v > 9999 || azimuthResolution > 255 || elevationResolution > 255) {
    if (rotorReplyErrors().admit())
      logf("AzElAlfaSpid:Invalid Multipliers:az_multiplier:[%d] el_multiplier:[%d]", azimuthResolution,
           elevationResolution);
    return std::nullopt;
  }
  return frame(static_cast<int>(h), static_cast<uint8_t>(azimuthResolution), static_cast<int>(v),
               static_cast<uint8_t>(elevationResolution), 0x2F);
}

std::vector<uint8_t> alfaSpidStatusFrame() { return frame(0, 0x01, 0, 0x01, 0x1F); }
std::vector<uint8_t> alfaSpidStopFrame() { return frame(0, 0x01, 0, 0x01, 0x0F); }

bool decodeAlfaSpidReply(const uint8_t* r, double* azimuth, double* elevation, int* azimuthResolution,
                         int* elevationResolution) {
  int d[8];
  // Indexes 5 and 10 hold the resolutions, so the digits skip them. Digits 4, 5, 0, 5 mean 450.5 -
  // 360 = 90.5 degrees. All eight are checked before an output is written, so a bad digit leaves
  // the caller's values alone.
  const int at[8] = {1, 2, 3, 4, 6, 7, 8, 9};
  for (int i = 0; i < 8; ++i) {
    d[i] = digit(r[at[i]]);
    if (d[i] < 0) return false;
  }
  *azimuth = d[0] * 100 + d[1] * 10 + d[2] + d[3] / 10.0 - 360;
  *elevation = d[4] * 100 + d[5] * 10 + d[6] + d[7] / 10.0 - 360;
  *azimuthResolution = static_cast<int8_t>(r[5]);
  *elevationResolution = static_cast<int8_t>(r[10]);
  return true;
}

bool AzElAlfaSpid(int fd, int azimuthResolution, int elevationResolution, bool debug, double azimuth,
                  double elevation) {
  if (!serialDescriptorIsOpen(fd)) return false;
  const auto f = alfaSpidSetFrame(azimuthResolution, elevationResolution, azimuth, elevation);
  if (!f) return false;
  return sendRotorBytesDrained(fd, *f, debug);
}

namespace {

bool statusExchange(int fd, bool debug, double* az, double* el, int* azRes, int* elRes) {
  // The reply is decoded by fixed position, so a leftover byte would shift every field; the line
  // is emptied before asking.
  drainRotor1(fd, debug);
  if (!sendRotorBytes(fd, alfaSpidStatusFrame(), debug)) return false;
  uint8_t reply[kReplyLength + 1];
  if (readRotor1Response(fd, reply, kReplyLength, kReplyTicks, debug) != kReplyLength) return false;
  return decodeAlfaSpidReply(reply, az, el, azRes, elRes);
}

}  // namespace

bool GetAzElAlfaSpid(int fd, double* azimuth, double* elevation, bool debug) {
  if (!serialDescriptorIsOpen(fd)) return false;
  double az = 0, el = 0;
  int azRes = 0, elRes = 0;
  if (!statusExchange(fd, debug, &az, &el, &azRes, &elRes)) return false;
  if (debug) logf("GetAzElAlfaSpid az:[%f] el:[%f] az_divider:[%d] el_divider:[%d]", az, el, azRes, elRes);
  *azimuth = az;
  *elevation = el;
  return true;
}

// The outputs become 1 first, so a failed start still leaves resolutions that alfaSpidSetFrame
// accepts.
bool startAlfaSpid(int fd, int* azimuthResolution, int* elevationResolution, bool debug) {
  *azimuthResolution = 1;
  *elevationResolution = 1;
  if (!serialDescriptorIsOpen(fd)) return false;
  double az = 0, el = 0;
  int azRes = 0, elRes = 0;
  if (!statusExchange(fd, debug, &az, &el, &azRes, &elRes)) return false;
  *azimuthResolution = azRes;
  *elevationResolution = elRes;
  if (debug) {
    logf("GetAlfaSpidMultiplier az:[%f] el:[%f] azMultiplier:[%d] elMultiplier:[%d]", az, el, azRes, elRes);
  }
  return true;
}

}  // namespace zm
