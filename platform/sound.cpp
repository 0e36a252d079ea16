/*
 * Plays a WAV file through QSoundEffect and estimates for how long it may count as playing. play()
 * records a request and its time, effectChanged() updates the flags from the effect's signals, and
 * isPlaying() combines those atomics with a time limit without touching the effect.
 */
#include "platform/sound.h"

#include "platform/log.h"

#include <QFile>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace zm {

namespace {
double monotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// Walks the RIFF chunks within the first 4096 bytes and divides the data size by the byte rate.
// With 352800 data bytes at 176400 bytes a second the result is 2.0. A data chunk before "fmt "
// gives 0.
double Sound::wavSeconds(const QString& wavPath) {
  QFile file(wavPath);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  const QByteArray head = file.read(4096);
  auto u32 = [&head](qsizetype at) {
    if (at + 4 > head.size()) return uint32_t{0};
    const auto* b = reinterpret_cast<const unsigned char*>(head.constData() + at);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  };
  if (!head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") return 0;
  uint32_t byteRate = 0;
  for (qsizetype at = 12; at + 8 <= head.size();) {
    const QByteArray id = head.mid(at, 4);
    const uint32_t size = u32(at + 4);
    if (id == "fmt ") byteRate = u32(at + 16);
    if (id == "data") return byteRate > 0 ? static_cast<double>(size) / byteRate : 0;
    // Chunks are padded to even length: a size of 5 advances by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return 0;
}

Sound::Sound(const QString& wavPath) : path_(wavPath) {
  if (!QFileInfo(wavPath).isReadable()) {
    logf("sound: cannot read %s", wavPath.toUtf8().constData());
    return;
  }
  // A 2-second file gets a limit of 3 seconds, a 60-second one is capped at 30.
  if (const double seconds = wavSeconds(wavPath); seconds > 0) longest_ = std::min(seconds + 1.0, kLongestSoundSeconds);
  effect_ = std::make_unique<QSoundEffect>();
  effect_->setSource(QUrl::fromLocalFile(wavPath));
  QObject::connect(effect_.get(), &QSoundEffect::playingChanged, [this] { effectChanged(); });
  QObject::connect(effect_.get(), &QSoundEffect::statusChanged, [this] { effectChanged(); });
}

Sound::~Sound() = default;

void Sound::effectChanged() {
  if (effect_->status() == QSoundEffect::Error) {
    // Both signals can report the same error; the exchange logs it once per request.
    if (requested_.exchange(false)) logf("sound: cannot play %s", path_.toUtf8().constData());
    started_ = false;
    return;
  }
  if (effect_->isPlaying()) {
    // Not playing counts as the end only after a start was seen, so an early status change leaves
    // the request standing.
    started_ = true;
  } else if (started_.exchange(false)) {
    requested_ = false;  // played to its end
  }
}

void Sound::play() {
  if (!effect_) return;
  if (effect_->status() == QSoundEffect::Error) {
    logf("sound: cannot play %s", path_.toUtf8().constData());
    return;
  }
  // The time is stored before requested_ turns true, so another thread never pairs a new request
  // with an old time.
  since_ = monotonicSeconds();
  started_ = false;
  requested_ = true;
  effect_->play();
}

bool Sound::isPlaying() const {
  if (!requested_.load()) return false;
  const double elapsed = monotonicSeconds() - since_.load();
  return elapsed < (started_.load() ? longest_ : kStartGraceSeconds);
}

}  // namespace zm
