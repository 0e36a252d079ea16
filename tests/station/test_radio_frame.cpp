// The generic layer of the serial radios: rounding, checks before any driver, send-on-change,
// the uplink throttle, the capability tables and the dial take-over.

#include "orbit/model/ChannelObject.h"
#include "station/radio/RadioDriver.h"
#include "station/radio/RadioModels.h"

#include "../support/LogCapture.h"
#include "test_radio_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace zm {
namespace {

using test::ScriptedLink;

struct VirtualClock {
  double t = 1000.0;
};

RadioTuning tuning(int driver, double up, double down, int kind, bool changed) {
  RadioTuning t;
  t.satName = "AO-7";
  t.radioDriver = driver;
  t.civ = 0x94;
  t.up = up;
  t.down = down;
  t.modeInt = kind;
  t.changed = changed;
  return t;
}

TEST(RadioFrame, RoundingPerModel) {
  EXPECT_EQ(radioFrequencyHz(2, 435.123456), 435'123'460);  // 10 Hz models: the 6 rounds up
  EXPECT_EQ(radioFrequencyHz(2, 435.123454), 435'123'450);
  EXPECT_EQ(radioFrequencyHz(0, 435.12346), 435'123'460);   // x 1e6 lands just below; still 460
  EXPECT_EQ(radioFrequencyHz(5, 435.123456), 435'123'456);  // whole Hz
  EXPECT_EQ(radioFrequencyHz(15, 145.9000005), 145'900'001);
  EXPECT_EQ(radioFrequencyHz(15, 0.0), 0);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double bad : {nan, inf, -inf, -0.1, 1000.0 /* 10 digits on a 9-digit model */})
    EXPECT_FALSE(radioFrequencyHz(2, bad).has_value()) << bad;
  EXPECT_TRUE(radioFrequencyHz(15, 1000.0).has_value());  // CI-V carries ten digits
  EXPECT_FALSE(radioFrequencyHz(24, 145.0).has_value());
}

TEST(RadioFrame, SendOnChange) {
  RadioDriverState state;
  ScriptedLink link;
  link.responder = [](const Bytes&) { return Bytes{0x00}; };  // the FT-817 answers every frame
  ASSERT_TRUE(setRadioVFO(link, state, tuning(2, 145.9, 435.8, 9, true)));
  EXPECT_FALSE(link.writes.empty());

  link.clear();
  // Same values after rounding (435.800004 and 435.8 round alike): nothing sent, success.
  EXPECT_TRUE(setRadioVFO(link, state, tuning(2, 145.9, 435.800004, 9, false)));
  EXPECT_TRUE(link.writes.empty());

  EXPECT_TRUE(setRadioVFO(link, state, tuning(2, 145.9, 435.8, 9, true)));  // changed forces
  EXPECT_FALSE(link.writes.empty());

  // The pair is kept per model: another model still sends.
  link.clear();
  ScriptedLink other;
  other.responder = [](const Bytes& w) { return w == test::textBytes("TX;") ? test::textBytes("TX0;") : Bytes{}; };
  EXPECT_TRUE(setRadioVFO(other, state, tuning(5, 145.9, 435.8, 9, false)));
  EXPECT_FALSE(other.writes.empty());
}

TEST(RadioFrame, ReceiverComparesTheDownlinkOnly) {
  RadioDriverState state;
  ScriptedLink link;
  ASSERT_TRUE(setRadioVFO(link, state, tuning(17, 145.9, 435.8, 17, true)));
  link.clear();
  EXPECT_TRUE(setRadioVFO(link, state, tuning(17, 146.0, 435.8, 17, false)));
  EXPECT_TRUE(link.writes.empty());
  // The receiver's uplink may even be nonsense: it is never sent.
  EXPECT_TRUE(setRadioVFO(link, state, tuning(17, std::numeric_limits<double>::quiet_NaN(), 435.81, 17, false)));
  EXPECT_EQ(link.allText(), "K00435810000010000\r\n");
}

TEST(RadioFrame, ChecksBeforeAnyDriver) {
  test::LogCapture log;
  RadioDriverState state;
  ScriptedLink link;
  link.isValid = false;
  EXPECT_FALSE(setRadioVFO(link, state, tuning(15, 145.9, 435.8, 9, true)));
  EXPECT_TRUE(link.writes.empty());
  EXPECT_DOUBLE_EQ(state.lastDownLinkSentMHz.load(), 435.8);  // noted also when the call fails

  link.isValid = true;
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -3.0}) {
    EXPECT_FALSE(setRadioVFO(link, state, tuning(15, bad, 435.8, 9, true)));
    EXPECT_FALSE(setRadioVFO(link, state, tuning(15, 145.9, bad, 9, true)));
  }
  EXPECT_TRUE(link.writes.empty());
  EXPECT_TRUE(log.contains("setRadioVFO:frequency out of range"));
  // A failed check stores no pair: the next good call still sends.
  EXPECT_FALSE(setRadioVFO(link, state, tuning(22, 145.9, 435.8, 9, true)));  // not a serial radio
  EXPECT_TRUE(link.writes.empty());
}

TEST(RadioFrame, DebugLinesFrameTheCall) {
  test::LogCapture log;
  RadioDriverState state;
  ScriptedLink link;
  RadioTuning t = tuning(17, 145.9, 435.8, 17, true);
  t.debug = true;
  t.modeStr = "SIMP_SSB";
  t.tone = 9;
  t.toneD = 88.5;
  ASSERT_TRUE(setRadioVFO(link, state, t));
  EXPECT_TRUE(log.contains("setRadioVFO:AO-7 c:1 civ:94 up:[145.900000] down:[435.800000] mode:[17 SIMP_SSB] "
                           "[tone:9 88.5, ctone:0 0.0] upFilter:0.0"));
  EXPECT_TRUE(log.contains("setRadioVFO:result:1 elapsed:"));
}

// The FT-817 with the throttle at 2 s, called every 0.5 s on a moving uplink.
TEST(RadioFrame, UplinkThrottle) {
  VirtualClock clock;
  RadioDriverState state([&clock] { return clock.t; });
  ScriptedLink link;
  link.responder = [](const Bytes&) { return Bytes{0x00}; };

  auto uplinkSends = [&] {
    // An uplink goes out as VFO_A 0, the frequency, VFO_A 1: count the 00 55 00 00 BB reads.
    int n = 0;
    for (const auto& w : link.hexWrites())
      if (w == "00 55 00 00 BB") ++n;
    return n / 2;
  };

  RadioTuning t = tuning(2, 145.9, 435.8, 9, true);
  t.uplinkFilter = 2.0;
  ASSERT_TRUE(setRadioVFO(link, state, t));
  EXPECT_EQ(uplinkSends(), 2);  // the mode setting also toggles VFOs once
  link.clear();

  t.changed = false;
  std::vector<int> sentAt;
  for (int call = 1; call <= 10; ++call) {
    clock.t += 0.5;
    t.up += 0.00001;
    t.down -= 0.00001;
    link.clear();
    ASSERT_TRUE(setRadioVFO(link, state, t));
    if (uplinkSends() > 0) sentAt.push_back(call);
    // The downlink goes out on every call.
    EXPECT_EQ(link.hexWrites().back().substr(12), "01") << call;
  }
  EXPECT_EQ(sentAt, (std::vector<int>{5, 10}));

  // A throttle of 0 sends both sides on every change.
  t.uplinkFilter = 0;
  clock.t += 0.001;
  t.up += 0.00001;
  link.clear();
  ASSERT_TRUE(setRadioVFO(link, state, t));
  EXPECT_EQ(uplinkSends(), 1);
}

TEST(RadioFrame, CapabilityTables) {
  std::vector<int> sMeter, dial, filter;
  for (int d = -1; d <= 24; ++d) {
    if (radioCanReadSMeter(d)) sMeter.push_back(d);
    if (radioCanReadTuningDial(d)) dial.push_back(d);
    if (radioCanFilterUplink(d)) filter.push_back(d);
  }
  EXPECT_EQ(sMeter, (std::vector<int>{0, 1, 2, 5, 6, 10, 13, 14, 15, 17, 19, 20, 21}));
  EXPECT_EQ(dial, (std::vector<int>{1, 2, 5, 6, 8, 9, 11, 12, 13, 14, 15, 19, 20}));
  EXPECT_EQ(filter, (std::vector<int>{2, 5, 6, 7, 10, 11, 14, 15}));

  // Every model that can read its S-meter or dial has the read behind it.
  for (int d : sMeter) EXPECT_GT(radioModel(d)->sMeterScale, 0.0f) << d;
  for (int d : dial) EXPECT_GT(radioModel(d)->dialThresholdMHz, 0.0) << d;

  EXPECT_EQ(radioDriverForTitle("IC-9700"), 15);
  EXPECT_EQ(radioModelTitle(23), "Kestrix");
  EXPECT_FALSE(radioIsSerial(22));
  EXPECT_TRUE(radioIsSerial(21));
}

TEST(RadioFrame, SMeterScales) {
  EXPECT_EQ(radioScaledSMeter(6, 255), 20);   // 20/255 in single precision
  EXPECT_EQ(radioScaledSMeter(6, 128), 10);
  EXPECT_EQ(radioScaledSMeter(20, 30), 19);   // 0.6666: 19.998 truncated
  EXPECT_EQ(radioScaledSMeter(20, 3), 1);     // 1.9998
  EXPECT_EQ(radioScaledSMeter(17, 99), 15);   // 15.47
  EXPECT_EQ(radioScaledSMeter(2, 15), 18);    // 18.75
  EXPECT_EQ(radioScaledSMeter(1, 47), 20);    // more than the scale shows: held at 20
  EXPECT_EQ(radioScaledSMeter(0, -3), 0);
  EXPECT_EQ(radioScaledSMeter(7, 200), 0);    // no squelch read
}

TEST(RadioFrame, DialTakeOver) {
  ChannelObject c;
  // 500 Hz on an inverting transponder with the lock: the uplink goes the other way.
  EXPECT_TRUE(takeOverDialChange(15, 435'800'500, 435.8, c, false, true, true));
  EXPECT_NEAR(c.rxOffset, 0.0005, 1e-12);
  EXPECT_NEAR(c.txOffset, -0.0005, 1e-12);
  // Without the lock only the downlink; non-inverting with the lock: same direction.
  EXPECT_TRUE(takeOverDialChange(15, 435'800'100, 435.8, c, false, false, true));
  EXPECT_NEAR(c.txOffset, -0.0005, 1e-12);
  EXPECT_TRUE(takeOverDialChange(15, 435'799'900, 435.8, c, false, true, false));
  EXPECT_NEAR(c.txOffset, -0.0006, 1e-12);
  // A jump of 10 kHz or more is a band or channel change.
  const ChannelObject before = c;
  EXPECT_FALSE(takeOverDialChange(15, 435'815'000, 435.8, c, false, true, true));
  EXPECT_FALSE(takeOverDialChange(15, 435'810'000, 435.8, c, false, true, true));
  // Below the model's resolution: the rounding of the last send, not a dial turn.
  EXPECT_FALSE(takeOverDialChange(2, 435'800'000, 435.800004, c, false, true, true));
  EXPECT_TRUE(takeOverDialChange(2, 435'800'010, 435.8, c, false, false, false));  // one 10 Hz step
  EXPECT_NEAR(c.rxOffset, 0.0005 + 0.0001 - 0.0001 + 0.00001, 1e-12);
  EXPECT_FALSE(takeOverDialChange(7, 435'800'500, 435.8, c, false, true, true));  // no dial read
  EXPECT_DOUBLE_EQ(c.beOffset, before.beOffset);
  // With the beacon only the beacon offset follows.
  EXPECT_TRUE(takeOverDialChange(20, 435'790'200, 435.79, c, true, true, true));
  EXPECT_NEAR(c.beOffset, 0.0002, 1e-12);
}

TEST(RadioFrame, SixteenthConsecutiveErrorClosesThePort) {
  std::vector<int> logged;
  int count = 0;
  for (int call = 1; call <= 16; ++call) {
    const RadioErrorStep step = radioErrorStep(count, false);
    count = step.count;
    if (step.log) logged.push_back(call);
    EXPECT_EQ(step.closePort, call == 16) << call;
  }
  EXPECT_EQ(logged.front(), 3);  // the first two are silent without debug
  EXPECT_EQ(logged.size(), 14u);
  EXPECT_TRUE(radioErrorStep(0, true).log);
  EXPECT_FALSE(radioErrorStep(0, true).closePort);
}

}  // namespace
}  // namespace zm
