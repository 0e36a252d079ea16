// Station control through real faults, in the program as main builds it: a radio that answers too
// late, ports that are missing or cannot be opened, the SDR program not running, and a radio that
// hangs up while it is tuned.

#include "app/Composition.h"
#include "foundation/ui/Alerts.h"
#include "orbit/model/ChannelObject.h"
#include "tests/support/EventWaits.h"
#include "tests/support/FakeStationViews.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PtyDevice.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace zm::test {
namespace {

using namespace std::chrono_literals;

class StationFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The notices of the station alone: no version check on the network.
    program.shell().defaults.setValue("check_for_updates", false);
    program.shell().notifications.post = [this](const QString& title, const QString&, const QString&) { notifications << title; };
    ASSERT_TRUE(program.launch({}));
    // The station's views as placed, with the beeps counted (and not sounded).
    views.wrap(program.stationViews().placed());
    program.stationViews().place(&views);
    ui::setAlertResponder([this](const QString& message, const QString& informative) {
      alerts << message + "|" + informative;
      return 0;
    });
    sat = std::make_shared<SatelliteObject>(QStringLiteral("TESTSAT"));
    auto channel = std::make_shared<ChannelObject>(QStringLiteral("SSB"));
    channel->downlink = 145.95;
    channel->uplink = 435.65;
    sat->setModes({channel});
    sat->numberOfActiveChannels = 1;
    sat->aos = true;
    shell().state.setMainSatObj(sat);
  }
  void TearDown() override {
    ui::setAlertResponder(nullptr);
    if (site().vfo_enabled) station().openCloseRadio(false);
    if (site().rotor_enabled) station().openCloseRotor(false);
    switched();
    program.shutDown();
  }
  StationController& station() { return program.station(); }
  AppShell& shell() { return program.shell(); }
  SiteRec& site() { return shell().state.getSiteRec(); }
  void drainRadio() { shell().app.queue(AppController::Queue::tuneRadio).drain(); }
  // A switch's opening or closing has run on its queue, the panel shows the outcome and the first
  // tuning that follows an opening has run too.
  void switched() {
    drainRadio();
    shell().app.queue(AppController::Queue::moveRotors).drain();
    mainQueue().pump();
    drainRadio();
  }

  // An FT-991 on the emulator, switched on.
  void openRadio(PtyDevice& dev) {
    dev.onRequest("TX;", "TX0;");
    station().setRadioDriver(5);
    station().setRadioPort(QString::fromStdString(dev.slavePath()), 38400, false, false);
    station().openCloseRadio(true);
    switched();
    ASSERT_GE(station().radioPortFileDescriptor(), 0);
  }

  TempHome home;
  Composition program;
  SatellitePtr sat;
  RecordingStationViews views;
  int beeps() const { return views.beeps(); }
  QStringList notifications;
  QStringList alerts;
};

TEST_F(StationFaultTest, ASquelchReplyLaterThanHalfASecondIsAnError) {
  PtyDevice dev;
  ASSERT_TRUE(dev.ok());
  openRadio(dev);
  // The squelch is open and the meter answers, each 300 ms late: 600 ms for the whole read.
  dev.onRequest("BY;", "BY10;", 300ms);
  dev.onRequest("SM0;", "SM0128;", 300ms);
  site().s_meter_enabled = true;
  shell().state.setRadioDebug(true);
  views.calls.clear();
  LogCapture log;
  station().radioPollingWork(sat, false, 5, true);
  ASSERT_TRUE(waitFor([&] { return log.contains("checkSquelch:time out"); }, 5000ms));
  drainRadio();
  EXPECT_TRUE(log.contains("Radio Error 01: checkSquelch:time out"));
  EXPECT_EQ(shell().state.radioErrors(), 1);
  // The late value still reached the meter (128 x 20/255).
  ASSERT_TRUE(waitFor([&] { return !views.last("sMeter:").empty(); }));
  EXPECT_EQ(views.last("sMeter:"), "sMeter:10");
  shell().state.setRadioDebug(false);
}

TEST_F(StationFaultTest, RadioPortsMissingOrUnopenableAreReportedAndStayOff) {
  station().setRadioDriver(5);
  // No port chosen: a beep and the log line, no alert.
  LogCapture log;
  station().setRadioPort(QString(), 38400, false, false);
  station().openCloseRadio(true);
  switched();
  EXPECT_TRUE(log.contains("openCloseRadio:No Radio serial port found."));
  EXPECT_EQ(beeps(), 1);
  EXPECT_TRUE(alerts.isEmpty());
  struct Case {
    QString port;
    int err;
  } cases[] = {{home.file("no-such-tty"), ENOENT}, {home.path(), EISDIR}};
  for (const Case& c : cases) {
    alerts.clear();
    station().setRadioPort(c.port, 38400, false, false);
    station().openCloseRadio(true);
    switched();
    ASSERT_EQ(alerts.size(), 1) << c.port.toStdString();
    EXPECT_EQ(alerts[0], QString("Unable to Open Radio Port.|FT-991 on port %1\n%2 - %3")
                             .arg(c.port)
                             .arg(c.err)
                             .arg(QString::fromLocal8Bit(std::strerror(c.err))));
    EXPECT_EQ(station().radioPortFileDescriptor(), -1);
    EXPECT_FALSE(site().vfo_enabled);
  }
  EXPECT_EQ(beeps(), 3);
}

TEST_F(StationFaultTest, RotorPortsMissingOrUnopenableAreReportedAndNothingStaysOpen) {
  PtyDevice azimuth;
  ASSERT_TRUE(azimuth.ok());
  const QString missing = home.file("no-such-tty");
  const QString alertText = "%1 on port %2\n2 - No such file or directory";
  LogCapture log;
  // Port 1 missing.
  station().setRotorDriver(0, {});
  station().setRotorPorts(missing, {}, 9600);
  station().openCloseRotor(true);
  ASSERT_TRUE(waitFor([&] { return alerts.size() == 1; }));
  EXPECT_EQ(alerts[0], "Unable to Open Rotor Port 1.|" + alertText.arg("GS-232A", missing));
  EXPECT_FALSE(site().rotor_enabled);
  EXPECT_EQ(station().rotorPortFileDescriptor(), -1);

  // The two-port controller without a second port: port 1 is closed again.
  station().setRotorDriver(16, {});
  station().setRotorPorts(QString::fromStdString(azimuth.slavePath()), {}, 9600);
  station().openCloseRotor(true);
  switched();
  EXPECT_TRUE(log.contains("openCloseRotor:No Rotor serial port 2 found"));
  EXPECT_FALSE(site().rotor_enabled);
  EXPECT_EQ(station().rotorPortFileDescriptor(), -1);

  // Its second port cannot be opened.
  station().setRotorPorts(QString::fromStdString(azimuth.slavePath()), missing, 9600);
  station().openCloseRotor(true);
  switched();
  ASSERT_TRUE(waitFor([&] { return alerts.size() == 2; }));
  EXPECT_EQ(alerts[1], "Unable to Open Rotor Port 2.|" + alertText.arg("Green Heron RT-21 (two ports)", missing));
  EXPECT_FALSE(site().rotor_enabled);
  EXPECT_EQ(station().rotorPortFileDescriptor(), -1);
  ASSERT_TRUE(waitFor([&] { return beeps() == 3; }));
}

TEST_F(StationFaultTest, TheSdrProgramNotRunningLeavesTheRadioOff) {
  station().setRadioDriver(kRadioDriverSdr);
  station().openCloseRadio(true);
  switched();
  EXPECT_EQ(notifications, QStringList{"Kestrix is not running"});
  EXPECT_FALSE(site().vfo_enabled);
  EXPECT_EQ(station().radioPortFileDescriptor(), -1);
}

TEST_F(StationFaultTest, ARadioThatHangsUpIsClosedAtTheSixteenthError) {
  PtyDevice dev;
  ASSERT_TRUE(dev.ok());
  openRadio(dev);
  ASSERT_EQ(shell().state.radioErrors(), 0);
  dev.hangUp();
  LogCapture log;
  // Each tick retunes from scratch; every attempt fails on the dead line.
  for (int tick = 1; tick <= 15; ++tick) {
    shell().ports.radio.updateVFO(*sat, true);
    drainRadio();
    ASSERT_EQ(shell().state.radioErrors(), tick);
  }
  EXPECT_GE(station().radioPortFileDescriptor(), 0);
  EXPECT_TRUE(log.contains("Radio Error 03:"));
  shell().ports.radio.updateVFO(*sat, true);
  drainRadio();
  EXPECT_TRUE(log.contains("Closing Radio Port."));
  ASSERT_TRUE(waitFor([&] {
    drainRadio();
    return station().radioPortFileDescriptor() == -1;
  }));
  EXPECT_FALSE(site().vfo_enabled);
  EXPECT_EQ(beeps(), 1);
}

}  // namespace
}  // namespace zm::test
