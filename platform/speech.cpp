#include "platform/speech.h"

#include "platform/log.h"

#include <QLocale>
#include <QTextToSpeech>

namespace zm {

namespace {

QString voiceId(const QLocale& locale, const QVoice& voice) { return locale.name() + "/" + voice.name(); }

void logNoVoiceOnce() {
  static std::atomic<bool> logged{false};
  if (!logged.exchange(true)) logLine("speech: no speech engine or voice available, announcements are not spoken");
}

}  // namespace

Speech::Speech(const QString& voiceIdentifier) {
  auto tts = std::make_unique<QTextToSpeech>();
  if (tts->state() == QTextToSpeech::Error || tts->availableVoices().isEmpty()) {
    logNoVoiceOnce();
    return;
  }
  if (!voiceIdentifier.isEmpty()) {
    for (const QLocale& locale : tts->availableLocales()) {
      tts->setLocale(locale);
      for (const QVoice& voice : tts->availableVoices()) {
        if (voiceId(locale, voice) == voiceIdentifier) {
          tts->setVoice(voice);
          goto chosen;
        }
      }
    }
  }
chosen:
  QObject::connect(tts.get(), &QTextToSpeech::stateChanged, [this](QTextToSpeech::State state) {
    speaking_ = state == QTextToSpeech::Speaking;
  });
  tts_ = std::move(tts);
}

Speech::~Speech() = default;

void Speech::startSpeaking(const QString& text) {
  if (!tts_) {
    logNoVoiceOnce();
    return;
  }
  speaking_ = true;  // until the engine reports its state
  tts_->say(text);
}

void Speech::stopSpeaking() {
  if (tts_) tts_->stop();
  speaking_ = false;
}

QList<VoiceInfo> Speech::availableVoices() {
  QList<VoiceInfo> voices;
  QTextToSpeech tts;
  if (tts.state() == QTextToSpeech::Error) return voices;
  for (const QLocale& locale : tts.availableLocales()) {
    tts.setLocale(locale);
    for (const QVoice& voice : tts.availableVoices()) voices.push_back({voiceId(locale, voice), voice.name()});
  }
  return voices;
}

QString Speech::defaultVoiceIdentifier() {
  QTextToSpeech tts;
  if (tts.state() == QTextToSpeech::Error) return {};
  return voiceId(tts.locale(), tts.voice());
}

}  // namespace zm
