// The CI-V drivers against an emulated radio: frames, answers, the model bodies and the reads.

#include "station/radio/IcomCiv.h"
#include "station/radio/RadioDriver.h"

#include "../support/LogCapture.h"
#include "test_radio_support.h"

#include <gtest/gtest.h>

namespace zm {
namespace {

using test::civBodies;
using test::CivRadio;
using test::hexOf;
using test::ScriptedLink;

using Strings = std::vector<std::string>;

// Checks the CI-V encoders, the single commands and whole tuning calls by comparing the command
// bytes they write. A call writes a frame to ScriptedLink, whose responder hands it to the
// emulated radio, and the reply lands in the link's input, where the driver reads it. Tests steer
// the outcome by changing radio fields between calls and clear the link so that each comparison
// starts from an empty list. The driver state is kept across those calls, so what a later call
// sends depends on the earlier ones. This helper leaves the transmit check off, so a 1C 00 in a
// list comes from a test or driver that wants it.
RadioTuning tuning(int driver, double up, double down, int kind, bool changed, int tone = 0, int ctone = 0) {
  RadioTuning t;
  t.radioDriver = driver;
  t.civ = 0x94;
  t.up = up;
  t.down = down;
  t.modeInt = kind;
  t.changed = changed;
  t.tone = tone;
  t.ctone = ctone;
  t.checkTX = false;
  return t;
}

// The responder holds a pointer to this object, so a Bus has to stay where it was constructed; a
// copy would still answer from the first one's radio.
struct Bus {
  CivRadio radio;
  ScriptedLink link;
  RadioDriverState state;
  Bus() {
    link.responder = [this](const Bytes& w) { return radio(w); };
  }
  // Built afresh for each call from the radio's fields, so setting radio.echo or radio.address in
  // a test takes effect with the next command.
  Civ civ() { return Civ{link, radio.address, radio.echo}; }
};

TEST(IcomCiv, Encodings) {
  // Ten decimal digits packed two to a byte, lowest pair first: 0435123456 becomes 56 34 12 35 04.
  const auto f = civFrequencyBcd(435'123'456);
  EXPECT_EQ(hexOf(Bytes(f.begin(), f.end())), "56 34 12 35 04");
  EXPECT_EQ(civFrequencyFromBcd(f.data()), 435'123'456);
  // Above 1 GHz the tenth digit is in use: 1296000001 ends in 12 instead of a byte with a leading
  // zero.
  const auto g = civFrequencyBcd(1'296'000'001);
  EXPECT_EQ(hexOf(Bytes(g.begin(), g.end())), "01 00 00 96 12");
  // The offset is counted in 100 Hz steps and also goes lowest pair first: 600000 Hz is 006000
  // steps, hence 00 60 00.
  const auto o = civOffsetBcd(600'000);
  EXPECT_EQ(hexOf(Bytes(o.begin(), o.end())), "00 60 00");
  const auto o2 = civOffsetBcd(-5'000'000);  // |uplink - downlink| is what is sent; the sign never shows
  EXPECT_EQ(hexOf(Bytes(o2.begin(), o2.end())), "00 00 05");
  // Tone index 9 is 88.5 Hz, sent as 000885 tenths with the highest pair first, the reverse of the
  // frequency order.
  const auto t = civToneBcd(9);  // the radios read six digits (hamlib's encoder agrees)
  EXPECT_EQ(hexOf(Bytes(t.begin(), t.end())), "00 08 85");
  EXPECT_EQ(hexOf(civFrame(0xA2, {0x07, 0xD2, 0x01})), "FE FE A2 E0 07 D2 01 FD");

  // The low half of 3F is no decimal digit, so the decoder gives no value rather than a wrong
  // frequency.
  const uint8_t noise[5] = {0x56, 0x3F, 0x12, 0x35, 0x04};
  EXPECT_FALSE(civFrequencyFromBcd(noise).has_value());
}

TEST(IcomCiv, ReplyCheck) {
  const Bytes good = test::hexBytes("FE FE E0 94 15 01 01 FD");
  // The length counts the whole frame: two FE, the two addresses, the command, two data bytes and
  // FD make 8.
  EXPECT_TRUE(civReplyGood(good, 0x94, 0x15, 8));
  EXPECT_FALSE(civReplyGood(good, 0x94, 0x15, 9));                                     // wrong length
  EXPECT_FALSE(civReplyGood(good, 0xA2, 0x15, 8));                                     // other radio
  EXPECT_FALSE(civReplyGood(good, 0x94, 0x1C, 8));                                     // other command
  EXPECT_FALSE(civReplyGood(test::hexBytes("FE FE 94 E0 15 01 01 FD"), 0x94, 0x15, 8));  // our own echo
  EXPECT_FALSE(civReplyGood(test::hexBytes("FE FE E0 94 15 01 01 FC"), 0x94, 0x15, 8));

  test::LogCapture log;
  ScriptedLink link;
  link.debug = true;
  // Seven bytes of our own command plus one filler byte reach the expected length of 8, so the
  // addresses have to give it away: 94 E0 is the order we send in, an answer has E0 94.
  link.input = test::hexBytes("FE FE 94 E0 15 01 FD 00");
  EXPECT_FALSE(ReadAndCheckIcomFlag(Civ{link, 0x94, false}, 0x15, 8, 30));
  EXPECT_TRUE(log.contains("ReadAndCheckIcomFlag:unexpected ci-v echo:[FE FE 94 E0 15 01 FD 00 ]"));
  EXPECT_TRUE(log.contains("ReadAndCheckIcomFlag:!match:[8] [FE FE 94 E0 15 01 FD 00 ]"));
  // The first call took all the input, so this one finds the link empty and logs a different
  // message.
  EXPECT_FALSE(ReadAndCheckIcomFlag(Civ{link, 0x94, false}, 0x15, 8, 30));
  EXPECT_TRUE(log.contains("ReadAndCheckIcomFlag:!match:nothing received"));
}

TEST(IcomCiv, CommandsReadTheAnswerAndLeaveTheBusClean) {
  Bus bus;
  // With echo on, each write puts the command itself and then the answer into the input. A driver
  // that left either behind would take it for the reply to its next command.
  bus.radio.echo = true;
  SetIcomTone(bus.civ(), 9);
  EXPECT_EQ(civBodies(bus.link), (Strings{"1B 00 00 08 85", "16 42 01"}));
  EXPECT_TRUE(bus.link.input.empty());  // echo and answer both consumed

  bus.link.clear();
  // With an encoder tone alone, tone squelch is switched off first, then the tone is set and
  // switched on.
  SetIcomTones(bus.civ(), 9, 0);
  EXPECT_EQ(civBodies(bus.link), (Strings{"16 43 00", "1B 00 00 08 85", "16 42 01"}));
  bus.link.clear();
  // With both tones given, just the squelch tone is sent: index 12 is 97.4 Hz, hence 09 74, and
  // index 9 does not appear.
  SetIcomTones(bus.civ(), 9, 12);
  EXPECT_EQ(civBodies(bus.link), (Strings{"1B 01 00 09 74", "16 43 01"}));
  bus.link.clear();
  // Filter 2 travels in the mode command; the data setting follows as a command of its own.
  SetIcomModes(bus.civ(), kCivFM, true, 2);
  EXPECT_EQ(civBodies(bus.link), (Strings{"06 05 02", "1A 06 01 01"}));
  bus.link.clear();
  // The three calls share one comparison: the offset gives 0D, the shift 0F 11, and satellite mode
  // the last two, a bare 07 before 16 5A 01.
  SetIcomDuplexOffset(bus.civ(), 600'000);
  SetIcomDup(bus.civ(), true);
  SetIcomSatMode(bus.civ(), true);
  EXPECT_EQ(civBodies(bus.link), (Strings{"0D 00 60 00", "0F 11", "07", "16 5A 01"}));

  // Nothing is sent on a port that went away.
  bus.link.clear();
  bus.link.isValid = false;
  SetIcomFrequency(bus.civ(), 145'900'000);
  // This call reports the dead port through its result; for the frequency call above, the empty
  // write list is the evidence.
  EXPECT_FALSE(SetIcomBandVFO(bus.civ(), 0x01));
  EXPECT_TRUE(bus.link.writes.empty());
}

TEST(IcomCiv, BadEchoIsLoggedAndConsumed) {
  test::LogCapture log;
  ScriptedLink link;
  link.debug = true;
  // The echo says VFO 01 where 00 was sent, but it is as long as the real one, so the OK frame
  // still begins where the driver looks for it.
  link.responder = [](const Bytes&) { return test::hexBytes("FE FE 94 E0 07 01 FD FE FE E0 94 FB FD"); };
  EXPECT_TRUE(SetIcomBandVFO(Civ{link, 0x94, true}, 0x00));  // the echo differs, the answer is still read
  EXPECT_TRUE(log.contains("sendIcomRadioCommand:bad echo"));
  EXPECT_TRUE(link.input.empty());
}

TEST(IcomCiv, Reads) {
  Bus bus;
  bus.radio.frequencyHz = 435'801'234;
  long long hz = 0;
  EXPECT_TRUE(DownLinkChangedIcom(bus.civ(), hz));
  EXPECT_EQ(hz, 435'801'234);
  EXPECT_EQ(radioReadDownlink(15, bus.link, 0x94, false, bus.state), 435'801'234);
  // A radio that stops answering makes both reads fail, although the same calls have just
  // succeeded; the last good frequency is not handed out again.
  bus.radio.silent = true;
  EXPECT_FALSE(DownLinkChangedIcom(bus.civ(), hz));
  EXPECT_FALSE(radioReadDownlink(15, bus.link, 0x94, false, bus.state).has_value());
  bus.radio.silent = false;

  VFORecord vfo;
  // 77 is a marker: if it survives the call, the closed squelch left the old strength alone.
  vfo.signalStrength = 77;
  bus.link.clear();
  EXPECT_TRUE(SquelchedIcom(bus.civ(), vfo));  // data byte 00: closed, no meter read
  EXPECT_EQ(civBodies(bus.link), (Strings{"15 01"}));
  EXPECT_EQ(int(vfo.signalStrength), 77);

  bus.radio.squelchOpen = true;
  // The radio sends the meter as decimal digits, 120 as 01 20, so the driver has to put the
  // hundreds byte and the two-digit byte together.
  bus.radio.meter = 120;
  EXPECT_FALSE(SquelchedIcom(bus.civ(), vfo));
  EXPECT_EQ(int(vfo.signalStrength), 120);
  // The raw 0 to 255 reading is turned into display steps per driver; for driver 15 a raw 120
  // comes out as 9.
  EXPECT_EQ(radioScaledSMeter(15, vfo.signalStrength), 9);

  EXPECT_FALSE(IcomTransmitting(bus.civ()));
  bus.radio.transmitting = true;
  EXPECT_TRUE(IcomTransmitting(bus.civ()));
}

TEST(IcomCiv, SplitPairLeavesATransmittingRadioAlone) {
  Bus bus;
  bus.radio.transmitting = true;
  RadioTuning t = tuning(6, 145.9, 435.8, 4, true);
  t.checkTX = true;
  // Finding the radio transmitting counts as success. The question is the one command sent, so
  // neither VFO moves during the transmission.
  EXPECT_TRUE(setRadioVFO(bus.link, bus.state, t));
  EXPECT_EQ(civBodies(bus.link), (Strings{"1C 00"}));

  // After the transmission: the pair was stored, so the same frequencies are not sent again.
  bus.radio.transmitting = false;
  bus.link.clear();
  // With changed still true the modes would be due again. With it false and both frequencies as
  // stored there is nothing to do, so not even the transmit question goes out.
  t.changed = false;
  EXPECT_TRUE(setRadioVFO(bus.link, bus.state, t));
  EXPECT_TRUE(bus.link.writes.empty());
}

TEST(IcomCiv, SplitPairSetsModesOnBothVfos) {
  Bus bus;
  // Both modes are set before either frequency. VFO B takes the uplink and VFO A the downlink, and
  // the sequence ends with A selected.
  EXPECT_TRUE(setRadioVFO(bus.link, bus.state, tuning(10, 145.9, 435.8, 13, true)));
  EXPECT_EQ(civBodies(bus.link),
            (Strings{"07 01", "06 05", "07 00", "06 05 01",                  // VFO B FM, VFO A FM filter 1
                     "07 01", "05 00 00 90 45 01", "07 00", "05 00 00 80 35 04"}));

  // VFO B unanswered: the call fails.
  bus.radio.unanswered = {test::hexBytes("07 01")};
  bus.link.clear();
  EXPECT_FALSE(setRadioVFO(bus.link, bus.state, tuning(10, 145.9, 435.8, 13, true)));
  EXPECT_EQ(civBodies(bus.link), (Strings{"07 01"}));
}

TEST(IcomCiv, TwoBandRadioExchangesBandsOnlyWhenTheLayoutFlips) {
  Bus bus;
  // Counts the band exchanges since the last clear of the link, so each step below clears it
  // first.
  auto exchanges = [&] {
    int n = 0;
    for (const auto& b : civBodies(bus.link))
      if (b == "07 B0") ++n;
    return n;
  };
  // CW satellite channel, uplink 145.9 and downlink 435.8 on the IC-821.
  EXPECT_TRUE(setRadioVFO(bus.link, bus.state, tuning(9, 145.9, 435.8, 8, true)));
  // The exchange has to come before any tuning, since D1 and D0 then receive frequencies for the
  // bands they hold.
  EXPECT_EQ(exchanges(), 1);
  const Strings first = civBodies(bus.link);
  EXPECT_EQ(first.front(), "07 B0");
  // Just the last six commands are compared: the downlink on D1, then the uplink on D0, each with
  // its frequency and then CW.
  EXPECT_EQ(Strings(first.end() - 6, first.end()),
            (Strings{"07 D1", "05 00 00 80 35 04", "06 03", "07 D0", "05 00 00 90 45 01", "06 03"}));

  bus.link.clear();
  // The same request with changed set sends its settings again, but the state remembers the
  // layout, so the bands stay where they are.
  EXPECT_TRUE(setRadioVFO(bus.link, bus.state, tuning(9, 145.9, 435.8, 8, true)));
  EXPECT_EQ(exchanges(), 0);
  bus.link.clear();
  // Mode B the other way round: uplink 435, downlink 145 exchanges back once.
  EXPECT_TRUE(setRadioVFO(bus.link, bus.state, tuning(9, 435.0, 145.9, 9, true)));
  EXPECT_EQ(exchanges(), 1);
  bus.link.clear();
  EXPECT_TRUE(setRadioVFO(bus.link, bus.state, tuning(9, 435.0, 145.91, 9, false)));
  EXPECT_EQ(exchanges(), 0);
}

TEST(IcomCiv, TwoBandRepeater) {
  Bus bus;
  // With changed false on a fresh state the frequencies and the shift go out, but no mode or tone
  // commands.
  EXPECT_TRUE(setRadioVFO(bus.link, bus.state, tuning(12, 145.2, 145.8, 1, false)));
  EXPECT_EQ(civBodies(bus.link), (Strings{"07 01", "05 00 00 20 45 01", "07 00", "05 00 00 80 45 01",
                                          "0F 11" /* downlink above: minus */, "0F 01"}));
}

TEST(IcomCiv, IC9700SatelliteToneAndThrottle) {
  Bus bus;
  // The driver reads the radio's frequency (03) to learn its band; a 2 m value here would not
  // match the 435.8 downlink.
  bus.radio.frequencyHz = 435'000'000;  // already on the downlink's band: no exchange
  RadioTuning t = tuning(15, 145.9, 435.8, 21, true, 9, 0);
  // This is a time in seconds, not a mode filter: after an uplink frame, further uplink changes
  // wait this long. The second call below follows at once and so falls inside the 5 seconds.
  t.uplinkFilter = 5;
  EXPECT_TRUE(setRadioVFO(bus.link, bus.state, t));
  const Strings bodies = civBodies(bus.link);
  EXPECT_EQ(bodies, (Strings{"06", "07", "16 5A 01", "03", "16 4A 00",
                             "07 D2 01", "05 00 00 90 45 01", "06 05", "1A 06 01 01", "16 43 00", "1B 00 00 08 85",
                             "16 42 01", "07 D2 00", "05 00 00 80 35 04", "06 05", "1A 06 01 01", "16 43 00",
                             "16 42 00"}));

  // Within the throttle only the downlink goes out.
  bus.link.clear();
  t.changed = false;
  t.up = 145.9001;
  // 435799900 Hz packs to 00 99 79 35 04. No 07 D2 00 is needed before it, as the first call ended
  // on the downlink side.
  t.down = 435.7999;
  EXPECT_TRUE(setRadioVFO(bus.link, bus.state, t));
  EXPECT_EQ(civBodies(bus.link), (Strings{"05 00 99 79 35 04"}));
}

TEST(IcomCiv, IC9700RepeaterAlwaysAsksAboutTransmit) {
  Bus bus;
  bus.radio.frequencyHz = 145'500'000;
  bus.radio.transmitting = true;
  // Satellite mode is switched off and the band read before the transmit question; the answer then
  // stops the call with nothing tuned, yet it returns true.
  EXPECT_TRUE(setRadioVFO(bus.link, bus.state, tuning(15, 145.2, 145.8, 1, true)));  // checkTX off
  EXPECT_EQ(civBodies(bus.link), (Strings{"06", "07", "16 5A 00", "03", "1C 00"}));

  bus.radio.transmitting = false;
  bus.link.clear();
  // The uplink is not sent as a frequency but as a distance from the downlink: 145.81 less 145.2
  // is 610 kHz, or 6100 steps, hence 00 61 00 and the minus shift.
  EXPECT_TRUE(setRadioVFO(bus.link, bus.state, tuning(15, 145.2, 145.81, 1, false)));
  EXPECT_EQ(civBodies(bus.link), (Strings{"1C 00", "05 00 00 81 45 01", "0D 00 61 00", "0F 11"}));
}

TEST(IcomCiv, IC910FailsWhenTheRadioCannotBeRead) {
  Bus bus;
  // Without knowing the band the radio is on, the driver cannot decide about an exchange, so it
  // gives up before changing anything.
  bus.radio.unanswered = {test::hexBytes("03")};
  EXPECT_FALSE(setRadioVFO(bus.link, bus.state, tuning(11, 145.9, 435.8, 4, true)));
  EXPECT_EQ(civBodies(bus.link), (Strings{"03"}));

  // Radio on 2 m, new downlink on 70 cm: exchange, and an unanswered exchange fails the call.
  bus.radio.unanswered = {test::hexBytes("07 B0")};
  bus.link.clear();
  EXPECT_FALSE(setRadioVFO(bus.link, bus.state, tuning(11, 145.9, 435.8, 4, true)));
  EXPECT_EQ(civBodies(bus.link), (Strings{"03", "07 B0"}));
}

TEST(IcomCiv, IC910RepeaterUsesDuplex) {
  Bus bus;
  bus.radio.frequencyHz = 145'000'000;
  // Here too the uplink exists just as offset and shift. The 0F 00 ahead of the mode clears an old
  // shift, and 0F 11 sets the new one after the downlink is in place.
  EXPECT_TRUE(setRadioVFO(bus.link, bus.state, tuning(11, 145.2, 145.8, 1, true, 9, 0)));
  EXPECT_EQ(civBodies(bus.link),
            (Strings{"03", "07", "16 5A 00", "07 D0", "0F 00", "06 05", "1A 06 00 00", "1A 09 00",
                     "1B 00 00 08 85", "16 42 01", "16 43 00",                       // tone on, ctone off
                     "0D 00 60 00", "07 00", "05 00 00 80 45 01", "0F 11"}));
}

TEST(IcomCiv, ModeSettingsTable) {
  struct Case {
    // An up value of 0 does not mean that the uplink goes out in mode 0: kind 13 has it, and the
    // split pair test above still expects FM on both VFOs.
    int kind, up, down, upFilter, downFilter;
    // Tones need FM in both directions: kind 19 has FM down but USB up, and so gets none.
    bool tones, data;
  } cases[] = {
      {-1, kCivFM, kCivFM, 0, 0, true, false},  {2, kCivFM, kCivFM, 0, 0, true, false},
      {28, kCivFM, kCivFM, 0, 0, true, false},  {1, 0, kCivFM, 0, 0, true, false},
      {14, kCivLSB, kCivUSB, 0, 0, false, false}, {7, 0, kCivFM, 0, 0, true, true},
      {13, 0, kCivFM, 0, 1, true, false},       {23, kCivFM, kCivFM, 2, 2, true, false},
      {24, 0, kCivDV, 0, 0, false, false},      {25, kCivDV, kCivDV, 0, 0, false, false},
      {27, kCivLSB, kCivUSB, 0, 0, false, true}, {19, kCivUSB, kCivFM, 0, 0, false, false},
  };
  // The kind is printed with each mismatch, since the line number alone would not tell which row
  // failed.
  for (const Case& c : cases) {
    const IcomModeSettings s = SatModesforModeIcom(c.kind);
    EXPECT_EQ(s.upMode, c.up) << c.kind;
    EXPECT_EQ(s.downMode, c.down) << c.kind;
    EXPECT_EQ(s.upFilter, c.upFilter) << c.kind;
    EXPECT_EQ(s.downFilter, c.downFilter) << c.kind;
    EXPECT_EQ(s.tones, c.tones) << c.kind;
    EXPECT_EQ(s.data, c.data) << c.kind;
  }
}

}  // namespace
}  // namespace zm
