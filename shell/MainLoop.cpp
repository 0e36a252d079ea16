/*
 * Drives the running program from repeating timers on separate queues and posts tracking, radio
 * and status work to the main queue. Each beat of mainTimerTasks may move the selection on, and
 * the tracking tick answers through adjustTimer, which sets how soon the next beats come. timeSlid
 * shifts the virtual time and runs the same calculations at once instead of waiting for their
 * timers. Delayed and posted work holds a copy of alive_ and does nothing once stopTimers or the
 * destructor has cleared it. The map timer needs both startTimers and mapsPlaced, in either order.
 */
#include "shell/MainLoop.h"

#include "shell/DebugLog.h"
#include "foundation/DateAdditions.h"
#include "foundation/TimedLock.h"
#include "orbit/model/ProgramTime.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/Scheduler.h"
#include "platform/log.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <random>

namespace zm {

namespace {
constexpr uint64_t kNsPerSecond = 1000000000ULL;
constexpr double kFindSatSeconds = 2.0;

// Zero means "no usable interval": NaN, infinity, zero and negative input all end there, and
// startMapTimer and setDrawInterval skip it. 0.1 s gives 100000000 ns.
uint64_t toNs(double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0) return 0;
  return static_cast<uint64_t>(seconds * 1e9);
}

// Reads the scheduler's clock, not the system's directly, so the midnight delay is measured on the
// same clock as the rest of the loop. Seconds are rounded to the nearest millisecond.
QDateTime wallDateTime() {
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(scheduler().wallNow() * 1000.0)));
}
}  // namespace

MainLoop::MainLoop(ShellContext& context, StatusDisplayPort& status, Notifications& notifications, RadioPort& radio,
                   MapsPort& maps, SpeechPort& speech,
                   ElementUpdatesPort& elementUpdates, LoopQueues queues, TrackingTick& tick,
                   SatelliteSelection& selection, CalculationCycle& cycle)
    : context_(context),
      status_(status),
      notifications_(notifications),
      radio_(radio),
      maps_(maps),
      speech_(speech),
      elementUpdates_(elementUpdates),
      queues_(queues),
      tick_(tick),
      selection_(selection),
      cycle_(cycle),
      alive_(std::make_shared<std::atomic<bool>>(true)) {
  // Counts as a search just made, so the first move along the Track List waits more than
  // kFindSatSeconds unless time is sliding.
  lastFindSat_ = scheduler().wallNow();
  // The tick sets the heartbeat's rate through this hook; until startTimers has made the
  // heartbeat, adjustTimer returns without effect.
  tick_.adjustTimer = [this](const SatellitePtr& sat) { adjustTimer(sat); };
}

MainLoop::~MainLoop() {
  *alive_ = false;
  // Cancelling comes before draining, so no new ticks are queued behind the drain. stopTimers has
  // also released timersMutex_ by then, which a delayed start still on its queue needs in
  // keepTimer.
  stopTimers();
  for (Executor* q : {&queues_.heartBeat, &queues_.sun, &queues_.sat, &queues_.map, &queues_.maintenance, &queues_.throb})
    q->drain();
}

void MainLoop::postMain(Task task) {
  // The task holds its own share of the flag, so the check stays valid even after the loop and its
  // members are gone.
  auto alive = alive_;
  mainQueue().post([alive, task = std::move(task)] {
    if (*alive) task();
  });
}

void MainLoop::startTimers(double drawIntervalSeconds, double satIntervalSeconds) {
  heartBeatInterval_ = kNsPerSecond;
  heartBeatTimer_ = bw_create_dispatch_timer(kNsPerSecond, 0, queues_.heartBeat, [this] { mainTimerTasks(); });
  // 33 ms between steps, about 30 a second.
  throbTimer_ = bw_create_dispatch_timer(33000000ULL, 3300000ULL, queues_.throb, [this] { throbBlock(); });

  // The sun: once without the moon 2 s after start, then every 5 s with it. A timer fires at once
  // when made, so it is made 5 s after the first run: made with it, the Sun would be computed twice
  // in a row and the Moon would come with the first run.
  auto alive = alive_;
  scheduler().after(queues_.sun, 2.0, [this, alive] {
    if (!*alive) return;
    cycle_.sunCalcTask(false);
    scheduler().after(queues_.sun, 5.0, [this, alive] {
      if (!*alive) return;
      auto timer = bw_create_dispatch_timer(5 * kNsPerSecond, kNsPerSecond / 2, queues_.sun, [this] {
        // Tested on each tick, because quitting or reloading can begin long after the timer was
        // made.
        if (context_.programQuitting() || context_.programReloading()) return;
        cycle_.sunCalcTask(true);
      });
      keepTimer(sunTimer_, std::move(timer));
    });
  });

  const uint64_t satNs = toNs(satIntervalSeconds);
  satTimer_ = bw_create_dispatch_timer(satNs, satNs / 10, queues_.sat, [this] { cycle_.satCalcTask(true); });
  {
    // startTimers and mapsPlaced both set their half of the condition under this lock, and
    // whichever comes second starts the map timer.
    std::lock_guard<std::mutex> lock(timersMutex_);
    timersStarted_ = true;
    drawIntervalSeconds_ = drawIntervalSeconds;
    if (mapsPlaced_) startMapTimer();
  }
  scheduler().after(queues_.maintenance, 900.0, [this, alive] {
    if (!*alive) return;
    keepTimer(maintenanceTimer_, bw_create_dispatch_timer(7200 * kNsPerSecond, 720 * kNsPerSecond,
                                                          queues_.maintenance, [this] { maintenanceTask(); }));
  });
}

// The caller holds timersMutex_. An existing timer is left alone, so there is at most one, and a
// draw interval that toNs turns into 0 starts none.
void MainLoop::startMapTimer() {
  if (mapTimer_ || !*alive_) return;
  const uint64_t drawNs = toNs(drawIntervalSeconds_);
  if (!drawNs) return;
  mapTimer_ = bw_create_dispatch_timer(drawNs, drawNs / 10, queues_.map, [this] {
    if (!context_.startUpComplete() || context_.programQuitting() || context_.programReloading()) return;
    maps_.mapTask();
  });
}

void MainLoop::mapsPlaced(bool placed) {
  // The running timer calls the maps on their queue: it stops, and what it (or a resize) queued there
  // has run, before the maps can go.
  std::shared_ptr<RepeatingTimer> old;
  {
    // The timer is taken out under the lock, but cancelled and drained outside it, so other work
    // that needs timersMutex_ is not held up while the map queue empties.
    std::lock_guard<std::mutex> lock(timersMutex_);
    old = std::move(mapTimer_);
    mapTimer_.reset();
    mapsPlaced_ = placed;
  }
  if (old) old->cancel();
  // Drained even without a timer when the maps are going, since a resize may have queued a map
  // task of its own.
  if (old || !placed) queues_.map.drain();
  std::lock_guard<std::mutex> lock(timersMutex_);
  // Checked again after the drain, with the lock newly taken, so the decision rests on the current
  // flags.
  if (mapsPlaced_ && timersStarted_) startMapTimer();
}

bool MainLoop::mapTimerRunning() const {
  std::lock_guard<std::mutex> lock(timersMutex_);
  return mapTimer_ != nullptr;
}

// stopTimers clears alive_ under this same lock. A timer is therefore either stored first and
// cancelled there, or finds the flag cleared and is cancelled here; none slips between.
void MainLoop::keepTimer(std::shared_ptr<RepeatingTimer>& field, std::shared_ptr<RepeatingTimer> timer) {
  std::lock_guard<std::mutex> lock(timersMutex_);
  if (!*alive_) {
    if (timer) timer->cancel();  // stopped while the delayed start was on its way
    return;
  }
  field = std::move(timer);
}

// Final for this object: alive_ is not set again, so later posts through postMain are dropped and
// startMapTimer makes no timer.
void MainLoop::stopTimers() {
  std::lock_guard<std::mutex> lock(timersMutex_);
  *alive_ = false;
  for (auto* timer : {&heartBeatTimer_, &throbTimer_, &sunTimer_, &satTimer_, &mapTimer_, &maintenanceTimer_})
    if (*timer) (*timer)->cancel();
}

void MainLoop::mainTimerTasks() {
  ++heartBeats_;
  postMain([this] { radio_.resetVFOSlider(); });

  const bool complete = context_.startUpComplete();
  if (complete) {
    postMain([this] { tick_.checkVisibility(context_.mainSatObj()); });
    const double now = scheduler().wallNow();
    // The list is searched at most about every 2 s however fast the heart beats, but on every beat
    // while time slides, when satellites rise and set much faster.
    if (context_.useTrackList() && (now - lastFindSat_ > kFindSatSeconds || context_.timeSliding())) {
      lastFindSat_ = now;
      // Taken before findNextSatInList, which changes the main satellite; endSat needs both the
      // one left and the one chosen.
      const SatellitePtr old = context_.mainSatObj();
      if (selection_.findNextSatInList()) {
        const SatellitePtr next = context_.mainSatObj();
        postMain([this, old, next] {
          selection_.endSat(old, next, true);
          tick_.handleNewSatellite(next);
        });
      }
    }
  }
  // The main satellite is read when the task runs, not when it is posted, while complete keeps the
  // value this beat saw.
  postMain([this, complete] {
    const SatellitePtr main = context_.mainSatObj();
    status_.displayStatus(main.get(), complete);
  });
}

// Above the site's horizon limit the heart beats at the radio's update rate, otherwise once a
// second. A rate of 4 gives 1e9 / 4 = 250000000 ns; an unusable rate falls back to one second.
void MainLoop::adjustTimer(const SatellitePtr& sat) {
  if (!heartBeatTimer_) return;
  uint64_t interval = kNsPerSecond;
  const double rate = context_.radioUpdatesPerSecond();
  if (sat && sat->elevationDegs > context_.getSiteRec().overHorizonDegrees && std::isfinite(rate) && rate > 0)
    interval = static_cast<uint64_t>(1e9 / rate);
  // A rate above 1e9 truncates to 0 and is ignored. An unchanged interval leaves the running timer
  // alone, so heartBeatRearms_ counts real changes only.
  if (interval == 0 || interval == heartBeatInterval_) return;
  heartBeatInterval_ = interval;
  ++heartBeatRearms_;
  heartBeatTimer_->setInterval(interval, 0);
}

// An interval that toNs turns into 0 leaves the old one in force, separately for satellites and
// drawing.
void MainLoop::setDrawInterval(double drawIntervalSeconds, double satIntervalSeconds) {
  const uint64_t satNs = toNs(satIntervalSeconds);
  const uint64_t drawNs = toNs(drawIntervalSeconds);
  if (satTimer_ && satNs) satTimer_->setInterval(satNs, satNs / 10);
  std::lock_guard<std::mutex> lock(timersMutex_);
  // Kept even when no map timer runs, so that startMapTimer later uses the latest choice.
  if (drawNs) drawIntervalSeconds_ = drawIntervalSeconds;
  if (mapTimer_ && drawNs) mapTimer_->setInterval(drawNs, drawNs / 10);
}

void MainLoop::changeDrawRate(double framesPerSecond) {
  context_.getSiteRec().drawRateFPS = framesPerSecond;
  if (!std::isfinite(framesPerSecond) || framesPerSecond <= 0) {
    logLine(QStringLiteral("changeDrawRate:invalid rate %1, intervals unchanged").arg(framesPerSecond));
    return;
  }
  const double draw = 1.0 / framesPerSecond;
  // Satellites are calculated at least ten times a second however slow the drawing: 5 frames give
  // 0.2 s and 0.1 s, 30 frames give 0.033 s for both.
  setDrawInterval(draw, std::min(draw, 0.1));
}

void MainLoop::throbBlock() {
  if (!context_.programRunning() || context_.programQuitting() || context_.programReloading()) return;
  // Swings between 0 and 1, starting at 0.5. A full wave takes 2 pi / 0.03, about 209 steps, or
  // some 7 s at 33 ms each.
  throbBrightnes_ = 0.5 + 0.5 * std::sin(throbCounter_);
  throbCounter_ += 0.03;
}

// The file is checked on the maintenance queue; notices and switch changes go to the main queue
// together, and nothing is posted when there is neither.
void MainLoop::maintenanceTask() {
  const DebugLogSizeCheck check = checkDebugLogSize(debugLogFilePath_, context_.radioDebug(), context_.rotorDebug());
  if (!check.turnDebugSwitchesOff && check.notifications.isEmpty()) return;
  postMain([this, check] {
    for (const QString& text : check.notifications)
      notifications_.showNotificationWithTitle(QStringLiteral("Debug Log"), text);
    if (check.turnDebugSwitchesOff) {
      context_.setRadioDebug(false);
      context_.setRotorDebug(false);
      if (debugSwitchesOff) debugSwitchesOff();
    }
  });
}

// The flag allows one pending midnight at a time; it is cleared when the delay ends, so that the
// check after it can schedule the next.
void MainLoop::scheduleMidnightAction() {
  if (midnightActionScheduled_) {
    logLine("scheduleMidnightAction:already scheduled");
    return;
  }
  const QDateTime now = wallDateTime();
  const QDateTime midnight = nextMidnight(now);
  const double delay = static_cast<double>(now.msecsTo(midnight)) / 1000.0;
  midnightActionScheduled_ = true;
  const QLocale locale(QLocale::English, QLocale::UnitedStates);
  logLine(QStringLiteral("scheduleMidnightAction: %1 at %2 %3 seconds")
              .arg(locale.toString(midnight.date(), QLocale::LongFormat),
                   locale.toString(midnight.time(), QLocale::LongFormat), QString::asprintf("%0.1f", delay)));
  auto alive = alive_;
  mainQueue().postAfter(delay, [this, alive] {
    if (!*alive) return;
    midnightActionScheduled_ = false;
    if (elementUpdates_.autoUpdateKepsEnabled()) doMidnightAction();
  });
}

void MainLoop::doMidnightAction() {
  midnightActionScheduled_ = false;
  static std::mt19937 random{std::random_device{}()};
  // The 32-bit draw is scaled to 2 up to just under 300 s, so programs waking at the same midnight
  // don't all ask the server together. A draw of 2147483648 gives 2 + 149 = 151 s.
  const double delay = 2.0 + 298.0 * static_cast<double>(static_cast<uint32_t>(random())) / 4294967296.0;
  logLine(QString::asprintf("doMidnightAction:delay:%0.1f seconds", delay));
  auto alive = alive_;
  mainQueue().postAfter(delay, [this, alive] {
    if (!*alive) return;
    // The next midnight once the server has answered and a download has started.
    elementUpdates_.newerKepsOnServer([this, alive](bool newer) {
      if (!*alive) return;
      if (newer) {
        elementUpdates_.showAutoUpdateText(QStringLiteral("Updating"));
        elementUpdates_.downloadKeps();
      }
      scheduleMidnightAction();
    });
  });
}

// Minutes of virtual time per slider unit: 1 plain, 24 with Alt, 120 with Ctrl, and a sixth with
// Shift, about 10 s.
double MainLoop::timeScaleMultiplier(SlideModifier modifier) {
  switch (modifier) {
    case SlideModifier::Alt: return 24.0;
    case SlideModifier::Ctrl: return 120.0;
    case SlideModifier::Shift: return 0.166667;
    case SlideModifier::None: break;
  }
  return 1.0;
}

// The test truncates towards zero, so values between -1 and 1 count as the present. With Ctrl, 10
// gives 10 * 120 * 60 = 72000 s, 20 hours ahead.
double MainLoop::virtualTimeOffset(double sliderValue) const {
  if (static_cast<long>(sliderValue) == 0) return 0.0;
  return sliderValue * timeScaleMultiplier_ * 60.0;
}

double MainLoop::timeSlid(double sliderValue, SlideEvent event, SlideModifier modifier) {
  // Ends sliding for all three ways out: release, click without drag, and the quiet second after
  // the last Step. It does not test alive_, so delayed callers do that first.
  auto handOver = [this] {
    context_.setTimeSliding(false);
    maps_.timeSlidingDone();
    const SatellitePtr main = context_.mainSatObj();
    tick_.handleNewSatellite(main);
    if (main) radio_.updateVFOPanel(*main);
  };

  if (event == SlideEvent::MouseDown) {
    context_.setTimeSliding(true);
    maps_.timeSlidingStarted();
    auto alive = alive_;
    // Catches a press whose release never arrived. After a normal release timeSliding is already
    // false; with the button still down, the release will end it.
    mainQueue().postAfter(1.0, [this, alive, handOver] {
      if (!*alive || !context_.timeSliding()) return;
      if (status_.leftMouseButtonDown()) return;
      logLine("timeSlid:slider clicked not dragged");
      handOver();
    });
  }

  if (event == SlideEvent::Step) {
    if (!context_.timeSliding()) {
      context_.setTimeSliding(true);
      maps_.timeSlidingStarted();
    }
    const uint64_t step = ++slideSteps_;
    auto alive = alive_;
    mainQueue().postAfter(1.0, [this, alive, handOver, step] {
      // Only the latest step's timer acts. With steps at 0, 0.4 and 0.8 s, the first two find
      // slideSteps_ at 3 and return; the third hands over at 1.8 s.
      if (!*alive || step != slideSteps_ || !context_.timeSliding()) return;
      if (status_.leftMouseButtonDown()) return;
      handOver();
    });
  }

  // Set before virtualTimeOffset below, which reads the member.
  timeScaleMultiplier_ = timeScaleMultiplier(modifier);
  if (context_.getSiteRec().wants_speech) speech_.dumpSpeechBuffer();
  if (sliderValue != 0 && std::fabs(sliderValue) < 5.0) sliderValue = 0;  // dead band around the present
  context_.setVirtualTimeOffsetSeconds(virtualTimeOffset(sliderValue));

  // Positions are calculated before the heartbeat work and the maps that show them. Waiting for
  // the timers could leave the Sun up to 5 s behind the slider.
  postMain([this] {
    cycle_.satCalcTask(false);
    cycle_.sunCalcTask(true);
    mainTimerTasks();
    const SatellitePtr main = context_.mainSatObj();
    if (main) radio_.updateVFOPanel(*main);
    maps_.mapTask();
    maps_.updateHorizonView();
  });

  if (event == SlideEvent::MouseUp) handOver();
  return sliderValue;
}

}  // namespace zm
