// Station control with the rotor server: a real rotctld with the dummy rotor on a loopback port.

#include "station/StationController.h"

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

#include <chrono>
#include <cmath>
#include <thread>

extern char** environ;

namespace zm::test {
namespace {

using namespace std::chrono_literals;

int freePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(s);
  return ntohs(a.sin_port);
}

bool canConnect(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

class Rotctld {
 public:
  Rotctld() : port_(freePort()) {
    const std::string portText = std::to_string(port_);
    const char* argv[] = {"rotctld", "-m", "1", "-T", "127.0.0.1", "-t", portText.c_str(), nullptr};
    if (::posix_spawnp(&pid_, "rotctld", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) pid_ = -1;
    for (int i = 0; pid_ > 0 && i < 100 && !canConnect(port_); ++i) std::this_thread::sleep_for(50ms);
  }
  ~Rotctld() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool running() const { return pid_ > 0 && canConnect(port_); }
  int port() const { return port_; }

 private:
  int port_;
  pid_t pid_ = -1;
};

class StationRotorServerTest : public ShellTest {};

TEST_F(StationRotorServerTest, MoonCommandReachesTheServerAndReadsBack) {
  Rotctld server;
  if (!server.running()) GTEST_SKIP() << "rotctld not available";
  StationController station(*shell);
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
  EXPECT_FALSE(site.rotor_enabled);
}

}  // namespace
}  // namespace zm::test
