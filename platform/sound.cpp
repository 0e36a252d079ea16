#include "platform/sound.h"

#include "platform/log.h"

#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

namespace zm {

Sound::Sound(const QString& wavPath) {
  if (!QFileInfo(wavPath).isReadable()) {
    logf("sound: cannot read %s", wavPath.toUtf8().constData());
    return;
  }
  effect_ = std::make_unique<QSoundEffect>();
  effect_->setSource(QUrl::fromLocalFile(wavPath));
  QObject::connect(effect_.get(), &QSoundEffect::playingChanged, [this] { playing_ = effect_->isPlaying(); });
}

Sound::~Sound() = default;

void Sound::play() {
  if (!effect_) return;
  playing_ = true;
  effect_->play();
}

}  // namespace zm
