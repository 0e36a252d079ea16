#pragma once
// The texts of the status lines: the program's CPU load (the mean of the last five readings), its
// up-time, the countdown to the midnight element update and the distance in kilometres or miles.
// The heartbeat refreshes them on the main thread.

#include <QDateTime>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace zm {

class CpuLoad {
 public:
  // cpuSeconds: the CPU time the process has used, nothing when it cannot be read; monotonicSeconds:
  // a clock of real time. The defaults read the process's own clocks.
  explicit CpuLoad(std::function<std::optional<double>()> cpuSeconds = {},
                   std::function<double()> monotonicSeconds = {});

  // displayCPU: one reading into the five samples and their mean as "%0.1f%%", or "?%" when the
  // process's CPU time cannot be read (the samples then stay as they were).
  QString displayCPU();
  const std::array<double, 5>& samples() const { return samples_; }

 private:
  std::function<std::optional<double>()> cpuSeconds_;
  std::function<double()> monotonicSeconds_;
  std::array<double, 5> samples_{};
  int sample_ = 0;
  std::optional<double> lastCpu_;
  double lastWall_ = 0;
};

// "%d day, %02d:%02d:%02d" for exactly one day, "%d days, ..." otherwise; negative counts as 0.
QString upTimeText(double seconds);
// The time from now to the next local midnight as "%02d:%02d:%02d" while the automatic element
// update is on and a midnight action is scheduled; "" otherwise.
QString kepTimeText(const QDateTime& now, bool autoUpdateOn, bool midnightScheduled);
// "1,235 km", or the distance x 0.6214 as "767 mi".
QString distanceString(double km, bool displayKM);

}  // namespace zm
