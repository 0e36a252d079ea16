#pragma once
// Short sounds over QSoundEffect. Create and play on the main thread; isPlaying() may be read from any
// thread. A file that cannot be loaded plays nothing.
//
// A sound counts as playing from play() on, so that whoever waits for it to end (the announcement
// player, so speech never talks over it) does not start in the gap before the effect reports that it
// plays. A sound that cannot play (an undecodable file, no audio device) stops counting when the
// effect reports the error or, at the latest, when it has not started within kStartGraceSeconds; one
// that started stops counting when it ends, or one second after the file's own length (without an
// audio device the effect may say it plays for ever); kLongestSoundSeconds when the length is unknown.

#include <QString>

#include <atomic>
#include <memory>

class QSoundEffect;

namespace zm {

class Sound {
 public:
  static constexpr double kStartGraceSeconds = 2.0;
  static constexpr double kLongestSoundSeconds = 30.0;

  explicit Sound(const QString& wavPath);
  ~Sound();
  void play();
  bool isPlaying() const;

  // The playing time of a PCM WAV file from its header; 0 when it cannot be read.
  static double wavSeconds(const QString& wavPath);

 private:
  void effectChanged();

  QString path_;
  double longest_ = kLongestSoundSeconds;
  std::unique_ptr<QSoundEffect> effect_;
  std::atomic<bool> requested_{false};  // play() asked, not yet ended or failed
  std::atomic<bool> started_{false};    // the effect reported that it plays
  std::atomic<double> since_{0};        // monotonic seconds of the request
};

}  // namespace zm
