#pragma once
// Short sounds over QSoundEffect. Create and play on the main thread; isPlaying() may be read from any
// thread. A file that cannot be loaded plays nothing.

#include <QString>

#include <atomic>
#include <memory>

class QSoundEffect;

namespace zm {

class Sound {
 public:
  explicit Sound(const QString& wavPath);
  ~Sound();
  void play();
  bool isPlaying() const { return playing_.load(); }

 private:
  std::unique_ptr<QSoundEffect> effect_;
  std::atomic<bool> playing_{false};
};

}  // namespace zm
