// The rotor-server client: address parsing, grouping of reply lines into reports (a recording of a
// real rotctld -m 1 as fixture), interpretation of names, positions and error statuses, and a live
// session with the real rotctld on a loopback port.

#include "station/rotor/RotorDriver.h"
#include "station/rotor/RotorServerClient.h"

#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/SerialQueue.h"

#include "../support/LogCapture.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>

#include <atomic>
#include "tests/support/RotctldProcess.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <thread>

namespace zm {
namespace {

using namespace std::chrono_literals;

using test::freeLoopbackPort;
using test::listenOnLoopback;
using test::RotctldProcess;

QStringList fixtureLines() {
  QFile f(QStringLiteral(ZM_SOURCE_DIR "/tests/tools/rotctld_replies.txt"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split('\n');
}

// Hooks that record what the client reports.
struct Recorder {
  std::atomic<int> connected{0};
  std::atomic<int> disconnected{0};
  std::atomic<int> errors{0};
  std::atomic<double> az{NAN};
  std::atomic<double> el{NAN};
  std::mutex mutex;
  QString lastError;
  bool hadError = false;
  QString name;

  RotorServerClient::Hooks hooks(std::function<void(const QString&, int)> onConnected = {}) {
    RotorServerClient::Hooks h;
    h.connected = [this, onConnected](const QString& host, int port) {
      if (onConnected) onConnected(host, port);
      ++connected;
    };
    h.disconnected = [this](const std::optional<QString>& error) {
      std::lock_guard<std::mutex> lock(mutex);
      hadError = error.has_value();
      lastError = error.value_or(QString());
      ++disconnected;
    };
    h.rotorError = [this](const QString&, int) { ++errors; };
    h.azimuthRead = [this](double v) { az = v; };
    h.elevationRead = [this](double v) { el = v; };
    h.rotorName = [this](const QString& n) {
      std::lock_guard<std::mutex> lock(mutex);
      name = n;
    };
    return h;
  }
};

TEST(RotorServerAddress, HostAndPortFromTheUrlField) {
  struct Case {
    const char* text;
    const char* host;
    int port;
  };
  for (const Case& c : {Case{"", "127.0.0.1", 4533}, Case{"  ", "127.0.0.1", 4533}, Case{"rotorhost", "rotorhost", 4533},
                        Case{"rotorhost:4600", "rotorhost", 4600}, Case{"10.0.0.2:abc", "10.0.0.2", 0},
                        Case{"h:70000", "h", 0}}) {
    const RotctlAddress a = parseRotctlUrl(QString::fromUtf8(c.text));
    EXPECT_EQ(a.host, QString::fromUtf8(c.host)) << c.text;
    EXPECT_EQ(a.port, c.port) << c.text;
  }
}

TEST(RotorServerReports, RealServerRepliesGroupIntoReports) {
  const QStringList lines = fixtureLines();
  ASSERT_FALSE(lines.isEmpty());
  std::vector<HamlibReport> reports;
  EXPECT_EQ(groupRotctlLines(lines, reports), 5);
  ASSERT_EQ(reports.size(), 5u);
  EXPECT_EQ(reports[0].command, "get_info:");
  EXPECT_EQ(reports[0].responses, QStringList{"Info: Dummy rotator"});
  EXPECT_EQ(reports[0].status, "RPRT 0");
  EXPECT_EQ(reports[1].command, "get_pos:");
  EXPECT_EQ(reports[1].responses, (QStringList{"Azimuth: 0.00", "Elevation: 0.00"}));
  EXPECT_EQ(reports[2].command, "set_pos: 90.0 45.0");
  EXPECT_TRUE(reports[2].responses.isEmpty());
  EXPECT_EQ(reports[3].status, "RPRT -11");
  EXPECT_EQ(reports[4].command, "stop:");
}

TEST(RotorServerReports, AReplySplitAcrossChunksIsNotJoined) {
  std::vector<HamlibReport> reports;
  EXPECT_EQ(groupRotctlLines({"get_pos:", "Azimuth: 10.000000", ""}, reports), 0);
  EXPECT_EQ(groupRotctlLines({"Elevation: 20.000000", "RPRT 0", ""}, reports), 1);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].command, "Elevation: 20.000000");  // the second chunk started a new report
  // A status with nothing before it is ignored; letter case of RPRT does not matter.
  reports.clear();
  EXPECT_EQ(groupRotctlLines({"rprt 0", "stop:", "rprt -1"}, reports), 1);
  EXPECT_EQ(reports[0].status, "rprt -1");
}

class RotorServerParse : public ::testing::Test {
 protected:
  RotorServerParse() : rotorQueue("com.brambleworks.zm_rotor_queue"), client(mainQueue(), rotorQueue, rec.hooks()) {}
  void feed(const QStringList& lines) {
    client.composeRotReports(lines);
    client.interpretationTick();
    mainQueue().pump();
  }
  SerialQueue rotorQueue;
  Recorder rec;
  RotorServerClient client;
};

TEST_F(RotorServerParse, PositionsNamesAndDummyLimits) {
  feed({"get_pos:", "Azimuth: 10.000000", "Elevation: 20.000000", "RPRT 0"});
  EXPECT_DOUBLE_EQ(rec.az.load(), 10);
  EXPECT_DOUBLE_EQ(rec.el.load(), 20);
  EXPECT_EQ(client.pendingReportCount(), 0u);

  // The dummy rotor turns -180..180: a target of 270 goes out as 90 and a read-back of 90 is 270.
  feed({"get_info:", "Info: Dummy rotator", "RPRT 0"});
  EXPECT_EQ(client.rotorName(), "Dummy rotator");
  EXPECT_EQ(rec.name, "Dummy rotator");
  EXPECT_DOUBLE_EQ(client.limits().minAz.load(), -180);
  EXPECT_DOUBLE_EQ(client.limits().maxAz.load(), 180);
  EXPECT_DOUBLE_EQ(client.limits().maxEl.load(), 90);
  feed({"get_pos:", "Azimuth: 90.00", "Elevation: 45.00", "RPRT 0"});
  EXPECT_DOUBLE_EQ(rec.az.load(), 270);
  EXPECT_DOUBLE_EQ(rec.el.load(), 45);

  // A position that is not a number never becomes a read-back.
  rec.az = -1;
  feed({"get_pos:", "Azimuth: nan", "Elevation: inf", "RPRT 0"});
  EXPECT_DOUBLE_EQ(rec.az.load(), -1);
  EXPECT_DOUBLE_EQ(rec.el.load(), 45);
  client.resetLimits();
  EXPECT_DOUBLE_EQ(client.limits().offsetAz.load(), 0);
}

TEST_F(RotorServerParse, ErrorStatusesAreLoggedAndFailedReadBacksCount) {
  client.setDebug(true);
  test::LogCapture log;
  feed({"get_info:", "Info: Dummy rotator", "RPRT 0"});
  feed({"set_pos: 90.0 45.0", "RPRT -9"});
  EXPECT_TRUE(log.contains(
      "parseRotctlReports:rotor_name:[Dummy rotator] command:[set_pos: 90.0 45.0] hamLibError: -9 Command rejected by the rig"));
  feed({"set_pos: 1 2", "RPRT -18"});
  EXPECT_TRUE(log.contains("hamLibError: -18 Unknown Hamlib Error"));
  EXPECT_EQ(rec.errors.load(), 0);
  feed({"get_pos:", "RPRT -5", "get_pos:", "RPRT -8"});
  EXPECT_EQ(rec.errors.load(), 2);
  EXPECT_TRUE(log.contains("parseRotctlReports:command:[get_pos:] hamLibError: -5 communication timed out"));
  EXPECT_EQ(hamlibErrorText(0), "No error, operation completed successfully");
  EXPECT_EQ(hamlibErrorText(17), "Argument out of domain of func");
}

TEST_F(RotorServerParse, RepliesWaitingForTheTickAreCoalescedAndCapped) {
  // Good read-backs in a row: only the newest waits. A failure between them keeps its place, so the
  // error count still sees it.
  QStringList lines;
  for (int i = 0; i < 1000; ++i) lines << "get_pos:" << QString("Azimuth: %1").arg(i % 360) << "Elevation: 5" << "RPRT 0";
  lines << "get_pos:" << "RPRT -5" << "get_pos:" << "Azimuth: 42" << "Elevation: 6" << "RPRT 0";
  client.composeRotReports(lines);
  EXPECT_EQ(client.pendingReportCount(), 3u);
  client.interpretationTick();
  EXPECT_EQ(rec.errors.load(), 1);
  EXPECT_DOUBLE_EQ(rec.az.load(), 42);
  EXPECT_DOUBLE_EQ(rec.el.load(), 6);

  // Other replies beyond the cap: the oldest go, told once at the tick.
  test::LogCapture log;
  QStringList stops;
  for (int i = 0; i < 1000; ++i) stops << "stop:" << "RPRT 0";
  client.composeRotReports(stops);
  EXPECT_EQ(client.pendingReportCount(), kRotctlMaxPendingReports);
  client.interpretationTick();
  EXPECT_EQ(log.count("rotor_parse_timer:744 replies dropped"), 1);
}

TEST_F(RotorServerParse, StatusCodesOfAnySizeAreGenericErrors) {
  client.setDebug(true);
  test::LogCapture log;
  // Beyond the int range: counted as a failed read-back, never an index into the table.
  feed({"get_pos:", "RPRT 2147483648", "get_pos:", "RPRT -2147483648", "get_pos:", "RPRT 99999999999999999999"});
  EXPECT_EQ(rec.errors.load(), 3);
  EXPECT_TRUE(log.contains("hamLibError: 2147483648 Unknown Hamlib Error"));
  EXPECT_TRUE(log.contains("hamLibError: -2147483648 Unknown Hamlib Error"));
  EXPECT_EQ(rotctlStatusCode("RPRT -9"), -9);
  EXPECT_EQ(rotctlStatusCode("RPRT"), 0);
  EXPECT_EQ(hamlibErrorText(std::numeric_limits<long long>::min()), "Unknown Hamlib Error");
  EXPECT_EQ(hamlibErrorText(-17), "Argument out of domain of func");
}

TEST_F(RotorServerParse, AReplyLineWithoutEndIsCappedAndDropped) {
  test::LogCapture log;
  // Megabytes without a line feed: nothing is kept beyond the cap, and the line is dropped.
  const std::string junk(64 * 1024, 'x');
  for (int i = 0; i < 32; ++i) client.onReceived(junk);
  EXPECT_TRUE(log.contains("reply line longer than 4096 bytes dropped"));
  EXPECT_EQ(log.count("reply line longer than"), 1);
  // The line feed ends the dropped line; what follows is read as usual, a line cut in two joined.
  client.onReceived(junk + "\nget_p");
  client.onReceived("os:\nAzimuth: 10.0\nElevation: 20.0\nRPRT 0\n");
  EXPECT_EQ(client.pendingReportCount(), 1u);
  client.interpretationTick();
  EXPECT_DOUBLE_EQ(rec.az.load(), 10);
  EXPECT_DOUBLE_EQ(rec.el.load(), 20);
  // A complete line over the cap is dropped too; its neighbours are kept.
  client.onReceived("stop:\n" + std::string(5000, 'y') + "\nRPRT 0\n");
  EXPECT_EQ(log.count("reply line longer than"), 2);
  EXPECT_EQ(client.pendingReportCount(), 1u);
}

TEST_F(RotorServerParse, NothingIsSentOrClosedWhileDisconnected) {
  client.setDebug(true);
  test::LogCapture log;
  EXPECT_FALSE(client.isConnected());
  EXPECT_FALSE(client.sendRotctlSocketMessage("get_pos", true));
  EXPECT_TRUE(log.contains("sendRotctlSocketMessage:command:[get_pos] Error - Socket is not connected"));
  EXPECT_FALSE(client.setPosition(NAN, 10));
  client.closeHamlibNETrigctlRotor();
  EXPECT_TRUE(log.contains("closeHamlibNETrigctlRotor:Already Closed"));
  QString error;
  EXPECT_FALSE(client.openHamlibNETrigctlRotor("", 4533, &error));
  EXPECT_TRUE(log.contains("openHamlibNETrigctlRotor:start:missing host"));
}

TEST(RotorServerLive, RealRotctldMovesAndReadsBackThroughTheDummyLimits) {
  RotctldProcess server;
  if (!server.running()) GTEST_SKIP() << "rotctld not available";
  SerialQueue rotorQueue("com.brambleworks.zm_rotor_queue");
  Recorder rec;
  RotorDriverContext ctx;
  std::atomic<bool> started{false};
  RotorServerClient client(mainQueue(), rotorQueue, rec.hooks([&](const QString&, int port) {
    // What the controller does on connect: the driver's start sequence.
    started = startRotorDriver(ctx, 20, port, 0, false);
  }));
  ctx.rotorServer = &client;

  // How long a real server's answer may take on a busy machine: only a fault waits that long.
  constexpr double kServerWait = 20;
  QString error;
  test::LogCapture log;
  ASSERT_TRUE(client.openFromUrl(QStringLiteral("127.0.0.1:%1").arg(server.port()), &error)) << error.toStdString();
  EXPECT_TRUE(log.contains("openCloseRotor:127.0.0.1:" + std::to_string(server.port())));
  ASSERT_TRUE(mainQueue().pumpUntil([&] { return rec.connected.load() == 1; }, kServerWait));
  EXPECT_TRUE(started.load());
  EXPECT_EQ(client.rotCtldPort(), server.port());
  ASSERT_TRUE(mainQueue().pumpUntil([&] { return client.rotorName() == "Dummy rotator"; }, kServerWait));
  EXPECT_DOUBLE_EQ(client.limits().offsetAz.load(), -180);

  // 185 degrees is 5 on the dummy; the read-back turns it back.
  ASSERT_TRUE(moveRotorDriver(ctx, 20, client.rotCtldPort(), -1, 185, 5, 1, false));
  const bool arrived = mainQueue().pumpUntil(
      [&] {
        client.sendRotctlSocketMessage("get_pos", true);
        std::this_thread::sleep_for(100ms);
        return std::fabs(rec.az.load() - 185) < 0.05 && std::fabs(rec.el.load() - 5) < 0.05;
      },
      15);
  EXPECT_TRUE(arrived) << rec.az.load() << " " << rec.el.load();
  EXPECT_EQ(rec.errors.load(), 0);
  EXPECT_FALSE(StopAzEl(ctx, 20, client.rotCtldPort(), -1, false));

  client.closeHamlibNETrigctlRotor();
  ASSERT_TRUE(mainQueue().pumpUntil([&] { return rec.disconnected.load() == 1; }, kServerWait));
  EXPECT_FALSE(rec.hadError);
  EXPECT_FALSE(client.isConnected());

  // The server going away arrives as a disconnect with an error.
  ASSERT_TRUE(client.openHamlibNETrigctlRotor("127.0.0.1", server.port(), &error));
  ASSERT_TRUE(mainQueue().pumpUntil([&] { return rec.connected.load() == 2; }, kServerWait));
  server.stop();
  ASSERT_TRUE(mainQueue().pumpUntil([&] { return rec.disconnected.load() == 2; }, kServerWait));
  EXPECT_TRUE(rec.hadError);
  EXPECT_FALSE(rec.lastError.contains("refused"));
}

// A server that floods the connection without line feeds, then answers one read-back.
class FloodingServer {
 public:
  FloodingServer() : port_(freeLoopbackPort()) {
    listen_ = listenOnLoopback(port_, 1);
    ok_ = listen_ >= 0;
    if (ok_) thread_ = std::thread([this] { serve(); });
  }
  ~FloodingServer() {
    ::shutdown(listen_, SHUT_RDWR);
    ::close(listen_);
    if (thread_.joinable()) thread_.join();
  }
  bool ok() const { return ok_; }
  int port() const { return port_; }

 private:
  void serve() {
    const int c = ::accept(listen_, nullptr, nullptr);
    if (c < 0) return;
    const std::string junk(256 * 1024, 'z');
    for (int i = 0; i < 16; ++i) ::send(c, junk.data(), junk.size(), MSG_NOSIGNAL);
    const std::string reply = "\nget_pos:\nAzimuth: 33.0\nElevation: 44.0\nRPRT 0\n";
    ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
    std::this_thread::sleep_for(3s);
    ::close(c);
  }
  int port_;
  int listen_ = -1;
  bool ok_ = false;
  std::thread thread_;
};

TEST(RotorServerLive, AFloodingServerIsReadOffTheMainQueueWithinTheCap) {
  FloodingServer server;
  ASSERT_TRUE(server.ok());
  SerialQueue rotorQueue("com.brambleworks.zm_rotor_queue");
  Recorder rec;
  RotorServerClient client(mainQueue(), rotorQueue, rec.hooks());
  test::LogCapture log;
  QString error;
  ASSERT_TRUE(client.openHamlibNETrigctlRotor("127.0.0.1", server.port(), &error));
  // The main queue is never pumped here: reading, grouping and the interpretation tick do not wait
  // for it.
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!(rec.el.load() == 44) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
  EXPECT_DOUBLE_EQ(rec.az.load(), 33);
  EXPECT_DOUBLE_EQ(rec.el.load(), 44);
  EXPECT_EQ(log.count("reply line longer than 4096 bytes dropped"), 1);
  client.closeHamlibNETrigctlRotor();
  mainQueue().pumpUntil([&] { return rec.disconnected.load() == 1; }, 5);
}

TEST(RotorServerLive, NoServerListeningIsRefused) {
  SerialQueue rotorQueue("com.brambleworks.zm_rotor_queue");
  Recorder rec;
  RotorServerClient client(mainQueue(), rotorQueue, rec.hooks());
  QString error;
  ASSERT_TRUE(client.openHamlibNETrigctlRotor("127.0.0.1", freeLoopbackPort(), &error));
  ASSERT_TRUE(mainQueue().pumpUntil([&] { return rec.disconnected.load() == 1; }, 5));
  EXPECT_EQ(rec.connected.load(), 0);
  EXPECT_TRUE(rec.hadError);
  EXPECT_TRUE(rec.lastError.contains("refused")) << rec.lastError.toStdString();
}

}  // namespace
}  // namespace zm
