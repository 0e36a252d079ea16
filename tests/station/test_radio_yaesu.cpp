// The five-byte binary CAT drivers: frames, tone codes, model bodies and reads.

#include "station/radio/RadioDriver.h"
#include "station/radio/YaesuCat.h"

#include "../support/LogCapture.h"
#include "test_radio_support.h"

#include <gtest/gtest.h>

namespace zm {
namespace {

using test::hexOf;
using test::ScriptedLink;

// Copies the fixed-size frame into Bytes so that hexOf prints it in the same spaced form as
// ScriptedLink::hexWrites(). Expected strings for a packed frame and for link traffic can then be
// compared by eye.
std::string frameHex(const YaesuFrame& f) { return hexOf(Bytes(f.begin(), f.end())); }

// Builds one tuning request. up and down are in MHz, while tone and ctone are table indexes and
// not hertz, with 0 meaning no tone. changed decides whether mode and tone frames go out before
// the frequencies; when it is false the driver sends just what moves with the dial.
RadioTuning tuning(int driver, double up, double down, int kind, bool changed, int tone = 0, int ctone = 0) {
  RadioTuning t;
  t.radioDriver = driver;
  t.up = up;
  t.down = down;
  t.modeInt = kind;
  t.changed = changed;
  t.tone = tone;
  t.ctone = ctone;
  return t;
}

// The first three frames hold the frequency in units of 10 Hz as eight decimal digits, two per
// byte, highest pair first, with the opcode last: 145,900,000 Hz becomes 14590000, so 14 59 00 00.
TEST(YaesuCat, FrequencyPacking) {
  EXPECT_EQ(frameHex(yaesuFrequencyFrame(0x01, 145'900'000)), "14 59 00 00 01");
  EXPECT_EQ(frameHex(yaesuFrequencyFrame(0x01, 435'123'460)), "43 51 23 46 01");
  EXPECT_EQ(frameHex(yaesuFrequencyFrame(0xF9, 605'000)), "00 06 05 00 F9");  // repeater shift 600 kHz + 5 kHz
  // Same digits, but with the lowest pair first: 43 51 23 46 turns into 46 23 51 43.
  EXPECT_EQ(frameHex(ft100FrequencyFrame(435'123'460)), "46 23 51 43 0A");
  // Here the count of 10 Hz units is sent as a plain big-endian binary number instead of decimal
  // digits: 43512346 is 0x0297F21A.
  EXPECT_EQ(frameHex(vr5000FrequencyFrame(435'123'460)), "02 97 F2 1A 01");

  const uint8_t bcd[4] = {0x43, 0x51, 0x23, 0x46};
  EXPECT_EQ(yaesuFrequencyFromBcd(bcd), 435'123'460);
  // The low half of 0x5A is no decimal digit, so the reader must return no value instead of
  // carrying the 10 into the next digit.
  const uint8_t bad[4] = {0x43, 0x5A, 0x23, 0x46};
  EXPECT_FALSE(yaesuFrequencyFromBcd(bad).has_value());
}

TEST(YaesuCat, ToneCodes) {
  EXPECT_EQ(ft736ToneCode(2), 0x3D);
  EXPECT_EQ(ft736ToneCode(38), 0x1E);
  EXPECT_EQ(ft736ToneCode(1), 0x3E);
  EXPECT_EQ(ft736ToneCode(39), 0x3E);
  EXPECT_EQ(ft847ToneCode(8), 0x0E);  // 88.5 Hz in the Kenwood table
  EXPECT_EQ(ft847ToneCode(0), 0x3F);
  EXPECT_EQ(hexOf({ctcssBcd(9)[0], ctcssBcd(9)[1]}), "08 85");
  EXPECT_EQ(hexOf({ctcssBcd(1)[0], ctcssBcd(1)[1]}), "06 70");
  EXPECT_EQ(hexOf({ctcssBcd(51)[0], ctcssBcd(51)[1]}), "06 70");
  EXPECT_EQ(hexOf({ctcssBcd(50)[0], ctcssBcd(50)[1]}), "25 41");
}

// In satellite mode the high half of the opcode picks the side: 2x addresses the uplink and 1x the
// downlink. Mode and tone frames go uplink first, the frequencies downlink first, and ft847SatMode
// records that the radio was switched over.
TEST(YaesuCat, FT847SatelliteCW) {
  RadioDriverState state;
  ScriptedLink link;
  ASSERT_TRUE(setRadioVFO(link, state, tuning(1, 145.9, 435.8, 8, true)));
  EXPECT_EQ(link.hexWrites(), (std::vector<std::string>{
                                  "00 00 00 00 4E", "02 00 00 00 27", "02 00 00 00 17",  // sat on, CW both
                                  "8A 00 00 00 2A", "8A 00 00 00 1A",                    // tones off
                                  "43 58 00 00 11", "14 59 00 00 21"}));
  EXPECT_EQ(state.ft847SatMode, 1);

  // Moving on: only the two frequencies.
  link.clear();
  // Both values sit one 10 Hz step from a round number. Many decimal fractions have no exact
  // double, so a conversion that cuts off instead of rounding could land one step low.
  ASSERT_TRUE(setRadioVFO(link, state, tuning(1, 145.90001, 435.79999, 8, false)));
  EXPECT_EQ(link.hexWrites(), (std::vector<std::string>{"43 57 99 99 11", "14 59 00 01 21"}));
  EXPECT_GE(link.drains, 2);
}

// Opcodes ending in B load a tone code and those ending in A switch the tone mode: 8A off, 4A for
// tone alone, 2A once ctone is set. With sat 1 each side gets its own pair, 2x for tone and 1x for
// ctone. With sat 0 both codes pass through 0B in turn, 0E and then 1F for indexes 8 and 2, and a
// single 2A follows.
TEST(YaesuCat, FT847Tones) {
  struct Case {
    int tone, ctone, sat;
    std::vector<std::string> frames;
  } cases[] = {
      {0, 0, 0, {"8A 00 00 00 0A"}},
      {0, 8, 1, {"0E 00 00 00 1B", "2A 00 00 00 1A"}},
      {0, 8, 0, {"0E 00 00 00 0B", "2A 00 00 00 0A"}},
      {8, 0, 1, {"0E 00 00 00 2B", "4A 00 00 00 2A"}},
      {8, 2, 1, {"0E 00 00 00 2B", "1F 00 00 00 1B", "4A 00 00 00 2A", "2A 00 00 00 1A"}},
      {8, 2, 0, {"0E 00 00 00 0B", "1F 00 00 00 0B", "2A 00 00 00 0A"}},
      {8, 0, 0, {"0E 00 00 00 0B", "4A 00 00 00 0A"}},
  };
  // A new link per case keeps the frames of one combination out of the next comparison.
  for (const Case& c : cases) {
    ScriptedLink link;
    CTCSS847(link, c.tone, c.ctone, c.sat);
    EXPECT_EQ(link.hexWrites(), c.frames) << c.tone << " " << c.ctone << " " << c.sat;
  }
}

// The shift frame carries the same unsigned 00 06 05 00 both ways, so the direction lies wholly in
// the opcode sent before it, 09 or 49.
TEST(YaesuCat, FT736RepeaterShiftFollowsTheDirection) {
  RadioDriverState state;
  ScriptedLink link;
  // Downlink above the uplink: minus shift (opcode 09); tone index 8 encodes only.
  ASSERT_TRUE(setRadioVFO(link, state, tuning(0, 145.2, 145.8, 1, true, 8, 0)));
  EXPECT_EQ(link.hexWrites(), (std::vector<std::string>{
                                  "00 00 00 00 8E", "08 00 00 00 07", "3A 00 00 00 FA", "00 00 00 00 4A",
                                  "00 00 00 00 09", "00 06 05 00 F9", "14 58 00 00 01"}));
  link.clear();
  // With changed false the mode and tone frames drop out, but the shift direction and size are
  // sent again, because the downlink is now below the uplink. Leaving them out would keep the
  // radio on the earlier direction.
  ASSERT_TRUE(setRadioVFO(link, state, tuning(0, 145.8, 145.2, 1, false)));
  EXPECT_EQ(link.hexWrites(), (std::vector<std::string>{"00 00 00 00 49", "00 06 05 00 F9", "14 52 00 00 01"}));
}

TEST(YaesuCat, FT736SatelliteAndSingleVfoKinds) {
  RadioDriverState state;
  ScriptedLink link;
  // After 0E the two dials have separate opcodes, 1E for the downlink and 2E for the uplink.
  ASSERT_TRUE(setRadioVFO(link, state, tuning(0, 435.3, 145.95, 4, true)));  // mode B SSB
  EXPECT_EQ(link.hexWrites(), (std::vector<std::string>{"00 00 00 00 27", "00 00 00 00 8A", "00 00 00 00 0E",
                                                        "14 59 50 00 1E", "43 53 00 00 2E"}));
  link.clear();
  // 8E must come first to leave the satellite mode entered above; after that there is one dial,
  // set through opcode 01. The 29.4 MHz downlink appears in no frame.
  ASSERT_TRUE(setRadioVFO(link, state, tuning(0, 145.9, 29.4, 5, true)));  // mode A: the uplink only
  EXPECT_EQ(link.hexWrites(), (std::vector<std::string>{"00 00 00 00 8E", "00 00 00 00 89", "01 00 00 00 07",
                                                        "00 00 00 00 8A", "14 59 00 00 01"}));
  link.clear();
  // A kind the radio cannot do counts as success with no traffic, so the caller does not take it
  // for a failed link.
  ASSERT_TRUE(setRadioVFO(link, state, tuning(0, 145.9, 435.8, 24, true)));  // digital voice: nothing
  EXPECT_TRUE(link.writes.empty());
}

// The FT-817 answers one byte to every command; its VFO selection is read from memory 0055.
struct FT817 {
  // Opcode 81 toggles between the VFOs and cannot name one, so the driver has to read the
  // selection before it switches. This flag is what that read reports.
  bool onVfoB = false;
  bool silent = false;
  // Silence is checked first and wins over every command. The memory read answers two bytes, of
  // which the first is 01 on VFO B; a toggle flips the flag and is acknowledged with one byte like
  // any other command.
  Bytes operator()(const Bytes& w) {
    if (silent) return {};
    if (w == test::hexBytes("00 55 00 00 BB")) return {uint8_t(onVfoB ? 0x01 : 0x00), 0x00};
    if (w == test::hexBytes("01 00 00 00 81")) onVfoB = !onVfoB;
    return {0x00};
  }
};

// VFO B carries the uplink and VFO A the downlink. Mode and tone are set on B first, then the mode
// on A, then the two frequencies in the same order, with a fresh read before each toggle. The tone
// frame 08 85 is ctcssBcd(9), and it goes to B because only the uplink needs it.
TEST(YaesuCat, FT817SatelliteSetsBothVfos) {
  RadioDriverState state;
  ScriptedLink link;
  FT817 radio;
  // Keep the radio's state across calls.
  link.responder = [&radio](const Bytes& w) { return radio(w); };
  ASSERT_TRUE(setRadioVFO(link, state, tuning(2, 145.9, 435.8, 9, true, 9, 0)));
  EXPECT_EQ(link.hexWrites(), (std::vector<std::string>{
                                  "89 00 00 00 09", "00 00 00 00 02",
                                  "00 55 00 00 BB", "01 00 00 00 81",  // to VFO B
                                  "02 00 00 00 07", "08 85 00 00 0B", "4A 00 00 00 0A",
                                  "00 55 00 00 BB", "01 00 00 00 81",  // back to VFO A
                                  "02 00 00 00 07",
                                  "00 55 00 00 BB", "01 00 00 00 81", "14 59 00 00 01",
                                  "00 55 00 00 BB", "01 00 00 00 81",
                                  "43 58 00 00 01"}));
  // Four toggles bring the selection back to A, so the downlink dial is the one left in use. The
  // flag can be checked here because the responder refers to this object and not to a copy.
  EXPECT_FALSE(radio.onVfoB);
}

TEST(YaesuCat, FT817RepeaterFailsWithoutAnAnswer) {
  RadioDriverState state;
  ScriptedLink link;
  FT817 radio{false, true};
  link.responder = [&radio](const Bytes& w) { return radio(w); };
  // The first frame gets no acknowledgement, so the driver gives up at once and sends nothing more
  // to a radio that may be off.
  EXPECT_FALSE(setRadioVFO(link, state, tuning(2, 145.2, 145.8, 1, true)));
  EXPECT_EQ(link.hexWrites(), (std::vector<std::string>{"00 00 00 00 82"}));

  radio.silent = false;
  link.clear();
  // The repeated call must begin again with 82: a failed attempt may not leave state behind that
  // lets the next one skip a step.
  EXPECT_TRUE(setRadioVFO(link, state, tuning(2, 145.2, 145.8, 1, true)));
  EXPECT_EQ(link.hexWrites(), (std::vector<std::string>{"00 00 00 00 82", "08 00 00 00 07", "8A 00 00 00 0A",
                                                        "14 58 00 00 01", "09 00 00 00 09", "00 06 05 00 F9"}));
}

TEST(YaesuCat, ReceiversTuneOnlyTheDownlink) {
  RadioDriverState state;
  ScriptedLink link;
  // The uplink of 0 must produce no frame at all.
  ASSERT_TRUE(setRadioVFO(link, state, tuning(3, 0, 435.12346, 4, true)));
  EXPECT_EQ(link.hexWrites(), (std::vector<std::string>{"01 00 00 00 0C", "46 23 51 43 0A"}));
  link.clear();
  ASSERT_TRUE(setRadioVFO(link, state, tuning(4, 0, 435.12346, 13, true)));
  EXPECT_EQ(link.hexWrites(), (std::vector<std::string>{"88 21 00 00 07", "02 97 F2 1A 01"}));
  link.clear();
  ASSERT_TRUE(setRadioVFO(link, state, tuning(4, 0, 435.2, 18, true)));  // nothing at all for 18
  EXPECT_TRUE(link.writes.empty());
}

TEST(YaesuCat, DownlinkReads) {
  ScriptedLink link;
  long long hz = 0;
  link.responder = [](const Bytes&) { return test::hexBytes("43 51 23 46 00"); };
  EXPECT_TRUE(DownLinkChanged847(link, 1, hz));
  EXPECT_EQ(hz, 435'123'460);
  EXPECT_EQ(link.hexWrites().back(), "00 00 00 00 13");  // satellite mode reads the main dial
  EXPECT_TRUE(DownLinkChanged817(link, hz));
  EXPECT_EQ(link.hexWrites().back(), "00 00 00 00 03");

  test::LogCapture log;
  // All zeros are valid decimal digits, but 0 Hz is no dial reading, so the reply is refused and
  // logged.
  link.responder = [](const Bytes&) { return test::hexBytes("00 00 00 00 00"); };
  EXPECT_FALSE(DownLinkChanged847(link, 0, hz));
  EXPECT_TRUE(log.contains("DownLinkChanged847 1:Error:[00 00 00 00 00 ]"));
  link.responder = [](const Bytes&) { return test::hexBytes("43 51"); };
  EXPECT_FALSE(DownLinkChanged847(link, 0, hz));
  EXPECT_TRUE(log.contains("DownLinkChanged847: 2 Error:[43 51 ]"));
  link.responder = [](const Bytes&) { return test::hexBytes("4F FF 23 46 00"); };  // noise is no frequency
  EXPECT_FALSE(DownLinkChanged817(link, hz));

  // FT-100D: a 16-byte status with the dial as a little-endian count of 1.25 Hz steps.
  Bytes status(16, 0);
  // 348,098,768 steps of 1.25 Hz make 435,123,460 Hz. The count starts at byte 1, lowest byte
  // first.
  const uint32_t v = 348'098'768u;
  for (int i = 0; i < 4; ++i) status[size_t(1 + i)] = uint8_t(v >> (8 * i));
  link.responder = [&status](const Bytes&) { return status; };
  EXPECT_TRUE(DownLinkChanged100(link, hz));
  EXPECT_EQ(hz, 435'123'460);
  // The responder refers to status, so this edit changes the next reply. Seven steps are 8.75 Hz,
  // which must be refused.
  status[1] = 7;
  status[2] = status[3] = status[4] = 0;
  EXPECT_FALSE(DownLinkChanged100(link, hz));
  // One byte short of a full status. Its count, 0x11111111, would be about 357.9 MHz, so the
  // length is what rules it out.
  link.responder = [](const Bytes&) { return Bytes(15, 0x11); };
  EXPECT_FALSE(DownLinkChanged100(link, hz));
}

TEST(YaesuCat, SquelchReads) {
  VFORecord vfo;
  ScriptedLink link;
  link.responder = [](const Bytes&) { return Bytes{0x95}; };  // S = 0x15
  EXPECT_FALSE(Squelched847(link, vfo));
  EXPECT_EQ(int(vfo.signalStrength), 32);  // 21 x 1.5 = 31.5, half away from zero
  // 0x80 differs from 0x95 only in the low five bits, the meter part, so a meter of 0 is what
  // reads as closed.
  link.responder = [](const Bytes&) { return Bytes{0x80}; };
  EXPECT_TRUE(Squelched847(link, vfo));
  // No answer counts as closed, so a lost link does not look like a signal.
  link.responder = nullptr;
  EXPECT_TRUE(Squelched847(link, vfo));

  link.responder = [](const Bytes&) { return Bytes{0x3B}; };
  EXPECT_FALSE(Squelched817(link, vfo));
  EXPECT_EQ(int(vfo.signalStrength), 0x0B);
  // An unusable link must also clear the strength of 11 left by the previous read.
  link.isValid = false;
  EXPECT_TRUE(Squelched817(link, vfo));
  EXPECT_EQ(int(vfo.signalStrength), 0);
  link.isValid = true;

  // FT-736: busy flag, then the meter as an ASCII digit.
  link.responder = [](const Bytes& w) {
    return w == test::hexBytes("00 00 00 00 E7") ? test::hexBytes("01 00 00 00 E7") : test::textBytes("7xxxx");
  };
  EXPECT_FALSE(Squelched736R(link, vfo));
  EXPECT_EQ(int(vfo.signalStrength), 7);
  link.responder = [](const Bytes&) { return test::hexBytes("00 00 00 00 E7"); };
  EXPECT_TRUE(Squelched736R(link, vfo));
  EXPECT_EQ(link.hexWrites().back(), "00 00 00 00 E7");  // no meter read while closed
}

TEST(YaesuCat, StartAndStopSequences) {
  RadioDriverState state;
  ScriptedLink link;
  // Start brings the radio to a known state before any tuning: satellite mode off, a plain mode,
  // tones off.
  startRadioDriverCommands(0, link, state, 0);
  EXPECT_EQ(link.hexWrites(), (std::vector<std::string>{"00 00 00 00 00", "00 00 00 00 8E", "00 00 00 00 89",
                                                        "08 00 00 00 07", "00 00 00 00 8A"}));
  link.clear();
  stopRadioDriverCommands(4, link, state, 0);
  EXPECT_EQ(link.hexWrites(), (std::vector<std::string>{"88 21 00 00 07", "00 00 00 00 80"}));
  link.clear();
  startRadioDriverCommands(2, link, state, 0);
  EXPECT_TRUE(link.writes.empty());
  // This driver sends nothing at start, yet its model state must still receive an uplink time.
  EXPECT_TRUE(state.model(2).lastUplinkTime.has_value());
}

}  // namespace
}  // namespace zm
