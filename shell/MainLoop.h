#pragma once
// The main loop: repeating timers, each on its own serial queue. The heartbeat runs the tracking tick
// on the main queue, moves the Track List on and refreshes the status line; the satellite and sun
// timers drive the calculation cycle; the maintenance timer watches the debug log's size. Also the
// heartbeat's rate, the draw and satellite intervals, the activity brightness, the midnight element
// update and the time slider's virtual offset.

#include "shell/CalculationCycle.h"
#include "shell/SatelliteSelection.h"
#include "shell/ShellContext.h"
#include "shell/Notifications.h"
#include "shell/ports/ElementUpdatesPort.h"
#include "shell/ports/MapsPort.h"
#include "shell/ports/RadioPort.h"
#include "shell/ports/SpeechPort.h"
#include "shell/ports/StatusDisplayPort.h"
#include "shell/TrackingTick.h"
#include "platform/dispatch/Executor.h"
#include "platform/dispatch/RepeatingTimer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace zm {

struct LoopQueues {
  Executor& heartBeat;
  Executor& sun;
  Executor& sat;
  Executor& map;
  Executor& maintenance;
  Executor& throb;
};

class MainLoop {
 public:
  MainLoop(ShellContext& context, StatusDisplayPort& status, Notifications& notifications, RadioPort& radio,
           MapsPort& maps, SpeechPort& speech,
           ElementUpdatesPort& elementUpdates, LoopQueues queues, TrackingTick& tick, SatelliteSelection& selection,
           CalculationCycle& cycle);
  ~MainLoop();

  // Creates the timers of the loop in their order: heartbeat, activity, sun (first run 2 s later),
  // satellite, map (when the maps are placed), maintenance (first run 900 s later).
  void startTimers(double drawIntervalSeconds, double satIntervalSeconds);
  // Cancels every timer (tests and benchmarks; the program leaves them running until it ends).
  void stopTimers();
  // The maps are placed: the map timer runs their task at the draw interval, from the loop's start
  // on, or at once when the loop already runs. Or they are going: the timer stops and a map task
  // still on the map queue has run when this returns. Main thread.
  void mapsPlaced(bool placed);
  bool mapTimerRunning() const;

  // mainTimerTasks: the heartbeat's work (heartbeat queue).
  void mainTimerTasks();
  // adjustTimer: the heartbeat's interval from the satellite's elevation (main queue).
  void adjustTimer(const SatellitePtr& sat);
  // setDrawInterval:sat_calc_interval:
  void setDrawInterval(double drawIntervalSeconds, double satIntervalSeconds);
  // changeDrawRate: the draw-rate choice, frames per second.
  void changeDrawRate(double framesPerSecond);
  // throbBlock: one step of the activity brightness.
  void throbBlock();
  double throbBrightness() const { return throbBrightnes_; }
  // checkDebugLogSize as the maintenance timer runs it.
  void maintenanceTask();

  // The midnight element update.
  void scheduleMidnightAction();
  void doMidnightAction();
  bool midnightActionScheduled() const { return midnightActionScheduled_; }

  // The time slider. Returns the slider's value after the dead band around the present. Step is a
  // move without the mouse (wheel, arrow or page keys): sliding starts with the first and ends a
  // second after the last, as a release would end it.
  enum class SlideEvent { MouseDown, Drag, MouseUp, Step };
  enum class SlideModifier { None, Alt, Ctrl, Shift };
  double timeSlid(double sliderValue, SlideEvent event, SlideModifier modifier);
  // virtualTimeOffset: seconds of virtual time for a slider value at the current multiplier.
  double virtualTimeOffset(double sliderValue) const;
  static double timeScaleMultiplier(SlideModifier modifier);

  // The debug log this run writes (for the size check).
  void setDebugLogFilePath(const QString& path) { debugLogFilePath_ = path; }

  uint64_t heartBeatInterval() const { return heartBeatInterval_; }
  // How often the heartbeat was re-armed with a new interval.
  long heartBeatRearms() const { return heartBeatRearms_; }
  long heartBeats() const { return heartBeats_; }
  const std::shared_ptr<RepeatingTimer>& satTimer() const { return satTimer_; }
  const std::shared_ptr<RepeatingTimer>& heartBeatTimer() const { return heartBeatTimer_; }

  // Wired by the owner: the size check turned the debug switches off (main queue).
  std::function<void()> debugSwitchesOff;

 private:
  void postMain(Task task);  // dropped once the loop is gone
  void keepTimer(std::shared_ptr<RepeatingTimer>& field, std::shared_ptr<RepeatingTimer> timer);
  void startMapTimer();  // under timersMutex_

  ShellContext& context_;
  StatusDisplayPort& status_;
  Notifications& notifications_;
  RadioPort& radio_;
  MapsPort& maps_;
  SpeechPort& speech_;
  ElementUpdatesPort& elementUpdates_;
  LoopQueues queues_;
  TrackingTick& tick_;
  SatelliteSelection& selection_;
  CalculationCycle& cycle_;

  std::shared_ptr<RepeatingTimer> heartBeatTimer_;
  std::shared_ptr<RepeatingTimer> throbTimer_;
  std::shared_ptr<RepeatingTimer> sunTimer_;
  std::shared_ptr<RepeatingTimer> satTimer_;
  std::shared_ptr<RepeatingTimer> mapTimer_;
  std::shared_ptr<RepeatingTimer> maintenanceTimer_;
  mutable std::mutex timersMutex_;                     // the delayed starts set their timer from their queue
  std::shared_ptr<std::atomic<bool>> alive_;  // delayed and main-queue work checks it
  uint64_t slideSteps_ = 0;                    // main thread: the latest Step, for its quiet second
  bool timersStarted_ = false;                 // under timersMutex_
  bool mapsPlaced_ = false;                    // under timersMutex_
  double drawIntervalSeconds_ = 0.1;           // under timersMutex_

  std::atomic<uint64_t> heartBeatInterval_{1000000000ULL};
  std::atomic<long> heartBeatRearms_{0};
  std::atomic<long> heartBeats_{0};
  std::atomic<double> lastFindSat_{0};  // wall seconds
  std::atomic<double> throbBrightnes_{0};
  double throbCounter_ = 0;  // throb queue only
  std::atomic<bool> midnightActionScheduled_{false};
  double timeScaleMultiplier_ = 1.0;  // main queue only
  QString debugLogFilePath_;
};

}  // namespace zm
