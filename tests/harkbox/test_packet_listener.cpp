/*
 * Checks the UDP listener and the window built around it by sending real datagrams over loopback
 * and watching what comes out: the texts of the packetReceived signal, the status text, the
 * window's fields and the captured log. Where a test passes port 0 the system picks a free port,
 * so boundPort() has to be read after the start to learn where to send. Delivery is not immediate,
 * so the checks come after a wait for the expected result. A log capture is created ahead of the
 * listener or window it watches, so that the lines of the start are caught too.
 */
#include "HarkboxTestSupport.h"
#include "tests/support/LogCapture.h"
#include "harkbox/PacketListener.h"
#include "harkbox/ui/HarkboxWindow.h"

#include <QLineEdit>
#include <QPalette>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace zm {
namespace {

using test::HeldPort;
using test::sendDatagram;
using test::settle;
using test::waitUntil;

// Header of number and machine, then the report in brackets. The window test waits for 00000042,
// so this number has to differ from that of the report it sends before.
const std::string kRotorDatagram =
    "00000042 shack [AzEl Rotor Report:Azimuth:123.45, Elevation:12.30, SatName:ISS]";

// A listener on a port of its own, collecting what it receives.
struct Received {
  // The lambda holds the address of this object, and the connection has no receiver object that
  // would end it. The object must therefore stay where it is and outlive the last delivery.
  explicit Received(PacketListener& l) {
    QObject::connect(&l, &PacketListener::packetReceived, [this](const QString& t) { texts.push_back(t); });
  }
  std::vector<QString> texts;
};

TEST(PacketListener, ReceivesDatagramsAsAddressPortAndText) {
  test::LogCapture log;
  PacketListener listener(0);
  Received got(listener);
  ASSERT_TRUE(listener.startListeningForPacket());
  EXPECT_EQ(listener.status(), "UDP Packet Listener started");
  const int port = listener.boundPort();
  ASSERT_GT(port, 0);

  // An empty datagram is ignored; the next one still arrives.
  ASSERT_TRUE(sendDatagram("", port));
  ASSERT_TRUE(sendDatagram(kRotorDatagram, port));
  ASSERT_TRUE(waitUntil([&] { return !got.texts.empty(); }));
  // The first text ends the wait above. The extra time lets a second delivery show up, which the
  // count of one would otherwise miss.
  settle(50);
  ASSERT_EQ(got.texts.size(), 1u);
  // The port in the text is the listener's own, not the one the sender was given. It is filled in
  // before the datagram is appended, so a percent sign in the datagram could not be taken for a
  // placeholder.
  const QString expected = QStringLiteral("127.0.0.1:%1 msg:").arg(port) + QString::fromStdString(kRotorDatagram);
  EXPECT_EQ(got.texts[0], expected);
  EXPECT_TRUE(log.contains("socketCallback:" + expected.toStdString()));

  listener.stopListeningForPacket();
  EXPECT_FALSE(listener.isListening());
  EXPECT_EQ(listener.status(), "UDP Packet Listener stopped");
  EXPECT_TRUE(log.contains("UDP Packet Listener stopped"));
}

TEST(PacketListener, CutsLongDatagramsToTheReceiveBuffer) {
  PacketListener listener(0);
  Received got(listener);
  ASSERT_TRUE(listener.startListeningForPacket());
  // The header is 37 characters long, so the filling starts with the digit 7 and each later digit
  // is its own index modulo 10, which makes a shift or a gap visible. With the closing bracket the
  // datagram has 1501 bytes.
  std::string datagram = "00000001 host [Lookup Report:Bearing:";
  while (datagram.size() < 1500) datagram += char('0' + datagram.size() % 10);
  datagram += "]";
  ASSERT_TRUE(sendDatagram(datagram, listener.boundPort()));
  ASSERT_TRUE(waitUntil([&] { return !got.texts.empty(); }));
  const QString prefix = QStringLiteral("127.0.0.1:%1 msg:").arg(listener.boundPort());
  // The limit of 1024 counts bytes of the datagram, not the prefix put before it. The last 477 of
  // the 1501 bytes are lost, the closing bracket among them.
  EXPECT_EQ(got.texts[0], prefix + QString::fromStdString(datagram.substr(0, 1024)));
}

TEST(PacketListener, TwoListenersOnOnePortBothHearABroadcast) {
  PacketListener first(0);
  Received gotFirst(first);
  ASSERT_TRUE(first.startListeningForPacket());
  // Takes the port the first listener was given, so the first has to be started before this line.
  PacketListener second(first.boundPort());
  Received gotSecond(second);
  ASSERT_TRUE(second.startListeningForPacket());
  EXPECT_EQ(second.boundPort(), first.boundPort());

  ASSERT_TRUE(sendDatagram(kRotorDatagram, first.boundPort(), "127.255.255.255"));
  ASSERT_TRUE(waitUntil([&] { return !gotFirst.texts.empty() && !gotSecond.texts.empty(); }));
  EXPECT_EQ(gotFirst.texts[0], gotSecond.texts[0]);
  EXPECT_TRUE(gotFirst.texts[0].endsWith(QString::fromStdString(kRotorDatagram)));
}

TEST(PacketListener, PortHeldWithoutReuseFailsAndSaysSo) {
  // Sharing a port needs the consent of both sockets. This one does not give it, so the listener's
  // bind fails whatever options it sets itself.
  HeldPort held(false);
  ASSERT_GT(held.port(), 0);
  test::LogCapture log;
  HarkboxWindow window(held.port());
  EXPECT_FALSE(window.startListeningForPacket());
  EXPECT_FALSE(window.listener().isListening());
  EXPECT_EQ(window.findChild<QLineEdit*>("statusField")->text(), "UDP Packet Listener failed");
  // The reason: the error number with its text, and the step that failed.
  EXPECT_TRUE(log.contains("UDP Packet Listener startup failed:[" + std::to_string(EADDRINUSE) + ", " +
                           std::strerror(EADDRINUSE) + "] (bind, port " + std::to_string(held.port()) + ")"));
  EXPECT_FALSE(log.contains("UDP Packet Listener started"));
  // Stopping a listener that never started says nothing.
  window.stopListeningForPacket();
  // The stop must not replace the failure with a "stopped" text, or the user would lose sight of
  // why nothing arrives.
  EXPECT_EQ(window.findChild<QLineEdit*>("statusField")->text(), "UDP Packet Listener failed");
}

TEST(HarkboxWindow, ShowsTheFieldsOfAReceivedReport) {
  test::LogCapture log;
  HarkboxWindow window(0);
  // The name must be that of an existing field, as the pointer found is used directly.
  auto text = [&](const char* name) { return window.findChild<QLineEdit*>(name)->text().toStdString(); };
  ASSERT_TRUE(window.startListeningForPacket());
  EXPECT_EQ(text("statusField"), "UDP Packet Listener started");
  const int port = window.listener().boundPort();

  ASSERT_TRUE(sendDatagram("00000041 shack [Radio Report:RxMHz:145.8, TxMHz:145.800, Band:2m, Mode:FM, Power:5]",
                           port));
  // The number serves as the sign that this report is on the window.
  ASSERT_TRUE(waitUntil([&] { return text("msg_number") == "00000041"; }));
  EXPECT_EQ(text("tx_frequency"), "145.800");
  // 145.8 and 145.800 differ as texts but are equal as numbers, which turns the transmit frequency
  // grey.
  EXPECT_EQ(window.findChild<QLineEdit*>("tx_frequency")->palette().color(QPalette::Text), QColor(Qt::gray));

  ASSERT_TRUE(sendDatagram(kRotorDatagram, port));
  ASSERT_TRUE(waitUntil([&] { return text("msg_number") == "00000042"; }));
  EXPECT_EQ(text("statusField"), "127.0.0.1:" + std::to_string(port) + " msg:" + kRotorDatagram);
  EXPECT_EQ(text("machine"), "shack");
  EXPECT_EQ(text("packet_type"), "AzEl Rotor Report");
  EXPECT_EQ(text("az_degrees"), "123.45");
  EXPECT_EQ(text("el_degrees"), "12.30");
  EXPECT_EQ(text("comment"), "Satellite:ISS, Azimuth:123.45, Elevation:12.30");
  EXPECT_EQ(text("band"), "");
  EXPECT_EQ(text("power"), "");
  EXPECT_EQ(text("mode"), "FM");            // kept from the radio report
  EXPECT_EQ(text("rx_frequency"), "145.8");  // kept
  EXPECT_EQ(window.findChild<QLineEdit*>("tx_frequency")->palette().color(QPalette::Text), QColor(Qt::gray));
  EXPECT_TRUE(log.contains("report shown: msg_number=\"00000042\" machine=\"shack\" packet_type=\"AzEl Rotor Report\""));

  // All sixteen fields are on the window.
  EXPECT_EQ(window.findChildren<QLineEdit*>().size(), 16);
}

TEST(HarkboxWindow, AFloodOfDatagramsIsShownButOnlyAFewAreLoggedAndTheRestSummarised) {
  test::LogCapture log;
  HarkboxWindow window(0);
  ASSERT_TRUE(window.startListeningForPacket());
  const int port = window.listener().boundPort();
  auto shown = [&window] { return window.findChild<QLineEdit*>("msg_number")->text(); };
  constexpr int kFlood = 120;  // within the default receive buffer, so none is dropped
  for (int i = 1; i <= kFlood; ++i) {
    char datagram[96];
    // Padded to eight digits, the form the wait below compares with: the last one is 00000120.
    std::snprintf(datagram, sizeof datagram, "%08d shack [AzEl Rotor Status Report:Turning]", i);
    ASSERT_TRUE(sendDatagram(datagram, port));
  }
  ASSERT_TRUE(waitUntil([&] { return shown() == QString::asprintf("%08d", kFlood); }));
  // Whatever the split over windows, far fewer lines than datagrams, and the window's line for a
  // datagram only where the listener logged it too.
  const int received = log.count("socketCallback:127.0.0.1:");
  // The counted text includes the sender's address, so a summary line, which has a number in that
  // place, does not add to it.
  EXPECT_GE(received, 1);
  EXPECT_LE(received, 30);
  EXPECT_EQ(log.count("report shown: "), received);

  // At most 30 of the 120 datagrams were logged, so at least 90 were held back and there must be a
  // summary. The stop brings out the part that no later datagram would trigger.
  window.stopListeningForPacket();  // the window in progress is summarised
  EXPECT_GE(log.count("more datagrams not logged"), 1);
  EXPECT_TRUE(log.contains("UDP Packet Listener stopped"));
}

}  // namespace
}  // namespace zm
