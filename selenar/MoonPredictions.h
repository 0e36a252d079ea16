#pragma once
// Moon predictions: from a start time, ten steps a second, each step moving the clock on by the
// interval; every step with the moon above the horizon becomes a line of a text file, one block per
// pass. The live loop pauses while a run exists.

#include "platform/dispatch.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>

namespace zm {

class MoonTracker;

class MoonPredictions {
 public:
  // Shows the predictions clock (Unix seconds); called on the main queue after each step.
  using ClockShown = std::function<void(double unixSeconds)>;

  explicit MoonPredictions(MoonTracker& tracker, ClockShown clockShown = {});
  ~MoonPredictions();  // ends a run without opening its file
  MoonPredictions(const MoonPredictions&) = delete;
  MoonPredictions& operator=(const MoonPredictions&) = delete;

  void setUtc(bool utc) { utc_ = utc; }
  bool utc() const { return utc_; }
  void setIntervalMinutes(int64_t minutes) { intervalMinutes_ = minutes; }
  int64_t intervalMinutes() const { return intervalMinutes_; }

  bool isRunning() const;
  // Creates (truncating) the file, writes the header and starts the steps at the start time.
  // False when a run exists or the file cannot be created (logged).
  bool start(const QString& path, double startUnixSeconds);
  // Ends the run: no further step starts, a running step finishes, the file is closed and forgotten,
  // then the live loop may resume. The file's path, or empty when no run existed.
  QString stop();
  // One step (on the predictions queue).
  void predictionsTask();

  double loopDate() const { return *loopDate_; }
  double lastElevation() const { return lastElevation_; }

  // The file's first 40 bytes.
  static QByteArray header();
  // "yyyy/MM/dd HH:mm:ss" and the zone (UTC, or the system's zone abbreviation).
  static QString timeText(double unixSeconds, bool utc);
  // The bytes one step adds: nothing unless the moon is above 0; a blank line first when the
  // previous step's elevation was below 0; then the tab-separated line.
  static QByteArray stepText(double previousElevation, double elevation, double azimuth, const QString& time);

 private:
  MoonTracker& tracker_;
  ClockShown clockShown_;
  std::atomic<bool> utc_{true};
  std::atomic<int64_t> intervalMinutes_{10};
  // Shared with the picker updates still queued on the main queue.
  std::shared_ptr<std::atomic<double>> loopDate_ = std::make_shared<std::atomic<double>>(0.0);
  std::atomic<double> lastElevation_{0};  // carries over from run to run
  QString path_;
  std::FILE* file_ = nullptr;  // used on the predictions queue while the timer lives
  bool writeFailureLogged_ = false;
  mutable std::mutex timerMutex_;
  std::shared_ptr<RepeatingTimer> zm_predictions_timer;
  SerialQueue zm_predictions_queue{"com.brambleworks.zm_predictions_queue"};
};

}  // namespace zm
