/*
 * Speaks text through one shared QTextToSpeech engine and tracks whether speech is still under
 * way. Speech objects pick a voice on that engine and follow its state signal, so a voice or
 * locale set by one affects the others. startSpeaking() also sets a time bound, which lets
 * isSpeaking() turn false even if the engine stays silent.
 */
#include "platform/speech.h"

#include "platform/LogLimiter.h"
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
  // The initialiser runs once, and a null result is kept too: a missing engine is not looked for
  // again in this process.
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

// Speech runs at two to three words a second; a slow voice is allowed for.
constexpr double kSlowWordsPerSecond = 1.5;
constexpr double kMarginSeconds = 3.0;
// Digits are often spoken one by one.
constexpr int kCharactersPerWord = 5;

}  // namespace

double speechEndBound(const QString& text) {
  qsizetype words = 0;
  for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
    words += 1 + word.size() / kCharactersPerWord;
  return static_cast<double>(words) / kSlowWordsPerSecond + kMarginSeconds;
}

Speech::Speech(const QString& voiceIdentifier) {
  QTextToSpeech* tts = engine();
  if (!tts) {
    logNoVoiceOnce();
    return;
  }
  available_ = true;
  if (!voiceIdentifier.isEmpty()) {
    // The engine lists voices for its current locale only, so the search has to switch locales. A
    // match leaves the engine on that locale; without one the original is put back.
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
                   [this](QTextToSpeech::State state) {
                     if (state == QTextToSpeech::Error)
                       logLine(QStringLiteral("speech: engine error: %1").arg(engine()->errorString()));
                     speaking_ = state == QTextToSpeech::Speaking;
                   });
}

Speech::~Speech() {
  // Dropping the context first disconnects the state handler, so the stop below cannot call back
  // into an object being destroyed.
  context_.reset();
  if (speaking_.load() && engine()) engine()->stop();
}

void Speech::startSpeaking(const QString& text) {
  QTextToSpeech* tts = available_ ? engine() : nullptr;
  if (!tts) {
    logNoVoiceOnce();
    return;
  }
  // Speaking until the engine reports its state, or until the text's bound when it never does.
  speakingUntil_ = steadySeconds() + speechEndBound(text);
  overdueLogged_ = false;
  // Set after the bound, so a reader on another thread does not see an old one, and before say(),
  // so a state reported during that call is not overwritten.
  speaking_ = true;
  tts->say(text);
  if (tts->state() == QTextToSpeech::Error) {
    logLine(QStringLiteral("speech: engine error: %1").arg(tts->errorString()));
    speaking_ = false;
  }
}

bool Speech::isSpeaking() const {
  if (!speaking_.load()) return false;
  if (steadySeconds() < speakingUntil_.load()) return true;
  // speaking_ stays true here; the exchange limits the message to one per text.
  if (!overdueLogged_.exchange(true))
    logLine("speech: the engine did not report the end of speech in time; taken as ended");
  return false;
}

void Speech::stopSpeaking() {
  if (available_ && engine()) engine()->stop();
  // Cleared at once, without waiting for the engine's own report.
  speaking_ = false;
}

QList<VoiceInfo> Speech::availableVoices() {
  QList<VoiceInfo> voices;
  QTextToSpeech* tts = engine();
  if (!tts) return voices;
  // Listing moves the shared engine through its locales, so both settings are saved and restored.
  // The voice goes last because a locale change can replace it.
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
