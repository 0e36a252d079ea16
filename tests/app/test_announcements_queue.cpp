// Announcements: the spoken duration, the warnings' records and texts, and the player on a shell
// with a scripted synthesizer and sounds.

#include "shell/Announcements.h"
#include "platform/speech.h"
#include "tests/app/ShellFixture.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace zm {
namespace {

// The flag decides whether seconds are spoken: 3725 is 3600 + 2 × 60 + 5, so it ends in "5
// seconds" with the flag and at "2 minutes" without it. Spaces and commas at the ends are part of
// the expected value, because the warnings paste the string into a sentence as it is.
TEST(AnnouncementText, SpokenDuration) {
  struct Case {
    bool seconds;
    double s;
    const char* text;
  } cases[] = {
      {true, 0, " no time at all, "},
      {true, 86400, " 24 hours, "},
      {false, 172800, " an as yet undetermined amount of time, "},
      {true, 432000, " 120 hours, "},
      {true, 3725, "1 hour 2 minutes, and 5 seconds, "},
      {false, 3725, "1 hour and 2 minutes, "},
      {false, 5400, "1 hour and 30 minutes, "},
      {false, 3612, "1 hour "},
      {true, 7261, "2 hours 1 minute and 1 second "},
      {true, 45, "45 seconds, "},
      {false, 45, ""},
      {true, 3600, "1 hour "},
  };
  for (const auto& c : cases) EXPECT_EQ(timeToAOSString(c.seconds, c.s), QString(c.text)) << c.s;
}

// A spoken name takes precedence over the satellite's own name, and an empty name still gives
// words to say.
TEST(AnnouncementText, SpeakableName) {
  SatelliteObject named("AO-91");
  EXPECT_EQ(fixedSatName(named), "AO-91");
  named.setSpeakName("A O ninety one");
  EXPECT_EQ(fixedSatName(named), "A O ninety one");
  SatelliteObject nameless("");
  EXPECT_EQ(fixedSatName(nameless), "Unknown Satellite");
}

class FakeSynth : public SpeechSynthesizer {
 public:
  // Speech counts as finished at once, so nothing that waits for silence can hang on this fake.
  bool isSpeaking() const override { return false; }
  void startSpeaking(const QString& text) override { spoken.push_back(text); }
  void stopSpeaking() override { ++stops; }
  std::vector<QString> spoken;
  int stops = 0;
};

// Runs the announcements without real time or audio: each outlet records into a member, and tests
// call the player by hand.
class AnnouncementsTest : public test::ShellTest {
 protected:
  AnnouncementsTest() {
    // Warnings and the player do nothing until start-up is complete, so the tests begin past that
    // point.
    shell->state.setStartUpComplete(true);
    a.synthesizer = &synth;
    a.playSound = [this](int32_t s) { played.push_back(s); };
    a.passScript = [this](bool visible, SatelliteObject& sat) {
      scripts.push_back((visible ? "aos:" : "los:") + sat.name().toStdString());
    };
    // The delay is ignored and the task runs inside the call, so its effects can be checked as
    // soon as the call returns.
    a.onMainAfter = [](double, std::function<void()> task) { task(); };
    a.sleepFor = [](double) {};
    // 145.85 is the uplink frequency that the warning texts quote.
    sat = test::satWithChannel("SO-50", 436.795, 145.85);
  }
  SiteRec& site() { return shell->state.getSiteRec(); }
  // Writes the site record directly, unlike speechChanged, so no announcement is queued and
  // nothing is stored.
  void setSwitches(bool speech, bool sounds) {
    site().wants_speech = speech;
    site().wants_sounds = sounds;
  }

  Announcements a{shell->state, *shell->app.speechLock(), nullptr, fakeRotor, fakeServiceViews};
  FakeSynth synth;
  std::vector<int32_t> played;
  std::vector<std::string> scripts;
  SatellitePtr sat;
};

TEST_F(AnnouncementsTest, AosAndLosRecordsFollowTheSwitches) {
  setSwitches(false, false);
  a.visibleWarning(*sat);
  a.noLongerVisibleWarning(*sat);
  EXPECT_TRUE(a.announcements().empty());
  EXPECT_EQ(scripts, (std::vector<std::string>{"aos:SO-50", "los:SO-50"}));  // the script runs regardless

  setSwitches(false, true);
  a.visibleWarning(*sat);
  auto q = a.announcements();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].sound(), kAosSound);
  EXPECT_TRUE(q[0].text().isEmpty());

  // AOS first silences what is waiting; LOS does not.
  setSwitches(true, true);
  site().gateway_enabled = true;
  a.visibleWarning(*sat);
  a.noLongerVisibleWarning(*sat);
  q = a.announcements();
  // One record was already waiting; AOS cleared it before adding its own and LOS added another,
  // hence 2 and not 3.
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].text(), "SO-50 is visible.");
  EXPECT_TRUE(q[0].transmit());
  EXPECT_FALSE(q[0].waitForCOR());
  EXPECT_EQ(q[1].text(), "SO-50 is no longer visible.");
  EXPECT_EQ(q[1].sound(), kLosSound);
  EXPECT_GE(synth.stops, 1);

  // Nothing before start-up is complete.
  a.dumpSpeechBuffer();
  // The buffer was emptied first because a warning refused at this stage would leave older records
  // in place.
  shell->state.setStartUpComplete(false);
  a.visibleWarning(*sat);
  EXPECT_TRUE(a.announcements().empty());
}

TEST_F(AnnouncementsTest, ScheduleWarningWindows) {
  setSwitches(true, false);
  sat->maxElevation = 45.0;
  sat->secondsToAOS = 3630;  // 30 s into the minute
  a.scheduleWarning(*sat);
  EXPECT_TRUE(a.announcements().empty());

  // 60 minutes and 12 seconds falls within the hour's window, and the text drops the 12 seconds.
  sat->secondsToAOS = 3612;
  a.scheduleWarning(*sat);
  a.scheduleWarning(*sat);  // the same minute once only
  auto q = a.announcements();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].text(), "SO-50 will be visible in 1 hour  with a maximum elevation of 45.0 degrees, and an uplink "
                         "frequency of 145.85 MHz.");
  // The record carries its sound even though the sounds switch is off.
  EXPECT_EQ(q[0].sound(), kAnnounceSound);
  EXPECT_EQ(a.mWarningIntervalMinutes(), 60);

  sat->secondsToAOS = 4000;  // outside every window
  a.dumpSpeechBuffer();
  a.scheduleWarning(*sat);
  EXPECT_TRUE(a.announcements().empty());
}

TEST_F(AnnouncementsTest, OverheadWarningEveryThirdMinute) {
  setSwitches(true, false);
  double wall = 1798761600.0 + 3 * 60;  // 00:03 UTC
  // The clock is captured by reference, so adding to wall moves the time the warnings see.
  a.wallNow = [&wall] { return wall; };
  sat->elevationDegs = -12.0;
  sat->elevationRising = true;
  a.overheadWarning(*sat);
  a.overheadWarning(*sat);
  wall += 60;  // 00:04
  a.overheadWarning(*sat);
  auto q = a.announcements();
  // Three calls leave one record: the second falls in the same minute, and 00:04 is not a multiple
  // of three minutes.
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].text(), "SO-50 is  minus 12.0 degrees, rising");

  // The gateway or the screenshot upload keeps it quiet.
  a.dumpSpeechBuffer();
  site().gateway_screenshot_enabled = true;
  // 00:06 is a third minute again, so only the screenshot switch can explain the silence.
  wall += 2 * 60;  // 00:06
  a.overheadWarning(*sat);
  EXPECT_TRUE(a.announcements().empty());
}

TEST_F(AnnouncementsTest, MinuteWarningPreparesRotorOncePerPass) {
  setSwitches(false, true);
  // Two minutes are 120 seconds: 200 is still too early and 110 is inside the limit.
  site().warningMinutes = 2.0;
  site().rotorPrepWarningGiven = false;
  sat->secondsToAOS = 200;
  a.minuteWarnings(*sat);
  EXPECT_EQ(calls.count("prepRotorTask"), 0);
  sat->secondsToAOS = 110;
  a.minuteWarnings(*sat);
  a.minuteWarnings(*sat);
  // The second call at 110 seconds must not prepare the rotor again; the flag cleared above marks
  // the pass as not yet warned.
  EXPECT_EQ(calls.count("prepRotorTask"), 1);
  auto q = a.announcements();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].sound(), kRotorSound);
  EXPECT_TRUE(q[0].text().isEmpty());
}

TEST_F(AnnouncementsTest, NextSatelliteText) {
  setSwitches(true, false);
  // Seconds are spoken here, unlike in the scheduled warning, so 3725 keeps its 5 seconds; the
  // elevation 12.34 is rounded to 12.3.
  sat->secondsToAOS = 3725;
  sat->maxElevation = 12.34;
  shell->state.setUseTrackList(true);
  a.nextSatelliteAnnouncement(*sat);
  sat->aos = true;  // already up: nothing
  a.nextSatelliteAnnouncement(*sat);
  auto q = a.announcements();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].text(), "SO-50 is the next Satellite, and will be visible in 1 hour 2 minutes, and 5 seconds,  "
                         "with a maximum elevation of 12.3 degrees, and an uplink frequency of 145.85 MHz.");
}

// Each call of announcementBlock handles one record, oldest first. The AOS record is made with
// speech off, so it holds a sound and no text; the second record supplies the speech.
TEST_F(AnnouncementsTest, PlayerRingsAndSpeaksInOrder) {
  setSwitches(false, true);
  a.visibleWarning(*sat);
  setSwitches(true, true);
  a.announce("Speech enabled.");
  shell->state.setStartUpComplete(false);
  // The records stay queued through this call and are played by the later ones.
  a.announcementBlock();  // waits for start-up
  EXPECT_TRUE(played.empty());
  shell->state.setStartUpComplete(true);
  setSwitches(true, true);
  a.announcementBlock();
  EXPECT_EQ(played, std::vector<int32_t>{kAosSound});
  EXPECT_TRUE(synth.spoken.empty());  // that record had no text
  a.announcementBlock();
  EXPECT_EQ(synth.spoken, std::vector<QString>{"Speech enabled."});
  EXPECT_TRUE(a.announcements().empty());
}

// No port is opened here, so the record can't be transmitted. It is discarded without being spoken
// locally, and the gateway switch is turned off.
TEST_F(AnnouncementsTest, GatewayOnWithClosedPortDropsTheRecord) {
  test::LogCapture log;
  setSwitches(true, false);
  site().gateway_enabled = true;
  a.announce("Hello");
  a.announcementBlock();
  EXPECT_TRUE(log.contains("makeTheAnnouncement:gateway_enabled port not open"));
  EXPECT_FALSE(site().gateway_enabled);
  EXPECT_TRUE(synth.spoken.empty());
  EXPECT_TRUE(a.announcements().empty());
}

// Each call flips the current switch, so the starting value matters: the first turns speech on,
// stores that and queues a confirmation, and the second turns it off and stops the synthesizer.
TEST_F(AnnouncementsTest, SpeechSwitch) {
  bool stored = false;
  a.storeSpeech = [&stored](bool on) { stored = on; };
  site().wants_speech = false;
  a.speechChanged();
  EXPECT_TRUE(stored);
  ASSERT_EQ(a.announcements().size(), 1u);
  EXPECT_EQ(a.announcements()[0].text(), "Speech enabled.");
  a.speechChanged();
  EXPECT_FALSE(site().wants_speech);
  EXPECT_GE(synth.stops, 1);
  // The preferences' switch follows each change.
  EXPECT_EQ(calls.count("showSpeechSwitch:YES"), 1);
  EXPECT_EQ(calls.count("showSpeechSwitch:NO"), 1);
}

}  // namespace
}  // namespace zm
