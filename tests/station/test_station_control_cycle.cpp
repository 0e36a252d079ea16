// Station control on a real shell: tuning a serial radio on a pseudo terminal, the UDP radio report,
// the moon companion's rotate message, the rotor filter and parking.

#include "station/control/StationController.h"

#include "shell/AppDefaults.h"
#include "shell/UdpReports.h"
#include "platform/bus.h"
#include "tests/app/ShellFixture.h"
#include "tests/support/EventWaits.h"
#include "tests/support/FakeStationViews.h"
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


class StationControlTest : public ShellTest {
 protected:
  StationControlTest() {
    station = std::make_unique<StationController>(*core, orbitController(), views, announcer);
    // The shell's tick and shut-down reach this station.
    useShell(ports(station->radioPort(), station->rotorPort()));
    station->observeNotifications();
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
    shell->drainQueues();
    settle();
    station.reset();
  }

  // Connects a GS-232A rotor on the emulator and waits for its start sequence.
  void connectRotor(PtyDevice& dev) {
    station->setRotorDriver(0, {});
    station->setRotorPorts(QString::fromStdString(dev.slavePath()), {}, 9600);
    station->openCloseRotor(true);
    shell->drainQueues();
    ASSERT_TRUE(shell->state.getSiteRec().rotor_enabled);
    clock.advance(3.1);  // the pause before a GS-232 start sequence
    shell->drainQueues();
    ASSERT_TRUE(station->rotorDriverStarted());
    // The start sequence ends with the speed command; let it arrive before recording moves.
    const auto end = std::chrono::steady_clock::now() + 2s;
    while (dev.writtenText().find("X4\r") == std::string::npos && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(5ms);
    dev.clearWritten();
  }

  // A switch's opening or closing has run on its queue, the panel shows the outcome and the first
  // tuning that follows an opening has run too.
  void switched() {
    shell->drainQueues();
    mainQueue().pump();
    shell->drainQueues();
  }

  // Runs the move queue dry and returns what the rotor received.
  std::string rotorWritten(PtyDevice& dev) {
    shell->drainQueues();
    std::this_thread::sleep_for(50ms);
    return dev.writtenText();
  }

  RecordingStationViews views;
  RecordingStationAnnouncer announcer;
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
  switched();
  ASSERT_GE(station->radioPortFileDescriptor(), 0);
  VFORecord& vfo = shell->state.mVFO();
  const auto frame = [&] { return QString::asprintf("FA%09lld;", std::llround(vfo.down * 1e6)).toStdString(); };
  // The emulator records on its own thread: wait for the frame itself, not just the first bytes.
  const auto received = [&](const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + 2s;
    while (dev.writtenText().find(text) == std::string::npos && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(5ms);
    return dev.writtenText().find(text) != std::string::npos;
  };
  EXPECT_TRUE(received(frame())) << dev.writtenText();
  EXPECT_EQ(shell->state.radioErrors(), 0);

  // 0.3 Hz more: the same whole hertz, nothing goes out (not even the transmit query).
  ChannelPtr ch = sat->selectedChannel();
  dev.clearWritten();
  ch->rxOffset = 0.3e-6;
  station->radioPort().updateVFO(*sat, false);
  shell->drainQueues();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(dev.writtenText(), "");

  // 1.3 Hz: the downlink moves by one hertz and is sent.
  ch->rxOffset = 1.3e-6;
  station->radioPort().updateVFO(*sat, false);
  shell->drainQueues();
  EXPECT_EQ(frame(), "FA145960001;");
  EXPECT_TRUE(received(frame())) << dev.writtenText();
}

TEST_F(StationControlTest, DialTurnDuringAPassMovesTheOffsets) {
  PtyDevice dev;
  ASSERT_TRUE(dev.ok());
  dev.onRequest("TX;", "TX0;");
  // The radio reports 500 Hz above what was sent (IF reply, frequency in bytes 5 to 13).
  std::string info = "IF001435150500";
  info.resize(27, '0');
  dev.onRequest("IF;", info + ";");
  ChannelPtr ch = sat->selectedChannel();
  ch->cMode = "JA_SSB";  // an inverting SSB channel
  ch->downlink = 435.15;
  ch->uplink = 145.9;
  SiteRec& site = shell->state.getSiteRec();
  site.dial_tracking_enabled = true;
  site.vfo_locked = true;
  station->setRadioDriver(5);
  station->setRadioPort(QString::fromStdString(dev.slavePath()), 38400, false, false);
  station->openCloseRadio(true);
  switched();
  ASSERT_DOUBLE_EQ(radioDriverState().lastDownLinkSentMHz, 435.15);
  ASSERT_TRUE(shell->state.mVFO().inverting);

  station->radioPollingWork(sat, true, 5, false);
  clock.advance(1.0);  // the poll runs two thirds of a tuning interval later
  shell->drainQueues();
  EXPECT_NEAR(ch->rxOffset, 0.0005, 1e-9);
  EXPECT_NEAR(ch->txOffset, -0.0005, 1e-9);
  // The take-over retunes on the main queue with the new offsets.
  mainQueue().pump();
  EXPECT_NEAR(shell->state.mVFO().down, 435.1505, 1e-9);

  // An FM channel is never read back.
  ch->cMode = "B_FM";
  ch->rxOffset = 0.0;
  dev.clearWritten();
  station->radioPollingWork(sat, true, 5, false);
  clock.advance(1.0);
  shell->drainQueues();
  EXPECT_EQ(dev.writtenText().find("IF;"), std::string::npos);
  EXPECT_EQ(ch->rxOffset, 0.0);
}

TEST_F(StationControlTest, RadioSwitchedOffSendsNothing) {
  PtyDevice dev;
  ASSERT_TRUE(dev.ok());
  station->setRadioDriver(5);
  station->setRadioPort(QString::fromStdString(dev.slavePath()), 38400, false, false);
  station->openCloseRadio(true);
  station->openCloseRadio(false);
  shell->drainQueues();
  EXPECT_EQ(station->radioPortFileDescriptor(), -1);
  EXPECT_FALSE(shell->state.getSiteRec().vfo_enabled);
  dev.clearWritten();
  station->radioPort().updateVFO(*sat, true);
  shell->drainQueues();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(dev.writtenText(), "");
}

TEST_F(StationControlTest, UdpRadioBroadcastsTheSatRadioReportOnWholeHertzChanges) {
  setBroadcastIp("127.255.255.255");
  UdpReceiver rx;  // a free port, named in the settings
  ASSERT_TRUE(rx.ok());
  appDefaults().setValue(kReportPortKey, rx.port());
  station->setRadioDriver(kRadioDriverUdp);
  station->openCloseRadio(true);
  shell->drainQueues();
  ASSERT_EQ(station->radioPortFileDescriptor(), 9932);
  // Opening the UDP radio does not tune by itself: the tick does.
  station->radioPort().updateVFO(*sat, true);
  const std::string report = rx.receive();
  EXPECT_NE(report.find("Sat Radio Report:Down Mhz:"), std::string::npos) << report;
  EXPECT_NE(report.find("SatName:AO-7"), std::string::npos) << report;

  // 0.4 Hz later on both sides: the same whole hertz, no report even with changed set.
  sat->selectedChannel()->rxOffset = 0.4e-6;
  sat->selectedChannel()->txOffset = 0.4e-6;
  station->radioPort().updateVFO(*sat, true);
  EXPECT_EQ(rx.receive(300), "");

  sat->selectedChannel()->rxOffset = 2e-6;
  station->radioPort().updateVFO(*sat, false);
  EXPECT_NE(rx.receive().find("Sat Radio Report"), std::string::npos);
  station->openCloseRadio(false);
  shell->drainQueues();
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
  // The command reaches the line from the rotor's queue, the last bytes perhaps a little later.
  EXPECT_TRUE(waitFor([&] { return rotorWritten(dev).find("W105 018\r") != std::string::npos; })) << rotorWritten(dev);
  EXPECT_DOUBLE_EQ(site.rotor_az, 105.0);
  EXPECT_DOUBLE_EQ(site.rotor_el, 18.0);

  // Within 5 s the tick leaves the rotor on the moon; afterwards it follows the satellite again.
  dev.clearWritten();
  clock.advance(4.0);
  shell->tick.checkVisibility(sat);
  EXPECT_EQ(rotorWritten(dev).find("W"), std::string::npos) << rotorWritten(dev);
  clock.advance(1.5);
  shell->tick.checkVisibility(sat);
  EXPECT_TRUE(waitFor([&] { return rotorWritten(dev).find("W125 028\r") != std::string::npos; })) << rotorWritten(dev);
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

TEST_F(StationControlTest, SixteenConsecutiveRadioErrorsCloseThePort) {
  PtyDevice dev;
  ASSERT_TRUE(dev.ok());
  dev.onRequest("TX;", "TX0;");  // the tuning that follows the opening goes through
  station->setRadioDriver(5);
  station->setRadioPort(QString::fromStdString(dev.slavePath()), 38400, false, false);
  station->openCloseRadio(true);
  switched();
  ASSERT_GE(station->radioPortFileDescriptor(), 0);
  views.calls.clear();
  LogCapture log;
  for (int i = 0; i < 15; ++i) station->radioError("checkSquelch:time out");
  // The first two are silent without debug; the port stays open.
  EXPECT_EQ(log.count("Radio Error"), 13);
  EXPECT_FALSE(log.contains("Radio Error 01"));
  EXPECT_TRUE(log.contains("Radio Error 03: checkSquelch:time out"));
  EXPECT_GE(station->radioPortFileDescriptor(), 0);
  station->radioError("checkSquelch:time out");
  EXPECT_TRUE(log.contains("Radio Error 16: checkSquelch:time out"));
  EXPECT_TRUE(log.contains("Closing Radio Port."));
  ASSERT_TRUE(waitFor([&] {
    shell->drainQueues();
    return station->radioPortFileDescriptor() == -1;
  }));
  EXPECT_FALSE(shell->state.getSiteRec().vfo_enabled);
  // A tuning task that was queued before the close fails once more: the port is not closed twice.
  station->radioError(QString());
  EXPECT_TRUE(log.contains("Radio Error 17:  port:"));
  shell->drainQueues();
  mainQueue().pump();
  EXPECT_EQ(views.beeps(), 1);
  EXPECT_EQ(views.last("radioSwitch:"), "radioSwitch:NO:" + station->radioDriverString().toStdString() + " Not Connected");
  EXPECT_EQ(log.count("Closing Radio Port."), 1);
}

TEST_F(StationControlTest, SixteenConsecutiveRotorErrorsCloseTheRotor) {
  PtyDevice dev;
  ASSERT_TRUE(dev.ok());
  connectRotor(dev);
  LogCapture log;
  for (int i = 0; i < 15; ++i) station->rotorError("doReadBackNow:GetAzEl");
  EXPECT_EQ(log.count("Rotor Error"), 13);  // the first two are silent
  EXPECT_TRUE(shell->state.getSiteRec().rotor_enabled);
  station->rotorError("doReadBackNow:GetAzEl");
  EXPECT_TRUE(log.contains("Closing Rotor Port."));
  shell->drainQueues();
  EXPECT_FALSE(shell->state.getSiteRec().rotor_enabled);
  station->rotorError("doReadBackNow:GetAzEl");
  EXPECT_EQ(log.count("Closing Rotor Port."), 1);
  EXPECT_FALSE(station->rotorDriverStarted());
  // A move after the closing reaches no port.
  dev.clearWritten();
  station->parkRotorTask(true);
  EXPECT_EQ(rotorWritten(dev), "");
}

TEST_F(StationControlTest, ReadBackTickReadsThePositionAtTheChosenInterval) {
  PtyDevice dev;
  ASSERT_TRUE(dev.ok());
  dev.onRequest("C2\r", "+0123+0045\r");
  connectRotor(dev);
  SiteRec& site = shell->state.getSiteRec();
  site.rotor_readback_interval = 0.0;  // off
  ASSERT_TRUE(station->startReadBackTimer());
  clock.advance(1.0);
  EXPECT_EQ(rotorWritten(dev).find("C2"), std::string::npos);

  site.rotor_readback_interval = 2.0;
  clock.advance(0.2);
  shell->drainQueues();
  ASSERT_TRUE(dev.waitForBytes(3, 2000ms));
  shell->drainQueues();
  EXPECT_DOUBLE_EQ(site.rotor_az_read, 123.0);
  EXPECT_DOUBLE_EQ(site.rotor_el_read, 45.0);
  // Not again within the interval.
  dev.clearWritten();
  clock.advance(1.0);
  EXPECT_EQ(rotorWritten(dev).find("C2"), std::string::npos);
  station->stopReadBackTimer();
}

TEST_F(StationControlTest, PassAdvanceSkipsTheTickWhenTheSatelliteIsBusy) {
  PtyDevice dev;
  ASSERT_TRUE(dev.ok());
  connectRotor(dev);
  SiteRec& site = shell->state.getSiteRec();
  site.rotorPassAdvance = 10.0;
  site.rotor_az = 7.0;
  {
    std::lock_guard<Lock> busy(sat->satObjectLock);
    station->updateRotors(*sat, false);
  }
  EXPECT_DOUBLE_EQ(site.rotor_az, 7.0);
  EXPECT_EQ(rotorWritten(dev), "");
}

TEST_F(StationControlTest, SdrProgramGetsTheTuningAndSendsFineTuneAndSMeter) {
  ZM_REQUIRE_SESSION_BUS();
  ASSERT_EQ(bus::claimProgramName("Kestrix", "1.0"), bus::Claim::Owned);  // stand-in SDR program
  std::vector<QVariantMap> posts;
  const int token = bus::addObserver("com.brambleworks.tune_flex_satellite",
                                     [&](const QString&, const QString&, const QVariantMap& info) { posts.push_back(info); });
  station->setRadioDriver(kRadioDriverSdr);
  station->openCloseRadio(true);
  // The radio queue asks the bus, and this process answers for the stand-in on its event loop.
  ASSERT_TRUE(waitFor([&] { return station->radioPortFileDescriptor() == 100; }));

  station->radioPort().updateVFO(*sat, true);
  ASSERT_TRUE(waitFor([&] { return posts.size() == 1; }));
  EXPECT_EQ(posts[0].value("name").toString(), "AO-7");
  EXPECT_DOUBLE_EQ(posts[0].value("down").toDouble(), shell->state.mVFO().down);
  EXPECT_EQ(posts[0].value("tone").toString(), "0.0");
  EXPECT_TRUE(posts[0].value("changed").toBool());
  // 0.4 Hz later: the same whole hertz, nothing posted even with changed set.
  sat->selectedChannel()->rxOffset = 0.4e-6;
  station->radioPort().updateVFO(*sat, true);
  waitFor([&] { return posts.size() > 1; }, 300ms);
  EXPECT_EQ(posts.size(), 1u);

  // Fine-tuning from the SDR program: 500 Hz moves the downlink offset, and with the lock the uplink.
  SiteRec& site = shell->state.getSiteRec();
  site.dial_tracking_enabled = true;
  site.vfo_locked = true;
  ChannelPtr ch = sat->selectedChannel();
  ch->rxOffset = 0.0;
  ASSERT_TRUE(bus::post("com.brambleworks.flex_fine_tune", "string object", {{"active", true}, {"stepMHz", 0.0005}}));
  ASSERT_TRUE(waitFor([&] { return ch->rxOffset == 0.0005; }));
  EXPECT_DOUBLE_EQ(ch->txOffset, shell->state.mVFO().inverting ? -0.0005 : 0.0005);
  // Steps of 2 MHz or 5 Hz, or with dial tracking off, change nothing.
  station->flexFineTunedActiveVFO(true, 2.0);
  station->flexFineTunedActiveVFO(true, 5e-6);
  site.dial_tracking_enabled = false;
  station->flexFineTunedActiveVFO(true, 0.001);
  EXPECT_DOUBLE_EQ(ch->rxOffset, 0.0005);

  views.calls.clear();
  site.s_meter_enabled = true;
  ASSERT_TRUE(bus::post("com.brambleworks.flex_s_meter", "string object", {{"newValue", 15.0}}));
  ASSERT_TRUE(waitFor([&] { return !views.last("sMeter:").empty(); }));
  EXPECT_EQ(views.last("sMeter:"), "sMeter:15");  // 15 x 1.06666 = 15.99, truncated

  bus::removeObserver(token);
  bus::releaseProgramName("Kestrix");
}

TEST_F(StationControlTest, PreferenceValuesAreLimitedWithABeep) {
  EXPECT_EQ(station->uplinkFilterChanged(75), 60.0);
  EXPECT_EQ(station->uplinkFilterChanged(-1), 0.0);
  EXPECT_EQ(station->uplinkFilterChanged(2.5), 2.5);
  EXPECT_EQ(defaults->value("uplink_delay").toDouble(), 2.5);
  EXPECT_EQ(station->rotorPassAdvanceChanged(75), 60.0);
  EXPECT_EQ(station->rotorPassAdvanceChanged(-75), -60.0);
  EXPECT_EQ(views.beeps(), 4);
  EXPECT_EQ(shell->state.getSiteRec().rotorPassAdvance, -60.0);
}

TEST_F(StationControlTest, StopNowOnTheUdpRotorReportsStopAndDisconnects) {
  setBroadcastIp("127.255.255.255");
  UdpReceiver rx;  // a free port, named in the settings
  ASSERT_TRUE(rx.ok());
  appDefaults().setValue(kReportPortKey, rx.port());
  station->setRotorDriver(kRotorDriverUdp, {});
  station->openCloseRotor(true);
  shell->drainQueues();
  ASSERT_TRUE(shell->state.getSiteRec().rotor_enabled);
  station->stopNow();
  EXPECT_NE(rx.receive().find("Stop"), std::string::npos);
  EXPECT_FALSE(shell->state.getSiteRec().rotor_enabled);
}

TEST(StationRotorSliders, ElevationSliderMapsAroundTheHorizon) {
  EXPECT_EQ(rotorElevationForSlider(300), 30.0);
  EXPECT_EQ(rotorElevationForSlider(45), 135.0);
  EXPECT_EQ(rotorElevationForSlider(270), 0.0);
  EXPECT_FALSE(rotorElevationForSlider(180));
  EXPECT_EQ(sliderForRotorElevation(30), 300);
  EXPECT_EQ(sliderForRotorElevation(135), 45);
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
