/*
 * Shows a flash as two main-queue tasks, colour then grey, and busy_ lets no second flash start
 * until the grey is shown.
 */
#include "station/control/ActivityLight.h"

#include "station/control/StationInternals.h"

#include <algorithm>

namespace zm {

void ActivityLight::flash(StationLight light, const std::shared_ptr<std::atomic<bool>>& alive,
                          const std::function<void(StationLight)>& show) {
  const double now = station_detail::nowMono();
  const double elapsed = now - lastFlash_;
  if (elapsed < 0.01) return;
  light_ = static_cast<int>(light);
  if (busy_.exchange(true)) return;
  // Half the time since the last flash's request, at most 0.5 s: 0.2 s gives 0.1 s.
  const double hold = std::min(elapsed * 0.5, 0.5);
  mainQueue().post([this, alive, show, hold, now] {
    if (!*alive) return;
    show(static_cast<StationLight>(light_.load()));
    mainQueue().postAfter(hold, [this, alive, show, now] {
      if (!*alive) return;
      show(StationLight::grey);
      lastFlash_ = now;
      busy_ = false;
    });
  });
}

}  // namespace zm
