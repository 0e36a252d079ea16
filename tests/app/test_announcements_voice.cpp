// The voice choice: a voice name that no longer exists stores an empty identifier; the speech layer
// either has a voice or says once that it has none, and speaking never fails either way.

#include "shell/ShellServices.h"
#include "platform/speech.h"
#include "tests/app/ShellFixture.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace zm {
namespace {

class VoiceTest : public test::ShellTest {};

TEST_F(VoiceTest, UnknownVoiceStoresEmptyIdentifier) {
  ShellServices services(*core, {fakeMaps, fakeRotor, fakeServiceViews});
  defaults->setValue("selected_voice", "en_US/gone");
  test::LogCapture log;
  services.voicesPopUpChanged("No Such Voice");
  EXPECT_TRUE(defaults->contains("selected_voice"));
  EXPECT_EQ(defaults->stringForKey("selected_voice"), "");
  EXPECT_TRUE(log.contains("voicesPopUpChanged:selectedVoiceID:[]"));
  services.voicesPopUpChanged("");  // an empty title changes nothing
  EXPECT_EQ(log.count("voicesPopUpChanged:"), 1);
}

TEST(SpeechLayer, SpeaksOrSaysOnceThatItCannot) {
  test::LogCapture log;
  Speech speech;
  speech.startSpeaking("Test.");
  speech.stopSpeaking();
  EXPECT_FALSE(speech.isSpeaking());
  if (!speech.available()) {
    Speech again;
    again.startSpeaking("Again.");
    EXPECT_EQ(log.count("speech: no speech engine or voice available"), 1);
  } else {
    EXPECT_FALSE(Speech::availableVoices().isEmpty());
  }
}

}  // namespace
}  // namespace zm
