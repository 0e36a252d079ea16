// The screenshot upload against a server that takes the connection and never answers: the map is
// drawn on the main queue, curl waits on the gateway queue, and the main queue keeps ticking.

#include "shell/Gateway.h"
#include "orbit/model/SiteRec.h"
#include "platform/defaults.h"
#include "platform/dispatch.h"
#include "platform/dispatch/SerialQueue.h"
#include "tests/support/FakePorts.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

namespace zm {
namespace {

// A TCP listener on 127.0.0.1 at a free port that never says a word.
class SilentServer {
 public:
  SilentServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(listener_, 4) == 0 &&
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) == 0)
      port_ = ntohs(a.sin_port);
  }
  ~SilentServer() { close(); }
  int port() const { return port_; }
  // Takes the waiting connection, if one comes within the time.
  bool accept(int timeoutMs) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return client_ >= 0;
  }
  // The uploader sees the connection end.
  void close() {
    if (client_ >= 0) ::close(client_);
    if (listener_ >= 0) ::close(listener_);
    client_ = listener_ = -1;
  }

 private:
  int listener_ = -1;
  int client_ = -1;
  int port_ = 0;
};

// The shown map, drawn on demand: each draw is counted, and those off the main thread too.
class DrawnMap : public test::FakeMapsPort {
 public:
  void gatewayPngData(double, std::function<void(const QByteArray& png)> done) override {
    ++drawn;
    if (!mainQueue().isMainThread()) ++drawnOffMain;
    done(QByteArray("\x89PNG\r\n\x1a\n", 8));
  }
  std::atomic<int> drawnOffMain{0}, drawn{0};
};

struct Ticks {
  std::atomic<int> count{0};
  std::atomic<bool> stop{false};
};

// Every 100 ms on the main queue, until stopped.
void tickLoop(std::shared_ptr<Ticks> ticks) {
  if (ticks->stop) return;
  ++ticks->count;
  mainQueue().postAfter(0.1, [ticks] { tickLoop(ticks); });
}

TEST(ScreenshotUpload, ASilentServerHoldsUpOnlyTheGatewayQueue) {
  if (::access("/usr/bin/curl", X_OK) != 0) GTEST_SKIP() << "needs /usr/bin/curl";
  test::TempHome home;
  test::LogCapture log;
  SilentServer server;
  ASSERT_GT(server.port(), 0);
  Defaults defaults("com.brambleworks.Zelmora.test");
  SiteRec site;
  DrawnMap map;
  test::FakeServiceViewsPort views;
  Gateway gateway(defaults, site, map, views);
  QString stored;
  gateway.storeSecret = [&stored](const QString&, const QString& value, SecretWriteAnswer answer) {
    stored = value;
    answer(true);
  };
  gateway.readSecret = [&stored](const QString&, SecretReadAnswer answer) { answer(true, stored); };
  gateway.screenshotServer = QString("127.0.0.1:%1").arg(server.port());
  gateway.screenshotUser = "gw";
  gateway.setScreenshotPassword("pw");
  gateway.snapShot = {10, 0.5};
  SerialQueue queue("test.gateway");
  gateway.gatewayScreenshotPrefsChanged(true, queue);  // the first firing comes at once

  ASSERT_TRUE(mainQueue().pumpUntil([&] { return map.drawn.load() == 1; }, 5.0));
  EXPECT_EQ(map.drawnOffMain.load(), 0);
  ASSERT_TRUE(server.accept(5000)) << "the uploader never connected";

  // The uploader now waits for a greeting that never comes; the main queue goes on.
  auto ticks = std::make_shared<Ticks>();
  mainQueue().post([ticks] { tickLoop(ticks); });
  const auto start = std::chrono::steady_clock::now();
  double longestPump = 0;
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1500)) {
    const auto before = std::chrono::steady_clock::now();
    mainQueue().pump();
    longestPump = std::max(longestPump, std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count());
    ::usleep(5000);
  }
  EXPECT_GE(ticks->count.load(), 12);
  ticks->stop = true;
  EXPECT_LT(longestPump, 0.1);
  EXPECT_TRUE(gateway.uploading());

  server.close();
  EXPECT_TRUE(mainQueue().pumpUntil([&] { return !gateway.uploading(); }, 10.0));
  EXPECT_TRUE(log.contains("gatewayTimerTask:upload failed"));
  gateway.stopScreenshotTimer();
  queue.sync([] {});
}

}  // namespace
}  // namespace zm
