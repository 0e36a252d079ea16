// Rotor controller replies: the GS-232 and Radant position texts, the Green Heron number, and the
// Alfa SPID status frame, whose resolutions then shape the next move frame as in the driver.

#include "station/rotor/RotorProtocols.h"
#include "station/rotor/RotorText.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cmath>
#include <string>
#include <vector>

using namespace zm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The readers hand the parsers a zero-terminated work buffer.
  const std::string reply(reinterpret_cast<const char*>(data), size);

  int azimuth = 0, elevation = 0;
  parseGS232AzEl(reply.c_str(), &azimuth, &elevation, true);

  double az = 0, el = 0;
  if (parseRadantAzEl(reply.c_str(), &az, &el)) ZM_FUZZ_CHECK(std::isfinite(az) && std::isfinite(el));
  if (const std::optional<double> v = rotortext::leadingNumber(reply)) ZM_FUZZ_CHECK(std::isfinite(*v));

  if (size >= 11) {
    int azRes = 0, elRes = 0;
    if (decodeAlfaSpidReply(data, &az, &el, &azRes, &elRes)) {
      ZM_FUZZ_CHECK(std::isfinite(az) && std::isfinite(el));
      for (double target : {0.0, 123.4, 359.9}) alfaSpidSetFrame(azRes, elRes, target, target / 4);
    }
  }
  return 0;
}
