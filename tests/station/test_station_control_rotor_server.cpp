// Station control with the rotor server: a real rotctld with the dummy rotor on a loopback port.

#include "station/control/StationController.h"

#include "station/rotor/RotorServerClient.h"
#include "tests/app/ShellFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>

#include "tests/support/RotctldProcess.h"
#include "tests/support/FakeStationViews.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace zm::test {
namespace {

using namespace std::chrono_literals;

using Rotctld = RotctldProcess;

class StationRotorServerTest : public ShellTest {};

TEST_F(StationRotorServerTest, MoonCommandReachesTheServerAndReadsBack) {
  Rotctld server;
  if (!server.running()) GTEST_SKIP() << "rotctld not available";
  RecordingStationViews views;
  RecordingStationAnnouncer announcer;
  StationController station(*core, orbitController(), views, announcer);
  station.setRotorDriver(kRotorDriverServer, {});
  defaults->setValue("rotctl_url", QString("127.0.0.1:%1").arg(server.port()));
  station.openCloseRotor(true);
  const auto waitFor = [&](const std::function<bool()>& done, std::chrono::seconds within = 5s) {
    const auto end = std::chrono::steady_clock::now() + within;
    while (!done() && std::chrono::steady_clock::now() < end) {
      QCoreApplication::processEvents();
      mainQueue().pump();
      shell->drainQueues();
      clock.advance(0.1);  // the client's interpretation tick
      std::this_thread::sleep_for(50ms);
    }
    return done();
  };
  ASSERT_TRUE(waitFor([&] { return station.rotorDriverStarted(); }));
  // The start sequence asks for the server's limits; moves wait until they are known.
  RotorServerClient* client = station.rotorContext().rotorServer;
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(waitFor([&] { return client->rotorName() == "Dummy rotator"; }));
  SiteRec& site = shell->state.getSiteRec();
  EXPECT_TRUE(site.rotor_enabled);

  site.siteAzOffset = 5.0;
  station.selenarRotate(180.0, 20.0, 384400.0);
  shell->drainQueues();
  EXPECT_EQ(station.rotorErrors(), 0);
  // The dummy rotor turns at its own pace.
  ASSERT_TRUE(waitFor(
      [&] {
        station.doReadBackNow();
        return std::fabs(site.rotor_az_read - 185.0) < 0.1 && std::fabs(site.rotor_el_read - 20.0) < 0.1;
      },
      20s)) << site.rotor_az_read << " " << site.rotor_el_read;

  station.openCloseRotor(false);
  shell->drainQueues();
  EXPECT_FALSE(site.rotor_enabled);
}

}  // namespace
}  // namespace zm::test
