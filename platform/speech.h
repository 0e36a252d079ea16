#pragma once
// Speech synthesis over QTextToSpeech. When no engine or voice is available, speaking is a no-op and
// one log line says so. Call from the main thread; isSpeaking() may be read from any thread.
// The process keeps one engine: the speech library behind it is not safe with two engines at once.

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class QObject;

namespace zm {

struct VoiceInfo {
  QString identifier;  // stable across runs: "<locale>/<name>"
  QString name;        // display name
};

// The longest a text can take to speak: a slow rate of words (a long number counts as several) plus a
// margin. An engine that has not reported the end of the text by then is taken as finished, so a
// silent engine holds neither push-to-talk, the announcement queue nor the quit.
double speechEndBound(const QString& text);

class SpeechSynthesizer {
 public:
  virtual ~SpeechSynthesizer() = default;
  virtual bool isSpeaking() const = 0;
  virtual void startSpeaking(const QString& text) = 0;
  virtual void stopSpeaking() = 0;
};

// The platform synthesizer.
class Speech final : public SpeechSynthesizer {
 public:
  // An empty voice identifier takes the engine's default voice.
  explicit Speech(const QString& voiceIdentifier = {});
  ~Speech() override;
  bool available() const { return available_; }
  // Also false once the text's bound has passed without word from the engine.
  bool isSpeaking() const override;
  void startSpeaking(const QString& text) override;
  void stopSpeaking() override;

  static QList<VoiceInfo> availableVoices();
  static QString defaultVoiceIdentifier();

 private:
  std::unique_ptr<QObject> context_;  // ends the state connection with this object
  bool available_ = false;
  std::atomic<bool> speaking_{false};
  std::atomic<double> speakingUntil_{0};  // steady seconds: the bound of the text being spoken
  mutable std::atomic<bool> overdueLogged_{false};
};

}  // namespace zm
