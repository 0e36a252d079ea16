// Sounds that cannot play (an undecodable file, no audio device) stop counting as playing, so the
// announcement player goes on, and speech starts only once the sound is over.

#include "shell/Announcements.h"
#include "platform/sound.h"
#include "platform/speech.h"
#include "tests/app/ShellFixture.h"
#include "tests/support/EventWaits.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QAudioDevice>
#include <QMediaDevices>

namespace zm {
namespace {

QString brokenWav(test::TempHome& home) {
  const QString path = home.file("broken.wav");
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write("RIFF\x10\x00\x00\x00WAVEjunkjunkjunkjunk", 24);
  return path;
}

TEST(Sound, ThatCannotPlayStopsCountingAsPlaying) {
  test::TempHome home;
  // The length bounds how long a sound that seems to play (no device to end it) counts.
  EXPECT_NEAR(Sound::wavSeconds(ZM_SOURCE_DIR "/resources/sounds/announce.wav"), 0.67, 0.01);
  EXPECT_EQ(Sound::wavSeconds(brokenWav(home)), 0.0);
  struct Case {
    const char* what;
    QString path;
    bool needsNoDevice;
  } cases[] = {{"undecodable file", brokenWav(home), false},
               {"no audio device", QStringLiteral(ZM_SOURCE_DIR "/resources/sounds/announce.wav"), true}};
  for (const Case& c : cases) {
    if (c.needsNoDevice && !QMediaDevices::audioOutputs().isEmpty()) continue;  // a real device plays it
    Sound sound(c.path);
    sound.play();
    // From the request on it counts, so nobody starts talking in the gap before it reports.
    EXPECT_TRUE(sound.isPlaying()) << c.what;
    EXPECT_TRUE(test::waitUntil([&sound] { return !sound.isPlaying(); },
                                static_cast<int>((Sound::kStartGraceSeconds + 2) * 1000)))
        << c.what;
  }
}

class RecordingSynth : public SpeechSynthesizer {
 public:
  explicit RecordingSynth(const Sound& sound) : sound_(sound) {}
  bool isSpeaking() const override { return false; }
  void startSpeaking(const QString& text) override {
    spoken.push_back(text);
    soundPlayingWhenSpoken = soundPlayingWhenSpoken || sound_.isPlaying();
  }
  void stopSpeaking() override {}
  std::vector<QString> spoken;
  bool soundPlayingWhenSpoken = false;

 private:
  const Sound& sound_;
};

class RealSoundAnnouncements : public test::ShellTest {};

TEST_F(RealSoundAnnouncements, ABrokenSoundDoesNotStopTheQueue) {
  Sound sound(brokenWav(home));
  RecordingSynth synth(sound);
  Announcements a(shell->state, *shell->app.speechLock(), nullptr, fakeRotor, fakeServiceViews);
  shell->state.setStartUpComplete(true);
  shell->state.getSiteRec().wants_speech = true;
  shell->state.getSiteRec().wants_sounds = true;
  a.synthesizer = &synth;
  a.playSound = [&sound](int32_t) { sound.play(); };
  a.soundsPlaying = [&sound] { return sound.isPlaying(); };
  a.onMainAfter = [](double, std::function<void()> task) { task(); };
  a.sleepFor = [](double seconds) { test::settle(static_cast<int>(seconds * 1000)); };

  a.announce("AO-91 is visible.", kAosSound);
  a.announce("AO-91 is no longer visible.", kLosSound);
  a.announcementBlock();
  a.announcementBlock();
  ASSERT_EQ(synth.spoken.size(), 2u);
  EXPECT_EQ(synth.spoken[1], "AO-91 is no longer visible.");
  EXPECT_FALSE(synth.soundPlayingWhenSpoken);
}

}  // namespace
}  // namespace zm
