#pragma once
// The radio and rotor activity lights. A light flashes at its own pace however often it is asked: one
// flash at a time is queued or showing, the newest colour asked for before it shows is the one shown,
// and a request within 10 ms of the last flash is dropped. A device that answers thousands of times a
// second costs the main queue one task per flash, never one per answer.

#include <atomic>
#include <functional>
#include <memory>

namespace zm {

enum class StationLight { grey, green, yellow, blue };

class ActivityLight {
 public:
  // show runs on the main queue: the colour, then grey when the flash ends. It is not called once
  // alive is false.
  void flash(StationLight light, const std::shared_ptr<std::atomic<bool>>& alive,
             const std::function<void(StationLight)>& show);

 private:
  std::atomic<double> lastFlash_{0};
  std::atomic<bool> busy_{false};  // a flash is queued or showing
  std::atomic<int> light_{0};
};

}  // namespace zm
