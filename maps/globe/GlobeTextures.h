#pragma once
// Reads the globe's Earth and moon images on a thread of their own: decoding a 2048-pixel image takes
// a third of a second, which the main thread, drawing the globe meanwhile, must not wait for. The
// texture itself is made on the main thread when the image is read.

#include "maps/globe/GlobeRecord.h"
#include "platform/dispatch/SerialQueue.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace zm {

class GlobeTextureLoader {
 public:
  enum class Slot { earth, moon };

  GlobeTextureLoader();
  ~GlobeTextureLoader();  // an image still being read is dropped; nothing waits for it
  GlobeTextureLoader(const GlobeTextureLoader&) = delete;
  GlobeTextureLoader& operator=(const GlobeTextureLoader&) = delete;

  // Reads the image below the folder and hands `ready` its texture shader (none when it cannot be
  // read) on the main queue, unless a later load of the same slot came meanwhile or the loader went.
  // Main thread.
  void load(Slot slot, const QString& folder, const QString& path, bool mipMap,
            std::function<void(const Q3Ref&)> ready);

  // Loads asked for whose texture has not been handed over yet.
  int pending() const;
  // Runs `then` on the main queue once no load is pending, after the last texture went to its model
  // (at once when none is pending); never when the loader goes first. Main thread.
  void whenIdle(std::function<void()> then);

 private:
  struct State {
    bool alive = true;
    int generation[2] = {0, 0};
    int pending = 0;
    std::vector<std::function<void()>> idle;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();  // main thread only
  SerialQueue queue_{"com.brambleworks.zm_globe_textures"};
};

}  // namespace zm
