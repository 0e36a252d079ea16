// Radio replies: every driver's squelch and dial reads, its start and stop exchanges and a tuning
// call, over a link whose received bytes are the input. A dial read then goes through the dial
// take-over as the poll hands it on.

#include "orbit/model/ChannelObject.h"
#include "station/radio/RadioDriver.h"
#include "station/radio/RadioDriverState.h"
#include "station/radio/RadioLink.h"
#include "station/radio/RadioModels.h"
#include "station/radio/VFORecord.h"
#include "tests/fuzz/FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstring>

using namespace zm;

namespace {

// The radio: what it sends back is the rest of the input, handed out in pieces of the input's
// choosing; writes always succeed, waits take no time.
class FuzzLink : public RadioLink {
 public:
  explicit FuzzLink(FuzzedDataProvider& in) : in_(in) {}
  bool valid() const override { return true; }
  void drain() override {}
  bool send(const uint8_t*, size_t) override { return true; }
  size_t read(uint8_t* buffer, size_t maxBytes, int) override {
    if (in_.remaining_bytes() == 0 || maxBytes == 0) return 0;
    const size_t want = std::min(maxBytes, in_.ConsumeIntegralInRange<size_t>(0, 64));
    const std::vector<uint8_t> bytes = in_.ConsumeBytes<uint8_t>(want);
    if (bytes.empty()) return 0;
    std::memcpy(buffer, bytes.data(), bytes.size());
    return bytes.size();
  }
  void pause(double) override {}
  int descriptor() const override { return 7; }

 private:
  FuzzedDataProvider& in_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int driver = in.ConsumeIntegralInRange(0, kRadioDriverCount - 1);
  const int civ = in.ConsumeIntegral<uint8_t>();
  const bool echo = in.ConsumeBool();
  FuzzLink link(in);
  RadioDriverState state([] { return 1000.0; });
  VFORecord vfo;

  startRadioDriverCommands(driver, link, state, civ);
  radioSquelchRead(driver, link, vfo, civ, echo, state);
  if (const std::optional<long long> hz = radioReadDownlink(driver, link, civ, echo, state)) {
    ChannelObject channel;
    takeOverDialChange(driver, *hz, 435.3, channel, in.ConsumeBool(), in.ConsumeBool(), in.ConsumeBool());
  }
  RadioTuning tuning;
  tuning.satName = QStringLiteral("AO-7");
  tuning.radioDriver = driver;
  tuning.civ = civ;
  tuning.up = 145.9;
  tuning.down = 435.3;
  tuning.modeInt = in.ConsumeIntegralInRange(-1, 12);
  tuning.tone = in.ConsumeIntegralInRange(0, 51);
  tuning.changed = in.ConsumeBool();
  tuning.icomEcho = echo;
  setRadioVFO(link, state, tuning);
  radioSquelchRead(driver, link, vfo, civ, echo, state);
  stopRadioDriverCommands(driver, link, state, civ);
  return 0;
}
