#include "platform/speech.h"

#include "platform/log.h"

#include <QLocale>
#include <QObject>
#include <QTextToSpeech>

namespace zm {

namespace {

QString voiceId(const QLocale& locale, const QVoice& voice) { return locale.name() + "/" + voice.name(); }

void logNoVoiceOnce() {
  static std::atomic<bool> logged{false};
  if (!logged.exchange(true)) logLine("speech: no speech engine or voice available, announcements are not spoken");
}

// The one engine, made on first use (main thread) and kept for the life of the process.
QTextToSpeech* engine() {
  static QTextToSpeech* tts = [] {
    auto* t = new QTextToSpeech();
    if (t->state() == QTextToSpeech::Error || t->availableVoices().isEmpty()) {
      delete t;
      return static_cast<QTextToSpeech*>(nullptr);
    }
    return t;
  }();
  return tts;
}

}  // namespace

Speech::Speech(const QString& voiceIdentifier) {
  QTextToSpeech* tts = engine();
  if (!tts) {
    logNoVoiceOnce();
    return;
  }
  available_ = true;
  if (!voiceIdentifier.isEmpty()) {
    const QLocale original = tts->locale();
    bool found = false;
    for (const QLocale& locale : tts->availableLocales()) {
      tts->setLocale(locale);
      for (const QVoice& voice : tts->availableVoices()) {
        if (voiceId(locale, voice) == voiceIdentifier) {
          tts->setVoice(voice);
          found = true;
          break;
        }
      }
      if (found) break;
    }
    if (!found) tts->setLocale(original);
  }
  context_ = std::make_unique<QObject>();
  QObject::connect(tts, &QTextToSpeech::stateChanged, context_.get(),
                   [this](QTextToSpeech::State state) { speaking_ = state == QTextToSpeech::Speaking; });
}

Speech::~Speech() {
  context_.reset();
  if (speaking_.load() && engine()) engine()->stop();
}

void Speech::startSpeaking(const QString& text) {
  QTextToSpeech* tts = available_ ? engine() : nullptr;
  if (!tts) {
    logNoVoiceOnce();
    return;
  }
  speaking_ = true;  // until the engine reports its state
  tts->say(text);
}

void Speech::stopSpeaking() {
  if (available_ && engine()) engine()->stop();
  speaking_ = false;
}

QList<VoiceInfo> Speech::availableVoices() {
  QList<VoiceInfo> voices;
  QTextToSpeech* tts = engine();
  if (!tts) return voices;
  const QLocale current = tts->locale();
  const QVoice currentVoice = tts->voice();
  for (const QLocale& locale : tts->availableLocales()) {
    tts->setLocale(locale);
    for (const QVoice& voice : tts->availableVoices()) voices.push_back({voiceId(locale, voice), voice.name()});
  }
  tts->setLocale(current);
  tts->setVoice(currentVoice);
  return voices;
}

QString Speech::defaultVoiceIdentifier() {
  QTextToSpeech* tts = engine();
  return tts ? voiceId(tts->locale(), tts->voice()) : QString();
}

}  // namespace zm
