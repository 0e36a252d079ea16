// The text CAT drivers and the receivers: commands per mode kind, reads and failures.

#include "station/radio/RadioDriver.h"
#include "station/radio/TextCat.h"

#include "../support/LogCapture.h"
#include "test_radio_support.h"

#include <gtest/gtest.h>

#include <map>

namespace zm {
namespace {

using test::ScriptedLink;
using test::textBytes;
using Strings = std::vector<std::string>;

// Checks the text protocols of the Yaesu, Kenwood and receiver drivers by comparing the commands
// they write and the values they read from fixed replies. Each test installs a table of replies on
// a ScriptedLink, calls setRadioVFO or a read function, and looks at the recorded writes; a
// command without an entry gets silence, which is how failures are provoked. The driver state is
// shared by the calls within a test, so a retune with changed false sends less than the first call
// did.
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

// Answers fixed texts to fixed commands.
std::function<Bytes(const Bytes&)> answers(std::map<std::string, std::string> table) {
  // The table is captured by value, so the answers outlive the argument. A write has to match a
  // key completely, terminator included.
  return [table](const Bytes& w) {
    const auto it = table.find(std::string(w.begin(), w.end()));
    return it == table.end() ? Bytes{} : textBytes(it->second);
  };
}

TEST(TextCat, CommandTexts) {
  // The last argument is the number of digits, filled with leading zeros: 9 for the first radio,
  // 11 for the second.
  EXPECT_EQ(catFrequencyCommand("FA", 435'123'460, 9), "FA435123460;");
  EXPECT_EQ(catFrequencyCommand("FB", 145'900'000, 11), "FB00145900000;");
  // The mode kind decides the tail: kind 17 adds 010000 after the frequency, while kind 7 sends
  // the frequency alone and leaves the mode as it is.
  EXPECT_EQ(pcrTuneCommand(145'800'000, 17), "K00145800000010000\r\n");
  EXPECT_EQ(pcrTuneCommand(145'800'000, 7), "K00145800000\r\n");
  // The frequency is written in MHz with six decimals, and the kind picks the letter behind it: N
  // for 2, A for 16, none for 22.
  EXPECT_EQ(aorTuneCommand(145'800'000, 2), "5.S T 145.800000N\r");
  EXPECT_EQ(aorTuneCommand(1'296'012'345, 16), "5.S T 1296.012345A\r");
  EXPECT_EQ(aorTuneCommand(145'800'000, 22), "5.S T 145.800000\r");
}

TEST(TextCat, FT991FmChannelWithTone) {
  RadioDriverState state;
  ScriptedLink link;
  link.responder = answers({{"TX;", "TX0;"}});
  // This radio numbers its tones from 0, so index 9 goes out as CN00008. The downlink is sent once
  // more after the tone commands.
  ASSERT_TRUE(setRadioVFO(link, state, tuning(5, 145.85, 435.12346, 2, true, 9, 0)));
  EXPECT_EQ(link.textWrites(), (Strings{"TX;", "FT3;", "MD04;", "AB;", "MD04;", "FB145850000;", "FA435123460;",
                                        "CT02;", "CN00008;", "FA435123460;"}));
  // Both tones: tone squelch with the encoder's tone.
  link.clear();
  ASSERT_TRUE(setRadioVFO(link, state, tuning(5, 145.85, 435.12346, 2, true, 9, 12)));
  // The tone commands follow seven others, so positions 7 and 8 are compared: the mode changes to
  // CT01, but the number still comes from tone 9, not from 12.
  const Strings w = link.textWrites();
  EXPECT_EQ(Strings(w.begin() + 7, w.begin() + 9), (Strings{"CT01;", "CN00008;"}));
}

TEST(TextCat, FT991FailsWithoutAnAnswerAndThrottlesTheUplink) {
  double now = 50;
  // The state reads its time from this variable, so the test can move the clock without waiting.
  RadioDriverState state([&now] { return now; });
  ScriptedLink link;
  // With no responder the transmit question stays unanswered, and the driver stops there rather
  // than tune a radio whose state it does not know.
  EXPECT_FALSE(setRadioVFO(link, state, tuning(5, 145.9, 435.8, 4, true)));
  EXPECT_EQ(link.textWrites(), (Strings{"TX;"}));

  link.responder = answers({{"TX;", "TX0;"}});
  link.clear();
  RadioTuning t = tuning(5, 145.9, 435.8, 4, true);
  // The shortest time in seconds between two uplink commands.
  t.uplinkFilter = 3;
  ASSERT_TRUE(setRadioVFO(link, state, t));
  EXPECT_EQ(link.textWrites(), (Strings{"TX;", "FT3;", "MD01;", "AB;", "MD02;", "FB145900000;", "FA435800000;"}));

  t.changed = false;
  // The clock stands 1, 2, 3 and 4 seconds after the first uplink. Exactly 3 is still held back,
  // so the command returns in the fourth round.
  for (int i = 1; i <= 4; ++i) {
    now += 1;
    // Both frequencies move by 1 Hz in each round, so a missing uplink command is due to the clock
    // and not to an unchanged value.
    t.down += 0.000001;
    t.up -= 0.000001;
    link.clear();
    ASSERT_TRUE(setRadioVFO(link, state, t));
    const bool uplink = link.allText().find("FB") != std::string::npos;
    EXPECT_EQ(uplink, i == 4) << i;  // more than 3 s after the last one
  }
  // A beacon retune: split off, CW, the downlink only.
  link.clear();
  ASSERT_TRUE(setRadioVFO(link, state, tuning(5, 0, 435.79, -1, true)));
  EXPECT_EQ(link.textWrites(), (Strings{"TX;", "FT2;", "MD03;", "FA435790000;"}));
}

TEST(TextCat, FT991Reads) {
  ScriptedLink link;
  VFORecord vfo;
  link.responder = answers({{"BY;", "BY10;"}, {"SM0;", "SM0128;"}});
  EXPECT_FALSE(SquelchedFT991(link, vfo));
  EXPECT_EQ(int(vfo.signalStrength), 128);
  // A closed squelch sets the strength to 0 here, whereas the Icom read leaves the old value
  // standing.
  link.responder = answers({{"BY;", "BY00;"}});
  EXPECT_TRUE(SquelchedFT991(link, vfo));
  EXPECT_EQ(int(vfo.signalStrength), 0);
  test::LogCapture log;
  link.responder = answers({{"BY;", "BY10;"}});
  EXPECT_FALSE(SquelchedFT991(link, vfo));  // busy, meter missing: open with 0
  EXPECT_TRUE(log.contains("SquelchedFT991 2:Error:[]"));

  long long hz = 0;
  link.responder = answers({{"IF;", "IF001435123456+000000400000;"}});
  EXPECT_TRUE(DownLinkChangedFT991(link, hz));
  EXPECT_EQ(hz, 435'123'456);
  // A complete reply whose nine frequency digits are all zero is refused as well, and logged.
  link.responder = answers({{"IF;", "IF001000000000+000000400000;"}});
  EXPECT_FALSE(DownLinkChangedFT991(link, hz));
  EXPECT_TRUE(log.contains("DownLinkChangedFT991 1:Error:[IF001000000000+000000400000;]"));
  // A reply cut off in the middle of the digits must not be read as a smaller frequency.
  link.responder = answers({{"IF;", "IF00143512"}});
  EXPECT_FALSE(DownLinkChangedFT991(link, hz));
}

TEST(TextCat, TS2000SatelliteFmSetsSatelliteMode) {
  RadioDriverState state;
  ScriptedLink link;
  link.responder = answers({{"FR;", "FR1;"}});
  // The radio answers FR1, so FR0 follows before satellite mode is set up; in the same-band test
  // below it answers FR0 and that step is left out. Both frequencies go out before the tone
  // commands and again after them.
  ASSERT_TRUE(setRadioVFO(link, state, tuning(20, 145.9, 435.8, 2, true, 8, 0)));
  EXPECT_EQ(link.textWrites(),
            (Strings{"SA0100000;", "FR;", "FR0;", "SA1011000;", "MD4;", "SA1010000;", "MD4;",
                     "FA00059111111;",                                // CheckSatMode before the real frequencies
                     "FB00145900000;", "FA00435800000;", "TO1;", "TN08;", "CT0;",
                     "FB00145900000;", "FA00435800000;"}));
  // The link records pauses instead of waiting, so the timing can be checked without slowing the
  // test.
  EXPECT_EQ(link.pauses, (std::vector<double>{0.013, 0.013}));

  // A short answer to FR; fails a retune from scratch.
  link.responder = nullptr;
  link.clear();
  EXPECT_FALSE(setRadioVFO(link, state, tuning(20, 145.9, 435.8, 2, true)));
}

TEST(TextCat, TS2000SameBandFm) {
  RadioDriverState state;
  ScriptedLink link;
  link.responder = answers({{"FR;", "FR0;"}});
  // On one band satellite mode stays off and the pair is split over two VFOs: the mode is set on
  // both, FT1 selects the other VFO for transmitting, and FB carries the uplink.
  ASSERT_TRUE(setRadioVFO(link, state, tuning(20, 145.2, 145.8, 13, true)));
  EXPECT_EQ(link.textWrites(),
            (Strings{"SA0100000;", "FR;", "SB0;", "RX0;", "TX0;", "DC00;", "FR1;", "MD4;", "FR0;", "MD4;", "FW0001;",
                     "FR0;", "FT1;", "FB00145200000;", "FA00145800000;", "TO0;", "CT0;", "FB00145200000;",
                     "FA00145800000;"}));
  // The beacon tunes the downlink only.
  link.clear();
  ASSERT_TRUE(setRadioVFO(link, state, tuning(20, 0, 145.81, -1, false)));
  EXPECT_EQ(link.textWrites(), (Strings{"FA00145810000;"}));
}

TEST(TextCat, TS790RepeaterAcrossBandsLogsAndStillSends) {
  test::LogCapture log;
  RadioDriverState state;
  ScriptedLink link;
  // The band mismatch is just logged; the result is true and both sides are still programmed.
  ASSERT_TRUE(setRadioVFO(link, state, tuning(19, 145.2, 435.8, 1, true, 8, 0)));
  EXPECT_TRUE(log.contains("SetTS790VFO:Simplex Band error:up: 145.2 down: 435.8"));
  EXPECT_EQ(link.textWrites(), (Strings{"DC0;", "SP1;", "FN1;", "FB00145200000;", "MD4;", "TN08;", "TO1;", "FN0;",
                                        "FA00435800000;", "MD4;"}));
  link.clear();
  // Both frequencies are sent with FA, and the DC command before each decides which side receives
  // it, so the order must not change.
  ASSERT_TRUE(setRadioVFO(link, state, tuning(19, 435.3, 145.95, 9, true)));
  EXPECT_EQ(link.textWrites(), (Strings{"DC0;", "SP0;", "DC0;", "FA00435300000;", "FN0;", "MD3;", "DC1;", "FN0;",
                                        "DC1;", "FA00145950000;", "MD3;"}));
  link.clear();
  // Without a change of channel the split and mode commands drop out, but the DC selections have
  // to stay for the same reason.
  ASSERT_TRUE(setRadioVFO(link, state, tuning(19, 435.3, 145.96, 9, false)));
  EXPECT_EQ(link.textWrites(), (Strings{"DC0;", "FA00435300000;", "DC1;", "FA00145960000;"}));
}

TEST(TextCat, TS50ConfiguresEachSideItUses) {
  RadioDriverState state;
  ScriptedLink link;
  ASSERT_TRUE(setRadioVFO(link, state, tuning(18, 28.1, 29.4, 5, true)));
  EXPECT_EQ(link.textWrites(),
            (Strings{"FN1;", "MD2;", "FN0;", "MD2;", "FB00028100000;", "FA00029400000;"}));
  link.clear();
  // An uplink of 0 means there is none, so the FN1 side is skipped and gets neither mode nor
  // frequency.
  ASSERT_TRUE(setRadioVFO(link, state, tuning(18, 0, 29.41, -1, true)));
  EXPECT_EQ(link.textWrites(), (Strings{"FN0;", "MD3;", "FA00029410000;"}));
}

TEST(TextCat, KenwoodReads) {
  ScriptedLink link;
  VFORecord vfo;
  // The meter reply has four digits after SM0 here, against three in the FT-991 test.
  link.responder = answers({{"BY;", "BY10;"}, {"SM0;", "SM00023;"}});
  EXPECT_FALSE(SquelchedTS2000(link, vfo));
  EXPECT_EQ(int(vfo.signalStrength), 23);
  test::LogCapture log;
  link.responder = nullptr;
  EXPECT_TRUE(SquelchedTS2000(link, vfo));
  EXPECT_TRUE(log.contains("SquelchedTS2000 2:Error:[]"));
  // A reply of the wrong length is logged apart from silence, as case 1 instead of case 2, but
  // both count as squelched.
  link.responder = answers({{"BY;", "BY1;"}});
  EXPECT_TRUE(SquelchedTS2000(link, vfo));
  EXPECT_TRUE(log.contains("SquelchedTS2000 1:Error:[BY1;]"));

  // The TS-790 accepts the short BY1; that the TS-2000 has just refused, and its meter is asked
  // with SM; instead of SM0;.
  link.responder = answers({{"BY;", "BY1;"}, {"SM;", "SM0012;"}});
  EXPECT_FALSE(SquelchedTS790(link, vfo));
  EXPECT_EQ(int(vfo.signalStrength), 12);
  link.responder = answers({{"BY;", "BY0;"}});
  EXPECT_TRUE(SquelchedTS790(link, vfo));

  long long hz = 0;
  // The two answers differ so that the result shows which VFO was read: the TS-2000 takes FB, the
  // TS-50 takes FA.
  link.responder = answers({{"FB;", "FB00435801234;"}, {"FA;", "FA00029400010;"}});
  EXPECT_TRUE(DownLinkChangedTS2000(link, hz));
  EXPECT_EQ(hz, 435'801'234);
  EXPECT_TRUE(DownLinkChangedTS790(link, hz));
  EXPECT_TRUE(DownLinkChangedTS50(link, hz));
  EXPECT_EQ(hz, 29'400'010);
  link.responder = answers({{"FB;", "FB00435?01234;"}});  // noise is no frequency
  EXPECT_FALSE(DownLinkChangedTS2000(link, hz));
  link.isValid = false;
  EXPECT_FALSE(DownLinkChangedTS2000(link, hz));
  EXPECT_TRUE(log.contains("DownLinkChangedTS2000:bad fd"));
}

TEST(TextCat, Receivers) {
  RadioDriverState state;
  ScriptedLink link;
  // No responder is set, so this receiver counts as tuned once the command is written.
  ASSERT_TRUE(setRadioVFO(link, state, tuning(17, 0, 145.8, 17, true)));
  EXPECT_EQ(link.allText(), "K00145800000010000\r\n");

  // The AOR receiver succeeds only when it answers three bytes.
  link.clear();
  EXPECT_FALSE(setRadioVFO(link, state, tuning(21, 0, 145.8, 2, true)));
  EXPECT_EQ(link.allText(), "5.S T 145.800000N\r");
  link.responder = [](const Bytes&) { return textBytes("OK\r"); };
  EXPECT_TRUE(setRadioVFO(link, state, tuning(21, 0, 145.8, 2, true)));

  // One record serves all rows, so a strength of 0 also shows that the value from the row before
  // was cleared.
  VFORecord vfo;
  for (auto [reply, squelched, strength] :
       {std::tuple{"C\r", false, 3}, {"P\r", false, 16}, {"%\r", true, 0}, {"z\r", false, 0}, {"", true, 0}}) {
    link.responder = answers({{"Y\r", reply}});
    EXPECT_EQ(SquelchedAOR(link, vfo), squelched) << reply;
    EXPECT_EQ(int(vfo.signalStrength), strength) << reply;
  }

  // The last digit of the I0 reply decides: 1 is open here, 4 is squelched below. The strength
  // comes from the I1 reply.
  link.responder = answers({{"I0?\r\n", "I0071"}, {"I1?\r\n", "I1042"}});
  EXPECT_FALSE(SquelchedPCR1000(link, vfo));
  EXPECT_EQ(int(vfo.signalStrength), 42);
  link.responder = answers({{"I0?\r\n", "I0074"}});
  EXPECT_TRUE(SquelchedPCR1000(link, vfo));
}

TEST(TextCat, TS2000StartSwitchesOffActiveFunctions) {
  RadioDriverState state;
  ScriptedLink link;
  // Each function is asked about first and switched off when the reply says 1, so CM1 brings CM0
  // while AM0 brings nothing.
  link.responder = answers({{"CM;", "CM1;"}, {"AM;", "AM0;"}});
  startRadioDriverCommands(20, link, state, 0);
  EXPECT_EQ(link.textWrites(), (Strings{"\r", "CM;", "CM0;", "AM;"}));  // no answer to the CR: no "TC 1;"

  link.clear();
  // Now the carriage return is answered, if just with an error, and that is enough for TC 1; to be
  // sent. The two functions swap roles, so each is seen both on and off.
  link.responder = answers({{"\r", "?;"}, {"CM;", "CM0;"}, {"AM;", "AM1;"}});
  startRadioDriverCommands(20, link, state, 0);
  EXPECT_EQ(link.textWrites(), (Strings{"\r", "TC 1;", "CM;", "AM;", "AM0;"}));
}

}  // namespace
}  // namespace zm
