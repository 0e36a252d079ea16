/*
 * Turns clock readings, dates and distances into short display texts. CpuLoad keeps the previous
 * CPU and wall clock readings; displayCPU divides the growth of one by the growth of the other,
 * puts the result into a ring of five samples and shows their mean. The remaining functions keep
 * no state between calls and build their text from what they are given.
 */
#include "shell/StatusLine.h"

#include "foundation/DateAdditions.h"
#include "platform/log.h"

#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>

namespace zm {

namespace {
std::optional<double> processCpuSeconds() {
  timespec ts{};
  if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) return std::nullopt;
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}
double monotonicSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}
}  // namespace

CpuLoad::CpuLoad(std::function<std::optional<double>()> cpuSeconds, std::function<double()> monotonic)
    : cpuSeconds_(cpuSeconds ? std::move(cpuSeconds) : processCpuSeconds),
      monotonicSeconds_(monotonic ? std::move(monotonic) : zm::monotonicSeconds) {
  // The first reading counts from here.
  lastCpu_ = cpuSeconds_();
  lastWall_ = monotonicSeconds_();
}

QString CpuLoad::displayCPU() {
  const std::optional<double> cpu = cpuSeconds_();
  // A failed reading leaves both baselines untouched, so the next good one covers the whole time
  // since the last good one.
  if (!cpu || !std::isfinite(*cpu)) {
    logf("cpu_usage:error kr:%d", errno);
    return QStringLiteral("?%");
  }
  const double wall = monotonicSeconds_();
  const double elapsed = wall - lastWall_;
  // Without an earlier CPU reading the growth counts as 0. With one, 0.5 s of CPU time over 1 s of
  // real time gives 50.
  const double used = lastCpu_ ? *cpu - *lastCpu_ : 0.0;
  lastCpu_ = cpu;
  lastWall_ = wall;
  // Every thread's share, as the sum of the threads' loads: above 100 on more than one core.
  const double total = elapsed > 0 ? used / elapsed * 100.0 : 0.0;
  if (total < 0 || !std::isfinite(total)) return QStringLiteral("?%");
  samples_[sample_] = total;
  sample_ = (sample_ + 1) % static_cast<int>(samples_.size());
  // Samples not yet filled are 0 and still count, so a first reading of 50 shows as 10.0%.
  double sum = 0;
  for (double s : samples_) sum += s;
  return QString::asprintf("%0.1f%%", sum / static_cast<double>(samples_.size()));
}

QString upTimeText(double seconds) {
  // 90061 seconds split into 1 day and a rest of 3661, shown as "1 day, 01:01:01".
  const long long total = std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(seconds) : 0;
  const long long days = total / 86400;
  const long long rest = total % 86400;
  return QString::asprintf(days == 1 ? "%lld day, %02lld:%02lld:%02lld" : "%lld days, %02lld:%02lld:%02lld", days,
                           rest / 3600, (rest % 3600) / 60, rest % 60);
}

QString kepTimeText(const QDateTime& now, bool autoUpdateOn, bool midnightScheduled) {
  if (!autoUpdateOn || !midnightScheduled) return QString();
  const long long left = std::max<long long>(0, now.secsTo(nextMidnight(now)));
  return QString::asprintf("%02lld:%02lld:%02lld", left / 3600, (left % 3600) / 60, left % 60);
}

QString distanceString(double km, bool displayKM) {
  const double value = displayKM ? km : km * 0.6214;
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  // Rounded to whole units with the US thousands comma; a value that is not finite shows as 0.
  const QString number = std::isfinite(value) ? english.toString(static_cast<qlonglong>(std::llround(value)))
                                              : QStringLiteral("0");
  return number + (displayKM ? QStringLiteral(" km") : QStringLiteral(" mi"));
}

}  // namespace zm
