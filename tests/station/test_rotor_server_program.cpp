// The rotor server as the program builds it, against misbehaving servers: a flood of read-backs,
// impossible positions, read-backs that keep failing until the rotor closes, and control bytes meant
// to forge log lines; and a serial rotor whose read-backs time out.

#include "app/Composition.h"
#include "foundation/ui/Alerts.h"
#include "platform/defaults.h"
#include "station/rotor/RotorServerClient.h"
#include "station/ui/RotorPanel.h"
#include "tests/support/EventWaits.h"
#include "tests/support/FakeStationViews.h"
#include "tests/support/FakeRotorServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PtyDevice.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace zm::test {
namespace {

using namespace std::chrono_literals;

// The error line's cause for a read-back that timed out.
std::string timedOutCause() { return "[" + std::to_string(ETIMEDOUT) + " " + std::strerror(ETIMEDOUT) + "]"; }

class RotorServerProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program.launch({}));
    // The station's views recorded (nothing is placed before the windows).
    views.wrap(program.stationViews().placed());
    program.stationViews().place(&views);
    program.shell().notifications.post = [](const QString&, const QString&, const QString&) {};
    ui::setAlertResponder([this](const QString& message, const QString& informative) {
      alerts << message + "|" + informative;
      return 0;
    });
  }
  void TearDown() override {
    ui::setAlertResponder(nullptr);
    if (site().rotor_enabled) station().openCloseRotor(false);
    shell().app.queue(AppController::Queue::moveRotors).drain();
    program.shutDown();
  }
  StationController& station() { return program.station(); }
  AppShell& shell() { return program.shell(); }
  SiteRec& site() { return shell().state.getSiteRec(); }
  RotorServerClient& client() { return *station().rotorContext().rotorServer; }

  // Switches the rotor on with the server as its driver, as the rotor tab's box does.
  bool switchOn(const FakeRotorServer& server) {
    station().setRotorDriver(kRotorDriverServer, {});
    shell().app.defaults().setValue("rotctl_url", QString("127.0.0.1:%1").arg(server.port()));
    station().openCloseRotor(true);
    return waitFor([&] { return station().rotorDriverStarted() && site().rotor_enabled; }, 5000ms);
  }
  // Asks for the position until the condition holds (the interpretation tick runs every 0.5 s).
  bool readBackUntil(const std::function<bool()>& done) {
    return waitFor(
        [&] {
          station().doReadBackNow();
          std::this_thread::sleep_for(20ms);
          return done();
        },
        5000ms);
  }

  // The rotor light's flashes (each colour but the grey that ends one).
  int flashes() const {
    int n = 0;
    for (const std::string& call : views.calls.calls()) n += call.rfind("rotorLight:", 0) == 0 && call != "rotorLight:grey";
    return n;
  }
  // What the rotor switch last showed: "YES", "NO", or "" when nothing was shown.
  std::string switchShown() const {
    const std::string last = views.last("rotorSwitch:");
    return last.empty() ? std::string() : last.substr(12, last.find(':', 12) - 12);
  }

  TempHome home;
  Composition program;
  RecordingStationViews views;
  QStringList alerts;
};

TEST_F(RotorServerProgramTest, AFloodOfReadBacksNeitherGrowsNorHoldsTheMainQueue) {
  FakeRotorServer server;
  ASSERT_TRUE(server.ok());
  ASSERT_TRUE(switchOn(server));
  server.flood("get_pos:\nAzimuth: 123.000000\nElevation: 45.000000\nRPRT 0\n");

  // Other work posted to the main queue runs in the next slice however hard the server floods; the
  // queued tasks and the reports waiting for interpretation stay a handful.
  size_t mostQueued = 0, mostReports = 0;
  int asked = 0, served = 0;
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (server.floodReplies() < 100000 && std::chrono::steady_clock::now() < end) {
    mostQueued = std::max(mostQueued, mainQueue().pendingCount());
    mostReports = std::max(mostReports, client().pendingReportCount());
    ++asked;
    mainQueue().post([&served] { ++served; });
    QCoreApplication::processEvents();
    mainQueue().pumpSlice();
    EXPECT_EQ(served, asked);
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_GE(server.floodReplies(), 100000) << "the flood reached the client";
  EXPECT_LE(mostQueued, 16u);
  EXPECT_LE(mostReports, kRotctlMaxPendingReports);
  ASSERT_TRUE(waitFor([&] { return site().rotor_az_read == 123.0 && site().rotor_el_read == 45.0; }, 3000ms));
  EXPECT_EQ(station().rotorErrors(), 0);
  // The light shows the read-backs at its own pace, not one flash per reply.
  EXPECT_GT(flashes(), 0);
  EXPECT_LT(flashes(), server.floodReplies() / 1000);
}

TEST_F(RotorServerProgramTest, PositionsNoRotorCanReachAreLoggedAndDropped) {
  FakeRotorServer server;
  ASSERT_TRUE(server.ok());
  ASSERT_TRUE(switchOn(server));
  LogCapture log;
  struct Case {
    const char* azimuth;
    const char* elevation;
    bool azimuthKept, elevationKept;
  };
  const Case cases[] = {
      {"1e300", "181", false, false},   {"-1e300", "-90.5", false, false}, {"720.5", "nan", false, false},
      {"inf", "30", false, true},       {"-360", "-90", true, true},       {"720", "180", true, true},
      {"450.0", "1e-300", true, true},
  };
  double lastAz = site().rotor_az_read, lastEl = site().rotor_el_read;
  for (const Case& c : cases) {
    // A good reply first, so each case starts from a known position.
    server.setPositionReply("get_pos:\nAzimuth: 77.0\nElevation: 7.0\nRPRT 0\n");
    ASSERT_TRUE(readBackUntil([&] { return site().rotor_az_read == 77.0 && site().rotor_el_read == 7.0; }));
    lastAz = 77.0;
    lastEl = 7.0;
    log.clear();
    server.setPositionReply(std::string("get_pos:\nAzimuth: ") + c.azimuth + "\nElevation: " + c.elevation + "\nRPRT 0\n");
    const std::string azDropped = std::string("dropped response:Azimuth: ") + c.azimuth + " from command:get_pos:";
    const std::string elDropped = std::string("dropped response:Elevation: ") + c.elevation + " from command:get_pos:";
    ASSERT_TRUE(readBackUntil([&] {
      return (c.azimuthKept ? site().rotor_az_read != lastAz : log.contains(azDropped)) &&
             (c.elevationKept ? site().rotor_el_read != lastEl : log.contains(elDropped));
    })) << c.azimuth << " " << c.elevation;
    if (!c.azimuthKept) {
      EXPECT_EQ(site().rotor_az_read, lastAz) << c.azimuth;
    }
    if (!c.elevationKept) {
      EXPECT_EQ(site().rotor_el_read, lastEl) << c.elevation;
    }
    EXPECT_TRUE(std::isfinite(site().rotor_az_read) && std::isfinite(site().rotor_el_read));
  }

  // The panel turns whatever it is given into dial and compass numbers without overflow.
  SiteRec odd;
  odd.rotor_az_read = 1e300;
  odd.rotor_el_read = NAN;
  odd.deadSpotState = 1;
  odd.deadSpotCrossed = true;
  const RotorPanelState s = rotorPanelState("SAT", odd, false, true);
  EXPECT_EQ(s.markerAzimuth, (1000000 + 180) % 360);
  EXPECT_EQ(s.markerElevation, 180);
}

TEST_F(RotorServerProgramTest, TheSixteenthFailedReadBackClosesTheRotorAndSwitchingOnAgainWorks) {
  FakeRotorServer server;
  ASSERT_TRUE(server.ok());
  ASSERT_TRUE(switchOn(server));
  LogCapture log;
  server.setPositionReply("get_pos:\nRPRT -5\n");
  for (int i = 0; i < 16; ++i) station().doReadBackNow();
  ASSERT_TRUE(waitFor([&] { return !site().rotor_enabled && !station().rotorDriverStarted() && !client().isConnected(); },
                      10000ms));
  EXPECT_TRUE(log.contains("Closing Rotor Port."));
  // The server's time-out is named as such, not by a number left over from earlier work.
  EXPECT_TRUE(log.contains("Rotor Error 03: doReadBackNow:GetAzEl")) << "no third error line";
  for (const std::string& line : log.lines()) {
    if (line.find("Rotor Error") != std::string::npos) {
      EXPECT_NE(line.find(timedOutCause()), std::string::npos) << line;
    }
  }
  waitFor([] { return false; }, 200ms);
  EXPECT_EQ(switchShown(), "NO");
  EXPECT_TRUE(alerts.isEmpty()) << alerts.join(";").toStdString();

  // Switching on again reaches a working rotor over a fresh connection.
  server.setPositionReply(FakeRotorServer::kGoodPosition);
  log.clear();
  station().openCloseRotor(true);
  ASSERT_TRUE(waitFor([&] { return station().rotorDriverStarted() && site().rotor_enabled; }, 5000ms));
  EXPECT_FALSE(log.contains("already connected"));
  // The connection is made once the kernel has it; the server's thread counts it when it accepts.
  EXPECT_TRUE(waitFor([&] { return server.connections() == 2; }, 5000ms)) << server.connections();
  waitFor([] { return false; }, 100ms);
  EXPECT_EQ(server.connections(), 2);
  EXPECT_EQ(switchShown(), "YES");
  ASSERT_TRUE(readBackUntil([&] { return site().rotor_az_read == 10.0 && site().rotor_el_read == 20.0; }));
  EXPECT_EQ(station().rotorErrors(), 0);
}

TEST_F(RotorServerProgramTest, TheServersBytesCannotForgeLogLines) {
  FakeRotorServer server;
  ASSERT_TRUE(server.ok());
  shell().state.setRotorDebug(true);
  ASSERT_TRUE(switchOn(server));
  LogCapture log;
  server.setPositionReply("get_pos:\nAzimuth: 10.0\x1b[2K\rzelmora[1]: forged\u2028line\nElevation: 20.0\nRPRT 0\n");
  ASSERT_TRUE(readBackUntil([&] { return log.contains("<-get_pos:\\nAzimuth: 10.0\\x1b[2K\\rzelmora[1]: forged\\u2028line\\nElevation: 20.0"); }));
  for (const std::string& line : log.lines()) {
    EXPECT_EQ(line.find_first_of("\x1b\r"), std::string::npos) << line;
    EXPECT_EQ(line.find("\u2028"), std::string::npos) << line;
    if (line.rfind("<-", 0) == 0) {
      EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
  }
  shell().state.setRotorDebug(false);
}

TEST_F(RotorServerProgramTest, ASerialRotorThatNeverAnswersLogsItsTimeOut) {
  PtyDevice dev;
  ASSERT_TRUE(dev.ok());
  station().setRotorDriver(17, {});  // Prosistel: read back to a terminator
  station().setRotorPorts(QString::fromStdString(dev.slavePath()), {}, 9600);
  station().openCloseRotor(true);
  ASSERT_TRUE(waitFor([&] { return station().rotorDriverStarted(); }, 5000ms));
  LogCapture log;
  for (int i = 0; i < 3; ++i) station().doReadBackNow();
  shell().app.queue(AppController::Queue::moveRotors).drain();
  ASSERT_TRUE(log.contains("Rotor Error 03: doReadBackNow:GetAzEl"));
  for (const std::string& line : log.lines()) {
    if (line.find("Rotor Error") != std::string::npos) {
      EXPECT_NE(line.find(timedOutCause()), std::string::npos) << line;
    }
  }
}

}  // namespace
}  // namespace zm::test
