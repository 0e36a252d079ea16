// Rotor controller protocols against pseudo-terminal controllers: the bytes of every move, read-back
// replies (good, damaged, missing), start and stop sequences, and the refusals of the generic layer.

#include "station/rotor/RotorCaps.h"
#include "station/rotor/RotorDriver.h"
#include "station/rotor/RotorProtocols.h"
#include "station/serial/SerialPort.h"

#include "platform/dispatch/VirtualScheduler.h"

#include "../support/LogCapture.h"
#include "../support/PtyDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <set>
#include <string>
#include <thread>

namespace zm {
namespace {

using namespace std::chrono_literals;
using test::PtyDevice;
using Bytes = std::vector<uint8_t>;


// A controller on a pseudo terminal, opened and read like a rotor port.
struct RotorPort {
  // Opens the terminal's slave side and starts the reader that belongs to the channel. Read-back
  // needs that reader, because replies reach GetAzEl through the channel; tests with two
  // controllers must therefore give each port its own channel.
  explicit RotorPort(SerialChannel channel = SerialChannel::Rotor1) : channel(channel) {
    fd = openSerialPort(QString::fromStdString(dev.slavePath()), 9600, kStopBitsOne, true, true, false);
    if (channel == SerialChannel::Rotor1) startRotor1ReadChannel(fd);
    if (channel == SerialChannel::Rotor2) startRotor2ReadChannel(fd);
  }
  // The reader is cancelled before the descriptor is closed, or it could go on reading a number
  // the system has already given to another file. The terminal itself goes last, as a member,
  // after this body has run.
  ~RotorPort() {
    if (channel == SerialChannel::Rotor1) cancelRotor1ReadChannel();
    if (channel == SerialChannel::Rotor2) cancelRotor2ReadChannel();
    closeSerialPort(fd, "Rotor");
  }
  // Everything the controller received once `n` bytes are in (or what came within the time-out).
  Bytes received(size_t n) {
    dev.waitForBytes(n, 2000ms);
    std::this_thread::sleep_for(20ms);  // anything beyond n shows up too
    return dev.written();
  }
  // Built from the byte range and not from a C string, so control bytes and zero bytes inside a
  // command survive.
  std::string receivedText(size_t n) {
    const Bytes b = received(n);
    return std::string(b.begin(), b.end());
  }
  // Kept so that the destructor cancels the same reader the constructor started.
  SerialChannel channel;
  PtyDevice dev;
  // Stays -1 until the port is opened, the value the drivers take as no port.
  int fd = -1;
};

// Runs one move per driver and compares the raw bytes. Several rows pin a conversion: driver 2
// sends 180 for azimuth 0 and 360 for 270, driver 8 packs the azimuth into one byte, driver 10
// stops at 359, and driver 17 counts tenths of a degree, so 123.46 becomes 1235.
TEST(RotorMoves, EachDriverWritesItsCommand) {
  struct Case {
    int driver;
    double az, el;
    int speed;
    std::string expected;
  };
  // The literals with \x02 are split on purpose: a hex escape takes every hex digit that follows,
  // so \x02 joined to the A of AG would become the single character 0x2A.
  const Case cases[] = {
      {0, 123, 45, 4, "X4\rW123 045\r"},
      {1, 122.5, 44.5, 1, "X1\rW123 045\r"},  // half away from zero
      {2, 270, 10, 1, "X1\rW360 010\r"},
      {2, 0, 0, 4, "X4\rW180 000\r"},
      {3, 123, 45, 1, "A:123,E:045\r"},
      {7, 200, 30, 1, "PC030 200\rD\rP\r"},
      {8, 0, 50, 1, std::string("P\x01", 2)},
      {8, 359, 50, 1, "P\xFD"},
      {9, 123, 45, 1, "P123 45\r"},
      {10, 360, 20, 1, "AP1359;\rAM1;\r"},
      {14, 123, 5, 1, "AZ123 EL05\r"},
      {15, 123.46, 45.04, 1, "A123.5\rE45.0\r"},
      {17, 123.46, 45, 1, "\x02" "AG1235\r\x02" "BG450\r"},
      {18, 123.456, 45, 1, "Q123.46 45.00\r"},
      {0, 400, -3, 4, "X4\rW360 000\r"},  // limited to 0..360 and 0..180
  };
  for (const Case& c : cases) {
    // A new port and context per row, so late bytes or learnt settings from one driver cannot
    // reach the next.
    RotorPort port;
    ASSERT_GE(port.fd, 0);
    RotorDriverContext ctx;
    EXPECT_TRUE(moveRotorDriver(ctx, c.driver, port.fd, -1, c.az, c.el, c.speed, false)) << c.driver;
    EXPECT_EQ(port.receivedText(c.expected.size()), c.expected) << "driver " << c.driver;
  }
}

// Each number is resolution × (360 + angle) in four digits: 2 × (360 + 90) = 0900 and 2 × (360 +
// 45) = 0810. The azimuth is first brought into one turn, so -10 becomes 350 and gives 0710, while
// 370 becomes 10 and gives 0370.
TEST(RotorMoves, AlfaSpidFramesFollowTheResolutions) {
  struct Case {
    int res;
    double az, el;
    std::string h, v;
  };
  for (const Case& c : {Case{2, 90, 45, "0900", "0810"}, Case{1, -10, 0, "0710", "0360"},
                        Case{1, 370, 90, "0370", "0450"}}) {
    const auto f = alfaSpidSetFrame(c.res, c.res, c.az, c.el);
    ASSERT_TRUE(f.has_value());
    // Assembles the 13 bytes by hand: W, the azimuth digits as text, the resolution as a raw byte,
    // the same for elevation, then the set command 0x2F and a closing space.
    const Bytes expected = [&] {
      Bytes b{'W'};
      b.insert(b.end(), c.h.begin(), c.h.end());
      b.push_back(static_cast<uint8_t>(c.res));
      b.insert(b.end(), c.v.begin(), c.v.end());
      b.push_back(static_cast<uint8_t>(c.res));
      b.push_back(0x2F);
      b.push_back(0x20);
      return b;
    }();
    EXPECT_EQ(*f, expected) << c.az;
  }
  test::LogCapture log;
  EXPECT_FALSE(alfaSpidSetFrame(0, 1, 10, 10).has_value());
  EXPECT_TRUE(log.contains("AzElAlfaSpid:Invalid Multipliers:az_multiplier:[0] el_multiplier:[1]"));
  // Resolutions that do not fit the four digits are refused rather than sent wrapped.
  EXPECT_FALSE(alfaSpidSetFrame(30, 30, 10, 10).has_value());

  RotorPort port;
  RotorDriverContext ctx;
  // The context holds the resolutions the controller reported at start. While one is 0 the target
  // cannot be scaled, so the move is refused.
  ctx.alfaSpidAzMultiplier = 0;
  EXPECT_FALSE(moveRotorDriver(ctx, 11, port.fd, -1, 90, 45, 1, false));
  ctx.alfaSpidAzMultiplier = 2;
  ctx.alfaSpidElMultiplier = 2;
  EXPECT_TRUE(moveRotorDriver(ctx, 11, port.fd, -1, 90, 45, 1, false));
  // Exactly one frame arrives, which also shows that the refused move before it wrote nothing.
  EXPECT_EQ(port.received(13), *alfaSpidSetFrame(2, 2, 90, 45));
}

// Checks the 48-byte frame field by field. The target and both frequencies are fixed-width text in
// bytes 0 to 36; radio, mode and baud codes follow as single bytes at fixed places, so a field of
// the wrong width would shift everything behind it.
TEST(RotorMoves, PTFrameCarriesTargetAndRadioTuning) {
  VirtualVFO vfo;
  SetVirtualVFO(vfo, 3, 11, 0x60, 9, 435.123456, 145.9876543);
  RotorPort port;
  RotorDriverContext ctx;
  // The context holds only a pointer, so vfo has to stay alive until the move is done.
  ctx.virtualVFO = &vfo;
  ASSERT_TRUE(moveRotorDriver(ctx, 13, port.fd, -1, 123, 45, 1, false));
  const Bytes f = port.received(48);
  ASSERT_EQ(f.size(), 48u);
  EXPECT_EQ(std::string(f.begin(), f.begin() + 37), "$AZ123EL045UL0435.123456DL0145.987654");
  EXPECT_EQ(f[37], 0x80 + 0x20 + 0x07);  // driver 13, an Icom of the 0x07 group
  EXPECT_EQ(f[38], 68 | 3);              // mode kind 3, baud value 9
  EXPECT_EQ(f[39], 129);
  EXPECT_EQ(f[40], 0x60);
  EXPECT_EQ(f[41], 0x60);
  EXPECT_EQ(Bytes(f.begin() + 42, f.begin() + 46), (Bytes{127, 127, 2, 2}));
  // The checksum is the XOR of bytes 1 to 45. It leaves out the leading $, itself and the closing
  // #.
  uint8_t x = 0;
  for (int i = 1; i <= 45; ++i) x ^= f[i];
  EXPECT_EQ(f[46], x);
  EXPECT_EQ(f[47], '#');

  // Unknown radio, beacon mode, a frequency too wide for its field: still 48 bytes, field zeroed.
  const Bytes g = ptFrame(0, 0, 12, 23, 0, 19200, -1, 10000.0, NAN);
  ASSERT_EQ(g.size(), 48u);
  EXPECT_EQ(std::string(g.begin(), g.begin() + 37), "$AZ000EL000UL0000.000000DL0000.000000");
  EXPECT_EQ(g[37], 0x80);
  EXPECT_EQ(g[38], 1);
}

// Each controller gets the same azimuth command, AP1, with its own axis in it. 359.7 is limited to
// 359.0, and 45.06 is rounded to 045.1 with leading zeros.
TEST(RotorMoves, GreenHeronDrivesOneControllerPerAxis) {
  RotorPort az(SerialChannel::Rotor1);
  RotorPort el(SerialChannel::Rotor2);
  RotorDriverContext ctx;
  ASSERT_TRUE(moveRotorDriver(ctx, 16, az.fd, el.fd, 359.7, 45.06, 1, false));
  EXPECT_EQ(az.receivedText(13), "AP1359.0;AM1;");
  EXPECT_EQ(el.receivedText(13), "AP1045.1;AM1;");
  // Without the second port the whole move is refused, not carried out on one axis.
  EXPECT_FALSE(moveRotorDriver(ctx, 16, az.fd, -1, 10, 10, 1, false));
}

TEST(RotorMoves, GenericLayerRefusesBeforeAnyProtocolRuns) {
  RotorPort port;
  RotorDriverContext ctx;
  test::LogCapture log;
  // NaN compares false with every limit, so range limiting alone might let it through; it has to
  // be caught before a protocol formats it.
  EXPECT_FALSE(moveRotorDriver(ctx, 0, port.fd, -1, NAN, 10, 4, false));
  EXPECT_FALSE(moveRotorDriver(ctx, 0, port.fd, -1, 10, INFINITY, 4, false));
  EXPECT_TRUE(log.contains("moveRotorDriver:target is not a number"));
  EXPECT_FALSE(moveRotorDriver(ctx, 19, port.fd, -1, 10, 10, 4, false));  // UDP report: no serial protocol
  EXPECT_FALSE(moveRotorDriver(ctx, 21, port.fd, -1, 10, 10, 4, false));
  EXPECT_FALSE(moveRotorDriver(ctx, 20, port.fd, -1, 10, 10, 4, false));  // no server client
  EXPECT_FALSE(moveRotorDriver(ctx, 0, -1, -1, 10, 10, 4, false));
  // Silence cannot be waited for by byte count. The pause gives a stray command time to arrive
  // before the buffer is checked.
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(port.dev.written().empty());
}

// At 0 s the call just starts the clock, at 5 s it sends, at 6 s the target is dropped because one
// second has passed, and at 10 s it sends again, limited to 360 and 0. A dropped target still
// returns true and is not sent later.
TEST(RotorMoves, EasyCommSendsAtMostEveryFourSeconds) {
  VirtualScheduler clock;
  setScheduler(&clock);
  // Reset after the virtual clock is installed, so that the last send time is not one taken from
  // another clock.
  resetEasyComClock();
  RotorPort port;
  EXPECT_TRUE(AzElEasyComRotor(port.fd, false, 100, 20));  // starts the clock only
  clock.advance(5);
  EXPECT_TRUE(AzElEasyComRotor(port.fd, false, 123.44, 45.06));
  clock.advance(1);
  EXPECT_TRUE(AzElEasyComRotor(port.fd, false, 200, 30));
  clock.advance(4);
  EXPECT_TRUE(AzElEasyComRotor(port.fd, false, 400, -2));
  // The scheduler is global and clock is a local, so it must be taken out before the test returns.
  setScheduler(nullptr);
  EXPECT_EQ(port.receivedText(29), "AZ123.4 EL45.1\rAZ360.0 EL0.0\r");
  EXPECT_FALSE(AzElEasyComRotor(-1, false, 1, 1));
}

TEST(RotorText, SARtekAndScaledAzimuthTables) {
  // The byte runs from 1 to 253 here, so azimuth 0 is sent as 1 and not as a zero byte;
  // neighbouring degrees may share a value.
  for (auto [az, byte] : {std::pair{0, 1}, {2, 1}, {180, 127}, {358, 253}, {359, 253}})
    EXPECT_EQ(sartekPositionByte(az), byte) << az;
  // Two thirds of the azimuth plus 180, wrapped once it exceeds 360: 270 gives 360 and stays, 271
  // gives 361 after rounding and becomes 1, and 360 gives 420 and becomes 60. A negative azimuth
  // counts as 0.
  for (auto [az, scaled] : {std::pair{0, 180}, {270, 360}, {271, 1}, {360, 60}, {-5, 180}})
    EXPECT_EQ(scaledGS232Azimuth(az), scaled) << az;
}

// The parser accepts labelled and signed forms with any of the spacings below. A missing elevation
// reads as 0, and the sign is not carried over: -0005 gives 5.
TEST(RotorReadBack, GS232RepliesInEveryForm) {
  struct Case {
    const char* reply;
    bool ok;
    int az, el;
  };
  for (const Case& c : {Case{"AZ=180 EL=045", true, 180, 45}, Case{"AZ=180", true, 180, 0},
                        Case{"+0123+0045", true, 123, 45}, Case{"AZ=010EL=020", true, 10, 20},
                        Case{"AZ=010  EL=020", true, 10, 20}, Case{"-0005+0010", true, 5, 10},
                        Case{"?>", false, 0, 0}, Case{"", false, 0, 0}}) {
    // Starting at -1 keeps an output that was never written from passing as a real 0.
    int az = -1, el = -1;
    EXPECT_EQ(parseGS232AzEl(c.reply, &az, &el, false), c.ok) << c.reply;
    if (c.ok) {
      EXPECT_EQ(az, c.az) << c.reply;
      EXPECT_EQ(el, c.el) << c.reply;
    }
  }
  {
    // A reply that is no position is logged as written, never as a line of its own.
    test::LogCapture log;
    int az = -1, el = -1;
    EXPECT_FALSE(parseGS232AzEl("?>\nzelmora: forged\x1b[2J", &az, &el, true));
    EXPECT_EQ(log.count("parseGS232AzEl:error:[?>\\nzelmora: forged\\x1b[2J]"), 1);
    // Controller text reaches the log, so a line break or escape in it must appear as visible
    // characters.
    for (const std::string& line : log.lines()) EXPECT_EQ(line.find_first_of("\n\x1b"), std::string::npos) << line;
  }

  RotorPort port;
  port.dev.onRequest("C2\r", "AZ=180 EL=045\r");
  RotorDriverContext ctx;
  double az = -1, el = -1;
  // The whole path: the driver writes C2, the terminal answers it, the channel's reader collects
  // the reply and the parser fills both outputs.
  EXPECT_TRUE(GetAzEl(ctx, 0, port.fd, -1, &az, &el, false));
  EXPECT_DOUBLE_EQ(az, 180);
  EXPECT_DOUBLE_EQ(el, 45);
  EXPECT_EQ(port.dev.writtenText(), "C2\r");

  // A controller that stays silent or answers noise gives no position and leaves the outputs alone.
  for (auto fault : {PtyDevice::Fault::Silence, PtyDevice::Fault::Garbage}) {
    port.dev.setFault(fault);
    // Both outputs are set back, since the good read above left 180 and 45 in them.
    az = el = -1;
    EXPECT_FALSE(GetAzEl(ctx, 0, port.fd, -1, &az, &el, false));
    EXPECT_EQ(az, -1);
  }
}

TEST(RotorReadBack, RadantAlfaSpidProsistelAndGreenHeron) {
  RotorDriverContext ctx;
  double az = 0, el = 0;
  {
    RotorPort port;
    // Three rules for one request, each good for one answer, so the reads below see them in this
    // order.
    port.dev.onRequest("Y\r", "OK123.5 45.0\r", {}, 1);
    port.dev.onRequest("Y\r", "OK200.25\r", {}, 1);
    port.dev.onRequest("Y\r", "ERR\r", {}, 1);
    EXPECT_TRUE(GetAzEl(ctx, 18, port.fd, -1, &az, &el, false));
    EXPECT_DOUBLE_EQ(az, 123.5);
    EXPECT_DOUBLE_EQ(el, 45.0);
    EXPECT_TRUE(GetAzEl(ctx, 18, port.fd, -1, &az, &el, false));
    EXPECT_DOUBLE_EQ(az, 200.25);
    // The second reply has no elevation, so 0 must replace the 45 left by the first read.
    EXPECT_DOUBLE_EQ(el, 0);
    EXPECT_FALSE(GetAzEl(ctx, 18, port.fd, -1, &az, &el, false));
  }
  {
    RotorPort port;
    // Position 123.4 / 45.6 (+360 each) in raw digit values, resolutions 2 and 2.
    const Bytes reply{'W', 4, 8, 3, 4, 2, 4, 0, 5, 6, 2};
    port.dev.onRequest(alfaSpidStatusFrame(), reply);
    // Start asks for the status and stores the two resolutions from the reply, which later moves
    // need for scaling.
    EXPECT_TRUE(startRotorDriver(ctx, 11, port.fd, 0, false));
    EXPECT_EQ(ctx.alfaSpidAzMultiplier.load(), 2);
    EXPECT_EQ(ctx.alfaSpidElMultiplier.load(), 2);
    EXPECT_TRUE(GetAzEl(ctx, 11, port.fd, -1, &az, &el, false));
    // Subtracting 360 from 483.4 is not exact in binary, hence the tolerance.
    EXPECT_NEAR(az, 123.4, 1e-9);
    EXPECT_NEAR(el, 45.6, 1e-9);
    port.dev.setFault(PtyDevice::Fault::Silence);
    EXPECT_FALSE(GetAzEl(ctx, 11, port.fd, -1, &az, &el, false));
  }
  {
    RotorPort port;
    // The number is in tenths of a degree: 1234 is 123.4.
    port.dev.onRequest("\x02" "A?\r", "\x02" "A,?,1234,R\r");
    port.dev.onRequest("\x02" "B?\r", "\x02" "B,?,0456,R\r");
    EXPECT_TRUE(GetAzEl(ctx, 17, port.fd, -1, &az, &el, false));
    EXPECT_DOUBLE_EQ(az, 123.4);
    EXPECT_DOUBLE_EQ(el, 45.6);
    port.dev.clearRules();
    // As long as a proper reply, 12 bytes, so its length does not give it away.
    port.dev.onRequest("\x02" "A?\r", "junk!junk!!\r");
    EXPECT_FALSE(GetAzEl(ctx, 17, port.fd, -1, &az, &el, false));
  }
  {
    RotorPort azPort(SerialChannel::Rotor1);
    RotorPort elPort(SerialChannel::Rotor2);
    azPort.dev.onRequest("BI1;", "123.4;");
    elPort.dev.onRequest("BI1;", "045.6;");
    EXPECT_TRUE(GetAzEl(ctx, 16, azPort.fd, elPort.fd, &az, &el, false));
    EXPECT_DOUBLE_EQ(az, 123.4);
    EXPECT_DOUBLE_EQ(el, 45.6);
    // The azimuth controller still answers, but half a position counts as none.
    elPort.dev.setFault(PtyDevice::Fault::Silence);
    EXPECT_FALSE(GetAzEl(ctx, 16, azPort.fd, elPort.fd, &az, &el, false));
    EXPECT_FALSE(GetAzEl(ctx, 16, azPort.fd, -1, &az, &el, false));
  }
  // Drivers without read-back.
  RotorPort port;
  EXPECT_FALSE(GetAzEl(ctx, 3, port.fd, -1, &az, &el, false));
}

// Takes each driver through start, stop and release in the order a session uses them. An empty
// text means that the step writes nothing and still succeeds, as with the stop of drivers 3 and 4.
TEST(RotorSequences, StartStopAndRelease) {
  struct Case {
    int driver;
    int radioDriver;
    std::string start, stop, release;
    bool stopResult;
  };
  // The driver 11 texts are split after \x01 because the zeros that follow are hex digits and
  // would join the escape. Start sends the status request 1F and stop sends 0F. For drivers 3 and
  // 4 the start text depends on the radio driver and has an empty name when there is none to give.
  const Case cases[] = {
      {0, 0, "\r\r\rX4\r", "S\r", "", true},
      {3, 14, "RT:IC-9100\r", "", "", true},
      {4, 6, "RT:\r", "", "", true},
      {9, 0, "G\r", "S\r", "S\r", true},
      {10, 0, "", ";", "", true},
      {11, 0, std::string("W0000\x01" "0000\x01\x1F ", 13), std::string("W0000\x01" "0000\x01\x0F ", 13), "", true},
      {14, 0, "H\r", "Q\r", "", true},
      {17, 0, "\x02" "AS\r\x02" "BS\r", "\x02" "AG999\r\x02" "BG999\r", "\x02" "AM\r\x02" "BM\r", true},
      {18, 0, "", "S\r", "S\r", true},
  };
  for (const Case& c : cases) {
    RotorPort port;
    RotorDriverContext ctx;
    // No replies are scripted, so start must succeed even when driver 11 gets no status back.
    EXPECT_TRUE(startRotorDriver(ctx, c.driver, port.fd, c.radioDriver, false));
    EXPECT_EQ(port.receivedText(c.start.size()), c.start) << "start " << c.driver;
    // Emptied between the steps so that each comparison sees the bytes of one step alone.
    port.dev.clearWritten();
    EXPECT_EQ(StopAzEl(ctx, c.driver, port.fd, -1, false), c.stopResult) << c.driver;
    EXPECT_EQ(port.receivedText(c.stop.size()), c.stop) << "stop " << c.driver;
    port.dev.clearWritten();
    stopRotorDriver(ctx, c.driver, port.fd, rotorDriverTitle(c.driver), false);
    EXPECT_EQ(port.receivedText(c.release.size()), c.release) << "release " << c.driver;
  }
  RotorDriverContext ctx;
  EXPECT_FALSE(startRotorDriver(ctx, 0, -1, 0, false));
  // The marker stands in for a descriptor: start accepts it without a serial port, while stop has
  // nothing to send and returns false.
  EXPECT_TRUE(startRotorDriver(ctx, 19, kUdpRotorMarker, 0, false));
  EXPECT_FALSE(StopAzEl(ctx, 19, kUdpRotorMarker, -1, false));
  EXPECT_FALSE(StopAzEl(ctx, 0, -1, -1, false));
}

TEST(RotorText, NumberTextsIgnoreACommaLocale) {
  // Copied into a string because the next setlocale call may overwrite the text behind the
  // returned pointer.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
  RotorPort port;
  RotorDriverContext ctx;
  // printf and strtod follow LC_NUMERIC, so a careless conversion would write 123,46 here and stop
  // reading at the point in 123.5.
  const bool moved = moveRotorDriver(ctx, 18, port.fd, -1, 123.456, 45.5, 1, false);
  double az = 0, el = 0;
  const bool parsed = parseRadantAzEl("OK123.5 45.25\r", &az, &el);
  // Put back before the checks, so that a failing one cannot leave the comma locale to later
  // tests.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_TRUE(moved);
  EXPECT_EQ(port.receivedText(14), "Q123.46 45.50\r");
  EXPECT_TRUE(parsed);
  EXPECT_DOUBLE_EQ(az, 123.5);
  EXPECT_DOUBLE_EQ(el, 45.25);
}

// The expected sets are written out here a second time, so a change to a row of the table must be
// repeated in this test.
TEST(RotorCapsTable, CoversEveryDriverAndAnswersForTheWholeProgram) {
  // The drivers that read back, never flip and wait 3 s after opening, as the protocol table has them.
  const std::set<int> readBack{0, 1, 2, 11, 16, 17, 18, 20};
  const std::set<int> noFlip{8, 10};
  for (int d = 0; d < kRotorDriverCount; ++d) {
    const RotorCaps* c = rotorCaps(d);
    ASSERT_NE(c, nullptr);
    // Lookup is by number, so each row has to sit at the index of its own driver.
    EXPECT_EQ(c->driver, d);
    EXPECT_FALSE(rotorDriverTitle(d).isEmpty());
    EXPECT_EQ(rotorCanReadBack(d), readBack.count(d) == 1) << d;
    EXPECT_EQ(rotorCanFlip(d), noFlip.count(d) == 0) << d;
    EXPECT_DOUBLE_EQ(pauseAfterRotorPortOpen(d), d <= 2 ? 3.0 : 0.1) << d;
  }
  // Numbers just outside 0 to 20 must give a plain no, and a null row, instead of reading beyond
  // the table.
  EXPECT_FALSE(rotorCanReadBack(-1));
  EXPECT_FALSE(rotorCanReadBack(21));
  EXPECT_EQ(rotorCaps(-1), nullptr);
  EXPECT_EQ(rotorCaps(21), nullptr);
  // These are the same two drivers that never flip: a flip needs an elevation axis to swing over.
  EXPECT_TRUE(rotorCaps(8)->azimuthOnly);
  EXPECT_TRUE(rotorCaps(10)->azimuthOnly);
  // The one driver in these tests that needs the second descriptor passed to moveRotorDriver and
  // GetAzEl.
  EXPECT_EQ(rotorCaps(16)->serialPorts, 2);
}

}  // namespace
}  // namespace zm
