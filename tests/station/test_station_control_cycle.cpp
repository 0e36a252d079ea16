// Station control on a real shell: tuning a serial radio on a pseudo terminal, the UDP radio report,
// the moon companion's rotate message, the rotor filter and parking.

#include "station/StationController.h"

#include "app/UdpReports.h"
#include "platform/bus.h"
#include "tests/app/ShellFixture.h"
#include "tests/support/Environment.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PtyDevice.h"
#include "tests/support/UdpReceiver.h"

#include <QCoreApplication>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace zm::test {
namespace {

using namespace std::chrono_literals;

// Runs the Qt loop (bus delivery) and the main queue until the condition holds or 3 s pass.
bool waitFor(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + 3s;
  while (std::chrono::steady_clock::now() < end) {
    QCoreApplication::processEvents();
    mainQueue().pump();
    if (done()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return done();
}

class StationControlTest : public ShellTest {
 protected:
  StationControlTest() {
    station = std::make_unique<StationController>(*shell);
    attachStationControl(*shell, *station);
    sat = satWithChannel("AO-7", 145.96, 435.25);
    sat->aos = true;
    sat->elevationDegs = 30.0;
    sat->azimuthDegs = 120.0;
    shell->state.setMainSatObj(sat);
    SiteRec& site = shell->state.getSiteRec();
    site.uplinkFilter = 0.0;
    site.rotor_filter = 2.0;
    site.overHorizonDegrees = 0.0;
    site.siteAzOffset = 0.0;
    site.siteElOffset = 0.0;
  }
  ~StationControlTest() override {
    if (shell->state.getSiteRec().vfo_enabled) station->openCloseRadio(false);
    if (shell->state.getSiteRec().rotor_enabled) station->openCloseRotor(false);
    settle();
    station.reset();
  }

  // Connects a GS-232A rotor on the emulator and waits for its start sequence.
  void connectRotor(PtyDevice& dev) {
    station->setRotorDriver(0, {});
    station->setRotorPorts(QString::fromStdString(dev.slavePath()), {}, 9600);
    station->openCloseRotor(true);
    ASSERT_TRUE(shell->state.getSiteRec().rotor_enabled);
    clock.advance(3.1);  // the pause before a GS-232 start sequence
    shell->drainQueues();
    ASSERT_TRUE(station->rotorDriverStarted());
    dev.clearWritten();
  }

  // Runs the move queue dry and returns what the rotor received.
  std::string rotorWritten(PtyDevice& dev) {
    shell->drainQueues();
    std::this_thread::sleep_for(50ms);
    return dev.writtenText();
  }

  std::unique_ptr<StationController> station;
  SatellitePtr sat;
};

TEST_F(StationControlTest, SerialRadioIsTunedOnlyWhenAWholeHertzChanges) {
  PtyDevice dev;
  ASSERT_TRUE(dev.ok());
  dev.onRequest("TX;", "TX0;");  // never transmitting
  station->setRadioDriver(5);    // FT-991, 1 Hz resolution
  station->setRadioPort(QString::fromStdString(dev.slavePath()), 38400, false, false);
  shell->state.getSiteRec().vfo_enabled = true;
  station->openCloseRadio(true);
  ASSERT_GE(station->radioPortFileDescriptor(), 0);
  shell->drainQueues();
  VFORecord& vfo = shell->state.mVFO();
  const auto frame = [&] { return QString::asprintf("FA%09lld;", std::llround(vfo.down * 1e6)).toStdString(); };
  ASSERT_TRUE(dev.waitForBytes(1, 2000ms));
  EXPECT_NE(dev.writtenText().find(frame()), std::string::npos) << dev.writtenText();
  EXPECT_EQ(shell->state.radioErrors(), 0);

  // 0.3 Hz more: the same whole hertz, nothing goes out (not even the transmit query).
  ChannelPtr ch = sat->selectedChannel();
  dev.clearWritten();
  ch->rxOffset = 0.3e-6;
  shell->hooks.updateVFO(*sat, false);
  shell->drainQueues();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(dev.writtenText(), "");

  // 1.3 Hz: the downlink moves by one hertz and is sent.
  ch->rxOffset = 1.3e-6;
  shell->hooks.updateVFO(*sat, false);
  shell->drainQueues();
  ASSERT_TRUE(dev.waitForBytes(1, 2000ms));
  EXPECT_EQ(frame(), "FA145960001;");
  EXPECT_NE(dev.writtenText().find(frame()), std::string::npos) << dev.writtenText();
}

TEST_F(StationControlTest, RadioSwitchedOffSendsNothing) {
  PtyDevice dev;
  ASSERT_TRUE(dev.ok());
  station->setRadioDriver(5);
  station->setRadioPort(QString::fromStdString(dev.slavePath()), 38400, false, false);
  station->openCloseRadio(true);
  station->openCloseRadio(false);
  EXPECT_EQ(station->radioPortFileDescriptor(), -1);
  EXPECT_FALSE(shell->state.getSiteRec().vfo_enabled);
  dev.clearWritten();
  shell->hooks.updateVFO(*sat, true);
  shell->drainQueues();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(dev.writtenText(), "");
}

TEST_F(StationControlTest, UdpRadioBroadcastsTheSatRadioReportOnWholeHertzChanges) {
  setBroadcastIp("127.255.255.255");
  UdpReceiver rx(kReportPortUdp);
  ASSERT_TRUE(rx.ok());
  station->setRadioDriver(kRadioDriverUdp);
  station->openCloseRadio(true);
  ASSERT_EQ(station->radioPortFileDescriptor(), 9932);
  // Opening the UDP radio does not tune by itself: the tick does.
  shell->hooks.updateVFO(*sat, true);
  const std::string report = rx.receive();
  EXPECT_NE(report.find("Sat Radio Report:Down Mhz:"), std::string::npos) << report;
  EXPECT_NE(report.find("SatName:AO-7"), std::string::npos) << report;

  // 0.4 Hz later on both sides: the same whole hertz, no report even with changed set.
  sat->selectedChannel()->rxOffset = 0.4e-6;
  sat->selectedChannel()->txOffset = 0.4e-6;
  shell->hooks.updateVFO(*sat, true);
  EXPECT_EQ(rx.receive(300), "");

  sat->selectedChannel()->rxOffset = 2e-6;
  shell->hooks.updateVFO(*sat, false);
  EXPECT_NE(rx.receive().find("Sat Radio Report"), std::string::npos);
  station->openCloseRadio(false);
  EXPECT_EQ(station->radioPortFileDescriptor(), -1);
}

TEST_F(StationControlTest, MoonRotateMessageTurnsTheRotorWithOffsetsAndPausesSatelliteMoves) {
  ZM_REQUIRE_SESSION_BUS();
  PtyDevice dev;
  ASSERT_TRUE(dev.ok());
  connectRotor(dev);
  SiteRec& site = shell->state.getSiteRec();
  site.siteAzOffset = 5.0;
  site.siteElOffset = -2.0;

  ASSERT_TRUE(bus::post("com.brambleworks.selenar_rotate", "string object",
                        {{"azimuth", 100.0}, {"elevation", 20.0}, {"range", 384400.0}}));
  ASSERT_TRUE(waitFor([&] { return shell->state.lastSelenarCommand() == clock.wallNow(); }));
  EXPECT_NE(rotorWritten(dev).find("W105 018\r"), std::string::npos) << rotorWritten(dev);
  EXPECT_DOUBLE_EQ(site.rotor_az, 105.0);
  EXPECT_DOUBLE_EQ(site.rotor_el, 18.0);

  // Within 5 s the tick leaves the rotor on the moon; afterwards it follows the satellite again.
  dev.clearWritten();
  clock.advance(4.0);
  shell->tick.checkVisibility(sat);
  EXPECT_EQ(rotorWritten(dev).find("W"), std::string::npos) << rotorWritten(dev);
  clock.advance(1.5);
  shell->tick.checkVisibility(sat);
  EXPECT_NE(rotorWritten(dev).find("W125 028\r"), std::string::npos) << rotorWritten(dev);
}

TEST_F(StationControlTest, MalformedMoonMessagesAreLoggedAndDropped) {
  PtyDevice dev;
  ASSERT_TRUE(dev.ok());
  connectRotor(dev);
  const double before = shell->state.lastSelenarCommand();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    QVariantMap info;
    const char* key;
  } cases[] = {
      {{{"azimuth", 100.0}, {"range", 384400.0}}, "elevation"},
      {{{"azimuth", nan}, {"elevation", 20.0}, {"range", 384400.0}}, "azimuth"},
      {{{"azimuth", 100.0}, {"elevation", 20.0}, {"range", inf}}, "range"},
      {{{"azimuth", 100.0}, {"elevation", "high"}, {"range", 384400.0}}, "elevation"},
      {{{"azimuth", 100.0}, {"elevation", 95.0}, {"range", 384400.0}}, "elevation"},
  };
  for (const auto& c : cases) {
    LogCapture log;
    station->distributedRotateNotification(c.info);
    EXPECT_TRUE(log.contains(std::string("distributedRotateNotificationCallback:dropped, ") + c.key))
        << c.key;
  }
  EXPECT_EQ(shell->state.lastSelenarCommand(), before);
  EXPECT_EQ(rotorWritten(dev), "");
}

TEST_F(StationControlTest, ParkingIgnoresTheFilterAndWaitsForTheSatelliteToSet) {
  PtyDevice dev;
  ASSERT_TRUE(dev.ok());
  connectRotor(dev);
  SiteRec& site = shell->state.getSiteRec();
  site.siteParkAz = 180.0;
  site.siteParkEl = 0.0;
  site.siteAzOffset = 10.0;  // never applied to the park position

  // The satellite is up: an end-of-pass park waits, a forced one goes.
  station->parkRotorTask(false);
  EXPECT_EQ(rotorWritten(dev), "");
  station->parkRotorTask(true);
  EXPECT_NE(rotorWritten(dev).find("W180 000\r"), std::string::npos) << rotorWritten(dev);

  // Below the pre-tune elevation the park goes out even though it is within the filter (with the
  // half-step lead of a small move: 181 + 0.5).
  dev.clearWritten();
  sat->elevationDegs = -10.0;
  sat->aos = false;
  site.siteParkAz = 181.0;
  station->parkRotorTask(false);
  EXPECT_NE(rotorWritten(dev).find("W182 000\r"), std::string::npos) << rotorWritten(dev);
  EXPECT_DOUBLE_EQ(site.rotor_az, 181.0);
}

TEST_F(StationControlTest, SatelliteBelowThePreTuneElevationIsNotFollowed) {
  PtyDevice dev;
  ASSERT_TRUE(dev.ok());
  connectRotor(dev);
  SiteRec& site = shell->state.getSiteRec();
  site.overHorizonDegrees = -2.0;
  sat->aos = false;
  sat->elevationDegs = -5.0;
  station->updateRotors(*sat, false);
  EXPECT_EQ(rotorWritten(dev), "");
  sat->elevationDegs = -1.0;
  station->updateRotors(*sat, false);
  EXPECT_NE(rotorWritten(dev).find("W120 000\r"), std::string::npos) << rotorWritten(dev);

  // Manual pointing: the target stays as the operator set it and nothing is sent.
  dev.clearWritten();
  site.rotor_manual = true;
  site.rotor_az = 42.0;
  sat->azimuthDegs = 200.0;
  station->updateRotors(*sat, false);
  EXPECT_DOUBLE_EQ(site.rotor_az, 42.0);
  EXPECT_EQ(rotorWritten(dev), "");
}

TEST(StationRotorFilter, CommandsLeadSlowMovesAndSkipSmallOnes) {
  const struct {
    double az, el;
    bool ignore;
    bool send;
    double cmdAz, cmdEl;
    int speed;
  } cases[] = {
      {101, 30.5, false, false, 0, 0, 4},      // within the filter
      {101, 30.5, true, true, 101.5, 30.75, 1}, // bypassed
      {103, 31, false, true, 104.5, 31.5, 1},   // half the change ahead
      {110, 30, false, true, 110, 30, 4},       // large move at full speed
      {100, -3, true, true, 100, 0, 4},         // elevation limited to 0
  };
  for (const auto& c : cases) {
    const RotorCommand r = rotorCommandFiltered(c.az, c.el, 100, 30, 2, c.ignore);
    EXPECT_EQ(r.send, c.send) << c.az << "/" << c.el;
    if (!r.send) continue;
    EXPECT_DOUBLE_EQ(r.azimuth, c.cmdAz) << c.az << "/" << c.el;
    EXPECT_DOUBLE_EQ(r.elevation, c.cmdEl) << c.az << "/" << c.el;
    EXPECT_EQ(r.speed, c.speed) << c.az << "/" << c.el;
  }
  // A lead beyond 360 is limited to 360.
  EXPECT_DOUBLE_EQ(rotorCommandFiltered(359.7, 30, 358.5, 30, 2, true).azimuth, 360.0);
  const AzEl a = flippedAzEl(200, 30), b = flippedAzEl(90, 10);
  EXPECT_DOUBLE_EQ(a.azimuth, 20);
  EXPECT_DOUBLE_EQ(a.elevation, 150);
  EXPECT_DOUBLE_EQ(b.azimuth, 270);
  EXPECT_DOUBLE_EQ(b.elevation, 170);
}

}  // namespace
}  // namespace zm::test
