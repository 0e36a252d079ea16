// The radio drivers through the real serial layer against a pseudo-terminal radio: bytes on the
// wire, replies through the radio read channel, and the faults (silence, noise, hang-up).

#include "station/radio/IcomCiv.h"
#include "station/radio/RadioDriver.h"
#include "station/radio/SerialRadioLink.h"
#include "station/serial/SerialPort.h"

#include "../support/PtyDevice.h"
#include "test_radio_support.h"

#include <gtest/gtest.h>

namespace zm {
namespace {

using test::PtyDevice;

// Runs the same drivers over a real serial descriptor, with a pseudo-terminal playing the radio.
// SetUp opens the slave side and starts the read channel; a SerialRadioLink then writes to the
// descriptor, the device matches the bytes against its registered requests, and the replies come
// back through that channel. Each test registers its answers or sets a fault before the driver
// call that depends on them.
class RadioPtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dev.ok());
    fd = openSerialPort(QString::fromStdString(dev.slavePath()), 9600, kStopBitsOne, false, false, false);
    // A failed assertion here skips the test body, but TearDown still runs, so it has to cope with
    // a descriptor of -1.
    ASSERT_GE(fd, 0);
    startRadioReadChannel(fd);
  }
  void TearDown() override {
    // The channel has to stop before the close, or it could go on reading a descriptor number that
    // no longer belongs to this port.
    cancelRadioReadChannel();
    if (fd >= 0) closeSerialPort(fd, "Radio");
  }

  // The device answers every CI-V frame like the emulated radio does.
  void answerCiv(test::CivRadio& radio) {
    // FD ends a CI-V frame, so it marks a complete request. The radio is captured by reference:
    // later changes to it show in the next answer, and it has to outlive the requests.
    dev.onRequest(Bytes{0xFD}, [&radio](const Bytes& request) { return radio(request); });
  }

  static RadioTuning tuning(int driver, double up, double down, int kind, bool changed) {
    RadioTuning t;
    t.radioDriver = driver;
    t.civ = 0xA2;
    t.up = up;
    t.down = down;
    t.modeInt = kind;
    t.changed = changed;
    t.checkTX = true;
    return t;
  }

  PtyDevice dev;
  int fd = -1;
  RadioDriverState state;
};

TEST_F(RadioPtyTest, IcomSplitPairOnTheWire) {
  test::CivRadio radio;
  // Has to equal the address in tuning(), as the emulated radio ignores frames meant for another
  // one.
  radio.address = 0xA2;
  answerCiv(radio);
  SerialRadioLink link(fd);
  ASSERT_TRUE(setRadioVFO(link, state, tuning(6, 145.9, 435.123456, 3, true)));
  ASSERT_TRUE(dev.waitForBytes(1, std::chrono::milliseconds(500)));
  EXPECT_EQ(test::hexOf(dev.written()),
            "FE FE A2 E0 1C 00 FD "          // transmitting?
            "FE FE A2 E0 07 01 FD FE FE A2 E0 06 00 FD "  // VFO B, LSB
            "FE FE A2 E0 07 00 FD FE FE A2 E0 06 01 FD "  // VFO A, USB
            "FE FE A2 E0 07 01 FD FE FE A2 E0 05 00 00 90 45 01 FD FE FE A2 E0 07 00 FD "
            "FE FE A2 E0 05 56 34 12 35 04 FD");

  // The radio's answers were all taken: a read right after finds only its own reply.
  VFORecord vfo;
  radio.squelchOpen = true;
  // The largest reading, sent as 02 55, shows that the hundreds digit survives the way through the
  // port.
  radio.meter = 255;
  const auto squelched = radioSquelchRead(6, link, vfo, 0xA2, false, state);
  ASSERT_TRUE(squelched.has_value());
  EXPECT_FALSE(*squelched);
  EXPECT_EQ(int(vfo.signalStrength), 255);
  // The emulated radio does not follow tuning commands: it reports its own default of 145.9 MHz,
  // not the 435.123456 just sent.
  EXPECT_EQ(radioReadDownlink(6, link, 0xA2, false, state), 145'900'000);
}

TEST_F(RadioPtyTest, SilentRadioFailsTheCall) {
  test::CivRadio radio;
  radio.address = 0xA2;
  answerCiv(radio);
  dev.setFault(PtyDevice::Fault::Silence);
  SerialRadioLink link(fd);
  EXPECT_FALSE(setRadioVFO(link, state, tuning(6, 145.9, 435.8, 3, true)));
  EXPECT_FALSE(radioReadDownlink(15, link, 0xA2, false, state).has_value());
  VFORecord vfo;
  // Without an answer the squelch counts as closed, whereas the frequency read above returns no
  // value at all.
  EXPECT_EQ(radioSquelchRead(15, link, vfo, 0xA2, false, state), true);
}

TEST_F(RadioPtyTest, NoiseIsNeverTakenForAReading) {
  dev.onRequest("IF;", "IF001435123456+000000400000;");
  dev.onRequest("BY;", "BY10;");
  dev.onRequest("SM0;", "SM0128;");
  dev.setFault(PtyDevice::Fault::Garbage);
  SerialRadioLink link(fd);
  EXPECT_FALSE(radioReadDownlink(5, link, 0, false, state).has_value());
  VFORecord vfo;
  EXPECT_EQ(radioSquelchRead(5, link, vfo, 0, false, state), true);
  EXPECT_EQ(int(vfo.signalStrength), 0);

  dev.setFault(PtyDevice::Fault::None);
  // The same link recovers once the fault is gone. The frequency is the nine digits after IF001.
  EXPECT_EQ(radioReadDownlink(5, link, 0, false, state), 435'123'456);
  EXPECT_EQ(radioSquelchRead(5, link, vfo, 0, false, state), false);
  EXPECT_EQ(int(vfo.signalStrength), 128);
}

TEST_F(RadioPtyTest, YaesuDialReadAndTextTuning) {
  // The dial reply packs digits highest first in 10 Hz steps: 43 51 23 46 is 435123460 Hz, and the
  // fifth byte is not part of it.
  dev.onRequest(test::hexBytes("00 00 00 00 03"), test::hexBytes("43 51 23 46 01"));
  dev.onRequest("TX;", "TX0;");
  SerialRadioLink link(fd);
  EXPECT_EQ(radioReadDownlink(2, link, 0, false, state), 435'123'460);

  dev.clearWritten();
  ASSERT_TRUE(setRadioVFO(link, state, tuning(5, 145.9, 435.12346, 9, true)));
  const std::string expected = "TX;FT3;MD03;AB;MD03;FB145900000;FA435123460;";
  ASSERT_TRUE(dev.waitForBytes(expected.size(), std::chrono::milliseconds(500)));
  EXPECT_EQ(dev.writtenText(), expected);
}

TEST_F(RadioPtyTest, HungUpRadioFailsTheCall) {
  dev.onRequest("TX;", "TX0;");
  SerialRadioLink link(fd);
  // This call has to succeed so that the failure below can be put down to the hang-up.
  ASSERT_TRUE(setRadioVFO(link, state, tuning(5, 145.9, 435.8, 9, true)));
  dev.hangUp();
  EXPECT_FALSE(setRadioVFO(link, state, tuning(5, 145.9, 435.9, 9, true)));
}

}  // namespace
}  // namespace zm
