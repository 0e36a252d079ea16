// The serial port layer against a pseudo-terminal device: line settings, the background read channels
// with their buffer rules and time-outs, writers, hang-up, and the debug texts.

#include "station/serial/SerialPort.h"

#include "../support/LogCapture.h"
#include "../support/PtyDevice.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace zm {
namespace {

using namespace std::chrono_literals;
using test::PtyDevice;

// Takes exactly n bytes, so the buffer needs no zero terminator and zero bytes inside it are kept.
// n must not be negative: the cast would turn it into a huge length.
std::string text(const uint8_t* b, int64_t n) { return std::string(reinterpret_cast<const char*>(b), static_cast<size_t>(n)); }

// Waits (real time) until the channel holds n bytes.
bool waitForCount(SerialChannel c, int n, std::chrono::milliseconds timeout = 2000ms) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    // Compares for equality, not "at least": a channel that already holds more than n bytes runs
    // into the time-out. Callers therefore pass the exact number of unread bytes they expect.
    if (serialReadChannel(c).count.load() == n) return true;
    std::this_thread::sleep_for(1ms);
  }
  // One last look after the deadline, so bytes that arrived during the final sleep still count.
  return serialReadChannel(c).count.load() == n;
}

// Opens one port per test on its own pseudo-terminal. Each test starts the read channel it needs,
// and TearDown stops whatever was started.
class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test body, but TearDown still runs, which is why it checks fd
    // before closing.
    ASSERT_TRUE(dev.ok());
    fd = openSerialPort(QString::fromStdString(dev.slavePath()), 9600, kStopBitsOne, true, true, false);
    ASSERT_GE(fd, 0);
  }
  void TearDown() override {
    // All three channels are cancelled because the fixture does not know which one a test started.
    // This comes before the close: a background reader must not be left watching a descriptor
    // number that the system can hand out again.
    cancelRotor1ReadChannel();
    cancelRadioReadChannel();
    cancelRotor2ReadChannel();
    if (fd >= 0) closeSerialPort(fd, "Test");
  }
  PtyDevice dev;
  int fd = -1;
};

TEST(SerialOpen, MissingDeviceFailsAndLogsWithoutDebug) {
  test::LogCapture log;
  EXPECT_EQ(openSerialPort("/dev/zm-no-such-port", 9600, kStopBitsOne, true, true, false), -1);
  // 2 is ENOENT. The check stops before the system's error text, whose wording is not fixed.
  EXPECT_TRUE(log.contains("openSerialPort: Couldn't Open Port:[/dev/zm-no-such-port], Error:[2 - "));
  EXPECT_EQ(openSerialPort("", 9600, kStopBitsOne, true, true, false), -1);
}

TEST(SerialOpen, LineIsRawExclusiveWithTheRequestedSpeedAndStopBits) {
  struct Case {
    int baud;
    speed_t speed;
    bool twoStopBits;
  };
  // The slower two speeds expect two stop bits, the faster two expect one, matching the limit at
  // 4800 checked in BaudTitlesAndPauses.
  for (const Case c : {Case{1200, B1200, true}, Case{4800, B4800, true}, Case{9600, B9600, false},
                       Case{115200, B115200, false}}) {
    // A fresh device for each speed, so no line setting is carried over from the case before.
    PtyDevice dev;
    ASSERT_TRUE(dev.ok());
    test::LogCapture log;
    const int fd = openSerialPort(QString::fromStdString(dev.slavePath()), c.baud, stopBitsIndexForBaud(c.baud),
                                  false, false, true);
    ASSERT_GE(fd, 0);
    struct termios t {};
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), c.speed) << c.baud;
    EXPECT_EQ(cfgetispeed(&t), c.speed) << c.baud;
    // CSIZE is a field of several bits, so the whole field is compared; a non-zero test would also
    // accept six or seven data bits.
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStopBits) << c.baud;
    EXPECT_EQ(t.c_cflag & (PARENB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    // With ICRNL set, a reply's '\r' would arrive as '\n' and the terminator readers would miss
    // it. With IXON or IXOFF, the flow control bytes 0x11 and 0x13 could not pass as plain data.
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    // VMIN and VTIME both zero make read() return at once with whatever is there, so waiting is
    // left to the response readers and their tick counts.
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
    int exclusive = 0;
    ASSERT_EQ(ioctl(fd, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);
    EXPECT_TRUE(log.contains("openSerialPort:try to open:[" + dev.slavePath() +
                             "] baud:[" + std::to_string(c.baud) + "] exclusive:[YES] blocking:[NO] pseudoTerminal:[NO]"));
    EXPECT_TRUE(log.contains("configureSerialPort:Port Configured:"));
    closeSerialPort(fd, "Test");
  }
}

TEST(SerialOpen, VirtualPortSettingOnlyMarksTheLogLine) {
  PtyDevice dev;
  ASSERT_TRUE(dev.ok());
  // The device is second in the list, after a comma and a space, so a match needs the list split
  // and the space ignored.
  setVirtualSerialPortSetting("/dev/zm-other, " + QString::fromStdString(dev.slavePath()));
  test::LogCapture log;
  const int fd = openSerialPort(QString::fromStdString(dev.slavePath()), 9600, 0, false, false, true);
  // Reset before the assertion below, so that a failed open cannot leave the setting behind for
  // later tests.
  setVirtualSerialPortSetting({});
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(log.contains("pseudoTerminal:[YES]"));
  closeSerialPort(fd, "Test");
}

TEST_F(SerialPortTest, ReaderSplitsABufferedReplyAcrossCalls) {
  startRotor1ReadChannel(fd);
  ASSERT_TRUE(dev.send("ABCDEFGH"));
  // The reads below use zero ticks and do not wait, so all eight bytes must be in the channel
  // first.
  ASSERT_TRUE(waitForCount(SerialChannel::Rotor1, 8));
  uint8_t buf[16];
  EXPECT_EQ(readRotor1Response(fd, buf, 5, 0, false), 5);
  EXPECT_EQ(text(buf, 5), "ABCDE");
  // The reader writes a zero after the data, so a buffer needs room for one byte more than the
  // count asked for.
  EXPECT_EQ(buf[5], 0);
  EXPECT_EQ(readRotor1Response(fd, buf, 5, 0, false), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf)), "FGH");
  // Nothing left: zero ticks returns at once with nothing.
  EXPECT_EQ(readRotor1Response(fd, buf, 5, 0, false), 0);
  // An empty read also writes the terminator: the 'F' left at buf[0] by the previous read is gone.
  EXPECT_EQ(buf[0], 0);
}

TEST_F(SerialPortTest, TimedReaderWaitsForTheFullCountThenGivesUp) {
  startRadioReadChannel(fd);
  dev.onRequest("Q", "123456");
  uint8_t buf[32];
  ASSERT_TRUE(sendRadioCommand(fd, reinterpret_cast<const uint8_t*>("Q"), 1, false));
  const auto start = std::chrono::steady_clock::now();
  // Ticks are sixtieths of a second: 45 / 60 = 0.75 s. Only 6 of the 11 bytes ever come, so the
  // reader waits out the full time and then hands over what it has.
  EXPECT_EQ(readRadioResponse(fd, buf, 11, 45, false), 6);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 750ms);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf)), "123456");

  // A reply that arrives in full ends the wait early, spread over chunks.
  dev.clearRules();
  dev.onRequest("R", "ABCDEFGHIJK");
  ASSERT_TRUE(sendRadioCommand(fd, reinterpret_cast<const uint8_t*>("R"), 1, false));
  // 600 ticks allow up to 10 s, far more than the reply needs.
  EXPECT_EQ(readRadioResponse(fd, buf, 11, 600, false), 11);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf)), "ABCDEFGHIJK");
}

TEST_F(SerialPortTest, OverrunEmptiesTheChannelAndTheNextReplyComesWhole) {
  startRotor1ReadChannel(fd);
  test::LogCapture log;
  ASSERT_TRUE(dev.send(std::string(2000, 'x')));
  // 2000 bytes still fit. Waiting for them makes sure that the next 100 are what overruns the
  // channel.
  ASSERT_TRUE(waitForCount(SerialChannel::Rotor1, 2000));
  ASSERT_TRUE(dev.send(std::string(100, 'y')));
  // The overrun line comes right after the channel was emptied.
  const auto end = std::chrono::steady_clock::now() + 2s;
  while (!log.contains("processRotor1ReadChannel:buffer overrun") && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(log.contains("processRotor1ReadChannel:buffer overrun"));
  // Neither the old bytes nor the ones that caused the overrun are kept, so the next reply cannot
  // start with leftover 'x' or 'y'.
  EXPECT_EQ(serialReadChannel(SerialChannel::Rotor1).count.load(), 0);
  ASSERT_TRUE(dev.send("OK\r"));
  uint8_t buf[16];
  EXPECT_EQ(readRotor1Response(fd, buf, 3, 60, false), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf)), "OK\r");
}

TEST_F(SerialPortTest, TerminatorReaderReturnsTheReplyWithItsTerminatorOrNothing) {
  startRotor1ReadChannel(fd);
  ASSERT_TRUE(dev.send("+0123+0045\rAZ"));
  // The count includes the terminator: two signs, eight digits and '\r' make 11.
  EXPECT_EQ(readRotor1ResponseToTerminator(fd, false, '\r'), 11);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(inBuffer)), "+0123+0045\r");
  // What followed the terminator stays for the next read; no terminator within 0.75 s gives 0.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(readRotor1ResponseToTerminator(fd, false, '\r'), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 750ms);
  // The unfinished bytes are in inBuffer although the result was 0, so callers must go by the
  // returned count and not by the buffer's content.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(inBuffer)), "AZ");
}

TEST_F(SerialPortTest, WritersSendOneCommandAndRefuseAClosedPort) {
  test::LogCapture log;
  const uint8_t frame[] = {0xFE, 0xFE, 0x94, 0xE0, 0x03, 0xFD};
  EXPECT_TRUE(sendRadioCommand(fd, frame, 6, true));
  // The number in brackets is the byte count. This frame has unprintable bytes and is shown in
  // hex, while the rotor text below stays readable with its '\r' as <0D>.
  EXPECT_TRUE(log.contains("->[06] FE FE 94 E0 03 FD "));
  EXPECT_TRUE(sendRotorText(fd, "W123 045\r", true));
  EXPECT_TRUE(log.contains("+>[fd:" + std::to_string(fd) + "] [09] W123 045<0D>"));
  // 6 frame bytes plus 9 characters of rotor text.
  ASSERT_TRUE(dev.waitForBytes(15, 2000ms));
  const auto w = dev.written();
  EXPECT_EQ(std::vector<uint8_t>(w.begin(), w.begin() + 6), std::vector<uint8_t>(frame, frame + 6));
  EXPECT_EQ(std::string(w.begin() + 6, w.end()), "W123 045\r");

  EXPECT_FALSE(sendRadioCommand(-1, frame, 6, false));
  EXPECT_TRUE(log.contains("sendRadioCommand:Radio Serial Port port closed."));
  EXPECT_FALSE(sendRotorCommand(-1, 3, false));
  EXPECT_TRUE(log.contains("sendRotorCommand:Rotor Serial Port port closed."));
  // Starts non-zero, so the zero found after the refused read shows that the reader cleared the
  // buffer.
  uint8_t buf[8] = {'z'};
  EXPECT_EQ(readRadioResponse(-1, buf, 4, 10, false), 0);
  EXPECT_EQ(buf[0], 0);
  EXPECT_TRUE(log.contains("readRadioResponse:Serial port closed"));
}

TEST_F(SerialPortTest, HangUpEndsTheReadChannel) {
  test::LogCapture log;
  startRotor1ReadChannel(fd);
  ASSERT_TRUE(readChannelIsRunning(SerialChannel::Rotor1));
  EXPECT_TRUE(serialReadChannel(SerialChannel::Rotor1).activityToken.load());
  dev.hangUp();
  // The channel stops, then its cancel handler runs on the reactor thread: wait for both.
  const auto end = std::chrono::steady_clock::now() + 2s;
  while ((readChannelIsRunning(SerialChannel::Rotor1) ||
          serialReadChannel(SerialChannel::Rotor1).activityToken.load() ||
          log.count("rotor1SourceCancelHandler:read channel cancelled") == 0) &&
         std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(1ms);
  EXPECT_FALSE(readChannelIsRunning(SerialChannel::Rotor1));
  EXPECT_FALSE(serialReadChannel(SerialChannel::Rotor1).activityToken.load());
  EXPECT_EQ(log.count("rotor1SourceCancelHandler:read channel cancelled"), 1);
  // Writing to a hung-up line fails and says so.
  EXPECT_FALSE(sendRotorText(fd, "S\r", false));
}

TEST_F(SerialPortTest, RestartingAChannelResetsItsCount) {
  startRotor2ReadChannel(fd);
  ASSERT_TRUE(dev.send("12345"));
  ASSERT_TRUE(waitForCount(SerialChannel::Rotor2, 5));
  // Restarts without a cancel first; the five unread bytes are dropped.
  startRotor2ReadChannel(fd);
  EXPECT_EQ(serialReadChannel(SerialChannel::Rotor2).count.load(), 0);
  ASSERT_TRUE(dev.send("ab;"));
  // Had "12345" survived the restart, this would return 8 instead of 3.
  EXPECT_EQ(readRotor2ResponseToTerminator(fd, false, ';'), 3);
  ASSERT_TRUE(dev.send("junk"));
  ASSERT_TRUE(waitForCount(SerialChannel::Rotor2, 4));
  // Takes no count or buffer: it empties the channel into junkBuffer.
  readRotor2Response(fd, false);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(junkBuffer)), "junk");
  EXPECT_EQ(serialReadChannel(SerialChannel::Rotor2).count.load(), 0);
}

TEST(SerialClose, MarkersAndClosedDescriptorsCloseNothing) {
  test::LogCapture log;
  closeRotorPort(kUdpRotorMarker, "Rotor 1", 0);
  closeRotorPort(4533, "Rotor 1", 4533);
  EXPECT_EQ(log.count("closeRotorPort:no serial port to close"), 2);
  closeSerialPort(-1, "Rotor 2");
  EXPECT_TRUE(log.contains("Error closing Rotor 2 Serial Port -1"));

  PtyDevice dev;
  const int fd = openSerialPort(QString::fromStdString(dev.slavePath()), 9600, 0, true, true, false);
  ASSERT_GE(fd, 0);
  struct stat port {};
  ASSERT_EQ(fstat(fd, &port), 0);
  closeRotorPort(fd, "Rotor 1", 4533);
  EXPECT_TRUE(log.contains("Closing Rotor 1 Serial Port " + std::to_string(fd)));
  EXPECT_TRUE(log.contains("Drained Serial Port " + std::to_string(fd)));
  // Another thread of the test process may take the freed number at once: the port is closed when
  // the number is free or names another file.
  struct stat now {};
  // On a freed number fstat fails and the comparison stops there, before the unfilled fields of
  // now are looked at.
  const bool samePort = fstat(fd, &now) == 0 && now.st_dev == port.st_dev && now.st_ino == port.st_ino &&
                        now.st_rdev == port.st_rdev;
  EXPECT_FALSE(samePort);
}

TEST(SerialDebugText, PrintableTextEscapesLineEndsElseEverythingIsHex) {
  struct Case {
    std::string bytes;
    std::string expected;
  };
  // A single unprintable byte switches the whole text to hex: "AZ" followed by 0x01 becomes "41 5A
  // 01 ", letters included.
  const Case cases[] = {
      {"W1234\r", "W1234<0D>"},
      {"C2\r\n", "C2<0D><0A>"},
      {std::string("\xFE\xFE\x94\xE0\x03\xFD", 6), "FE FE 94 E0 03 FD "},
      {std::string("AZ\x01", 3), "41 5A 01 "},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatDebug(reinterpret_cast<const uint8_t*>(c.bytes.data()), static_cast<int64_t>(c.bytes.size())),
              c.expected);
  }
  EXPECT_EQ(formatDebug(nullptr, 4), "");
  // Long runs are cut to the debug text's size, in whole units.
  const std::string crs(3000, '\r');
  const std::string t = formatDebug(reinterpret_cast<const uint8_t*>(crs.data()), 3000);
  EXPECT_LT(t.size(), static_cast<size_t>(kSerialDebugTextSize));
  // Each '\r' becomes the four characters <0D>, so a remainder would mean that the cut fell inside
  // one.
  EXPECT_EQ(t.size() % 4, 0u);
  const std::string bin(3000, '\x01');
  // Hex takes three characters a byte, so 6141 is 2047 whole bytes out of the 3000.
  EXPECT_EQ(hexString(reinterpret_cast<const uint8_t*>(bin.data()), 3000).size(), 6141u);
}

TEST(SerialHelpers, BaudTitlesAndPauses) {
  EXPECT_EQ(popupBaudRate(""), 9600);
  EXPECT_EQ(popupBaudRate("4800"), 4800);
  // The leading number counts and the text after it is ignored.
  EXPECT_EQ(popupBaudRate("115200 baud"), 115200);
  EXPECT_EQ(stopBitsIndexForBaud(4800), kStopBitsTwo);
  // 4800 is the last speed with two stop bits; one baud more gives one.
  EXPECT_EQ(stopBitsIndexForBaud(4801), kStopBitsOne);
}

}  // namespace
}  // namespace zm
