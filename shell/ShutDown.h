#pragma once
// Leaving the station in order when the operator quits: the termination request saves the settings
// and starts the shut-down thread, which parks the rotor when parking is on, tunes the radio to the
// "OnExit" channel, removes the stable device links and closes the radio and the rotors on their own
// queues, all within 10 s of its start; a safety reply 30 s after the request ends the run in any
// case.

#include "shell/Settings.h"
#include "shell/ShellContext.h"
#include "shell/ports/MapsPort.h"
#include "shell/ports/RadioPort.h"
#include "shell/ports/RotorPort.h"
#include "shell/ports/SpeechPort.h"
#include "orbit/model/ChannelObject.h"
#include "platform/bus.h"
#include "platform/dispatch/Executor.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace zm {

class ModesCatalogue;

struct ShutDownQueues {
  Executor& shutdown;
  Executor& radio;   // the radio's tuning queue
  Executor& rotor;   // the rotors' move queue
};

class ShutDown {
 public:
  // The replies to the termination request.
  enum class Reply { Cancel, Now, Later };

  ShutDown(ShellContext& context, RadioPort& radio, RotorPort& rotor, MapsPort& maps,
           SpeechPort& speech,
           Settings& settings, ModesCatalogue& modes, ShutDownQueues queues);
  ~ShutDown();

  // applicationShouldTerminate: (main thread). Later starts the shut-down thread and the safety reply;
  // the answer then comes through replyToApplicationShouldTerminate. A request that may not be
  // cancelled (the event loop has already ended) still returns the full-screen globe to the window
  // and then goes on.
  Reply applicationShouldTerminate(bool cancellable = true);
  // The request and, for Later, the main queue pumped until the answer (or the safety reply). True
  // when the program is to end; false when the request was cancelled.
  bool terminate(bool cancellable = true);
  // The shut-down thread (shut-down queue). onExit is the "OnExit" channel, taken on the main thread
  // where the modes live; nullptr when that mode is missing or disabled. lorvex: the bus's answer to
  // whether the sibling logger runs, asked at the request; empty: not asked, taken as not running.
  void shutDownThread(int radioDriver, bool radioDebug, int rotorDriver, bool rotorDebug, const ChannelPtr& onExit,
                      const bus::PresenceAnswer& lorvex = {});
  // The answer to a Later reply; the first one counts.
  void replyToApplicationShouldTerminate(bool yes);
  bool replied() const { return replied_; }
  // applicationWillTerminate: and cleanUpAndGo.
  void applicationWillTerminate();

  // The first channel of the enabled "OnExit" mode, or nullptr (main thread).
  ChannelPtr onExitChannel() const;
  // Whether a shut-down thread is waiting for a tuning to end (set while the "OnExit" tuning runs).
  bool pendingTuneOperation() const { return flags_->pendingTune; }

  // The time bounds, seconds of real time: the devices' bound counts from the start of the shut-down
  // thread, the safety reply from the request.
  double deviceBoundSeconds = 10.0;
  double safetyReplySeconds = 30.0;
  double pollSeconds = 0.033;

  // Filled by the shell; each may stay empty.
  std::function<void()> stopNetNotifications;
  // Whether a program runs: asked without waiting on the main thread, answered later to the shut-down
  // thread. Default: whether its bus name has an owner (the program itself is never called).
  std::function<bus::PresenceAnswer(const QString& name)> askIsRunning;
  std::function<void()> removeStableLinks;  // default: the stable serial-device links
  std::function<QString()> upTimeString;

 private:
  void tuneOnExitSerial(int radioDriver, bool radioDebug, const ChannelPtr& channel);
  void waitWhile(const std::function<bool()>& busy, double deadline);

  // The flags the device queues clear; shared with their tasks, which may end after this object
  // (a device that answers only after the exit bound).
  struct Flags {
    std::atomic<bool> pendingTune{false};
    std::atomic<bool> radioClosing{false};
    std::atomic<bool> rotorClosing{false};
  };

  ShellContext& context_;
  RadioPort& radio_;
  RotorPort& rotor_;
  MapsPort& maps_;
  SpeechPort& speech_;
  Settings& settings_;
  ModesCatalogue& modes_;
  ShutDownQueues queues_;
  std::shared_ptr<Flags> flags_ = std::make_shared<Flags>();
  std::atomic<bool> replied_{false};
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace zm
