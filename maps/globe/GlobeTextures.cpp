/*
 * Decodes texture images on a serial background queue and turns them into texture shaders on the
 * main queue, where the bookkeeping is done. A load takes the next generation number of its slot,
 * so its result is handed on only if no newer load of that slot came meanwhile. Waiting callbacks
 * run when the pending count falls to zero.
 */
#include "maps/globe/GlobeTextures.h"

#include "maps/globe/GlobeModels.h"
#include "platform/dispatch.h"

#include <utility>

namespace zm {

GlobeTextureLoader::GlobeTextureLoader() = default;

GlobeTextureLoader::~GlobeTextureLoader() {
  // Results still queued for the main thread share this state, so they can read the flag after the
  // loader has gone.
  state_->alive = false;
  queue_.abandon();
}

void GlobeTextureLoader::load(Slot slot, const QString& folder, const QString& path, bool mipMap,
                              std::function<void(const Q3Ref&)> ready) {
  const int index = slot == Slot::earth ? 0 : 1;
  const int generation = ++state_->generation[index];
  ++state_->pending;
  // The state is only touched on the main thread; the worker just carries it there.
  queue_.post([state = state_, index, generation, folder, path, mipMap, ready = std::move(ready)] {
    auto image = std::make_shared<const std::optional<TextureImage>>(readTextureImage(folder, path));
    mainQueue().post([state, index, generation, image, mipMap, ready] {
      if (!state->alive) return;
      --state->pending;
      // Unless a later choice is on its way.
      if (state->generation[index] == generation) ready(*image ? createTextureFromFile(**image, mipMap) : Q3Ref());
      if (state->pending == 0)
        for (const auto& then : std::exchange(state->idle, {})) then();
    });
  });
}

int GlobeTextureLoader::pending() const { return state_->pending; }

void GlobeTextureLoader::whenIdle(std::function<void()> then) {
  if (state_->pending == 0) {
    then();
    return;
  }
  state_->idle.push_back(std::move(then));
}

}  // namespace zm
