/*
 * Sends reports through the real UDP port to a receiver on this machine and compares the datagrams
 * with the expected text. The fixture stores the receiver's port in the settings and sets a
 * loopback broadcast address, so a report takes its destination from both. The open port, its
 * packet counter and the broadcast address are shared by the whole process; each fixture test
 * therefore starts by closing the port, which also restarts the numbering at 1. Report texts and
 * address checks are tested without sending.
 */
#include "shell/AppDefaults.h"
#include "shell/UdpReports.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"
#include "tests/support/UdpReceiver.h"

#include <gtest/gtest.h>

using namespace zm;

namespace {

class UdpReports : public ::testing::Test {
 protected:
  void SetUp() override {
    reopenAppDefaults();
    closeUdpPort();
    setBroadcastIp("127.255.255.255");
    ASSERT_TRUE(receiver.ok());
    appDefaults().setValue(kReportPortKey, receiver.port());
    // Leftovers would otherwise be taken for the first datagram of this test.
    receiver.receiveAll(50);  // anything left from another test
  }
  void TearDown() override {
    closeUdpPort();
    reopenAppDefaults();
  }
  test::TempHome home;
  test::UdpReceiver receiver;  // a free port of its own, named in the settings
};

// The frame around each report: an eight-digit number, the computer's name and the report in
// square brackets.
std::string expectedDatagram(const char* number, const QString& report) {
  return QStringLiteral("%1 %2 [%3]").arg(QString::fromLatin1(number), computerName(), report).toStdString();
}

}  // namespace

TEST_F(UdpReports, DatagramsAreNumberedFromOneAgainAfterClose) {
  const QString report = newSatelliteStatusReport("AO-91", "FM");
  EXPECT_EQ(report, "New Satellite Status Report:SatName:AO-91 channelName:FM");
  ASSERT_TRUE(sendBroadcastPacket(report, false));
  EXPECT_EQ(receiver.receive(), expectedDatagram("00000001", report));
  ASSERT_TRUE(sendBroadcastPacket(report, false));
  EXPECT_EQ(receiver.receive(), expectedDatagram("00000002", report));
  closeUdpPort();
  ASSERT_TRUE(sendBroadcastPacket(report, false));
  EXPECT_EQ(receiver.receive(), expectedDatagram("00000001", report));
}

TEST_F(UdpReports, RotorFilterLetsSmallMovesPassOnlyWhenIgnored) {
  RotorReportState state;
  EXPECT_TRUE(udpAzElRotorFiltered(state, 100.0, 10.0, 2.0, false, "ISS", false));
  // The azimuth moved 1.9 degrees from the 100.0 last sent, less than the limit of 2.0, so nothing
  // goes out. The same move passes in the next call because the filter is told to ignore the
  // limit.
  EXPECT_FALSE(udpAzElRotorFiltered(state, 101.9, 10.0, 2.0, false, "ISS", false));
  EXPECT_TRUE(udpAzElRotorFiltered(state, 101.9, 10.0, 2.0, true, "ISS", false));
  const auto got = receiver.receiveAll();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], expectedDatagram("00000001", "AzEl Rotor Report:Azimuth:100.00, Elevation:10.00, SatName:ISS"));
  // Number 2 directly follows number 1: the filtered move used up no packet number.
  EXPECT_EQ(got[1], expectedDatagram("00000002", "AzEl Rotor Report:Azimuth:101.90, Elevation:10.00, SatName:ISS"));
}

TEST_F(UdpReports, ReportTexts) {
  EXPECT_EQ(satRadioReport(145.96, "FM", 435.25, "FM", "AO-91", "67.0", "", false).toStdString(),
            "Sat Radio Report:Down Mhz:145.96000, Down Mode:FM, Up MHz:435.25000, Up Mode:FM, tone:67.0, ctone:, "
            "SatName:AO-91");
  // The last argument selects six decimals instead of five, so 145.9612346 is rounded to
  // 145.961235.
  EXPECT_EQ(satRadioReport(145.9612346, "USB", 435.1, "LSB", "FO-29", "", "", true).toStdString(),
            "Sat Radio Report:Down Mhz:145.961235, Down Mode:USB, Up MHz:435.100000, Up Mode:LSB, tone:, ctone:, "
            "SatName:FO-29");
  EXPECT_EQ(azElRotorStatusReport("Parked"), "AzEl Rotor Status Report:Parked");
}

TEST_F(UdpReports, InvalidAddressDropsTheReportAndLogs) {
  test::LogCapture log;
  setBroadcastIp("");
  EXPECT_FALSE(sendBroadcastPacket("x", false));
  EXPECT_TRUE(log.contains("openBW_UDPPort:Invalid broadcast address: []"));
  // The failed send took no number, so the first report to a valid address is still packet 1.
  setBroadcastIp("127.255.255.255");
  EXPECT_TRUE(sendBroadcastPacket("x", true));
  EXPECT_TRUE(log.contains("sendBroadcastPacket:port: " + std::to_string(receiver.port()) +
                           ", packet_no: 001, message: 00000001 "));
}

TEST_F(UdpReports, ThePortSettingChoosesWhereReportsGoAndABadOneFallsBackTo9932) {
  test::LogCapture log;
  ASSERT_TRUE(sendBroadcastPacket("first", false));
  EXPECT_EQ(receiver.receive(), expectedDatagram("00000001", "first"));

  // Another port: the next report goes there, numbered from 1 again.
  test::UdpReceiver other;
  ASSERT_TRUE(other.ok());
  appDefaults().setValue(kReportPortKey, other.port());
  // No closeUdpPort is needed: the changed setting is noticed at the next send, which opens the
  // new port and restarts the count.
  ASSERT_TRUE(sendBroadcastPacket("second", false));
  EXPECT_EQ(other.receive(), expectedDatagram("00000001", "second"));
  EXPECT_EQ(receiver.receive(100), "");
  EXPECT_TRUE(log.contains("openBW_UDPPort:broadcast ip address:127.255.255.255:" + std::to_string(other.port())));

  // 0 and 65536 lie just outside the valid range of 1 to 65535; the others are negative, not a
  // number, or far too large for an integer.
  for (const char* bad : {"0", "65536", "-1", "port", "1e300"}) {
    appDefaults().setValue(kReportPortKey, bad);
    EXPECT_EQ(reportPort(), kReportPortUdp) << bad;
    EXPECT_TRUE(log.contains(std::string("reportPort:udp_report_port [") + bad + "] is no port; reports go to 9932"));
  }
  appDefaults().remove(kReportPortKey);
  EXPECT_EQ(reportPort(), 9932);
}

TEST_F(UdpReports, UserBroadcastAddressSettingOverridesAndBadOnesAreIgnored) {
  test::LogCapture log;
  QString address, mask, broadcast;
  appDefaults().setValue("broadcast_ip_address", "10.0.0.255");
  getNetInterface(&address, &mask, &broadcast, false);
  EXPECT_EQ(broadcast, "10.0.0.255");
  EXPECT_EQ(broadcastIp(), "10.0.0.255");
  EXPECT_TRUE(log.contains("getNetInterface:user supplied broadcast_ip_address: 10.0.0.255"));

  setBroadcastIp("127.255.255.255");
  appDefaults().setValue("broadcast_ip_address", "not an address");
  getNetInterface(&address, &mask, &broadcast, false);
  EXPECT_TRUE(log.contains("getNetInterface:invalid user supplied broadcast_ip_address: [not an address]"));
  // The fallback depends on the machine's own interface, so only the absence of the bad text can
  // be checked.
  EXPECT_NE(broadcast, "not an address");
  EXPECT_FALSE(getNetInterface(nullptr, &mask, &broadcast, false));
  EXPECT_TRUE(log.contains("getNetInterface:missing parameter"));
}

TEST(IpAddress, Validity) {
  for (const char* good : {"10.0.0.255", "127.255.255.255", "::1", "fe80::1"}) EXPECT_TRUE(isValidIpAddress(good)) << good;
  // Host names are not resolved, and a leading space is not trimmed.
  for (const char* bad : {"", "10.0.0", "10.0.0.256", "host.example", " 10.0.0.1"})
    EXPECT_FALSE(isValidIpAddress(bad)) << bad;
}
