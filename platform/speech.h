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
  bool isSpeaking() const override { return speaking_.load(); }
  void startSpeaking(const QString& text) override;
  void stopSpeaking() override;

  static QList<VoiceInfo> availableVoices();
  static QString defaultVoiceIdentifier();

 private:
  std::unique_ptr<QObject> context_;  // ends the state connection with this object
  bool available_ = false;
  std::atomic<bool> speaking_{false};
};

}  // namespace zm
