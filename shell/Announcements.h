#pragma once
// Everything the station says or rings goes through one queue of announcement records, guarded by the
// speech lock. A one-second timer on the speech queue plays the oldest record: the gateway's
// push-to-talk (and channel wait) when it is to be transmitted, its sound, then its text. The pass
// warnings build their records here.

#include "foundation/TimedLock.h"
#include "platform/dispatch/RepeatingTimer.h"
#include "shell/ports/RotorPort.h"
#include "shell/ports/ServiceViewsPort.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zm {

class Executor;
class Gateway;
class SatelliteObject;
class ShellContext;
class SpeechSynthesizer;

class announcement {
 public:
  int32_t sound() const { return sound_; }
  void setSound(int32_t s) { sound_ = s; }
  bool transmit() const { return transmit_; }
  void setTransmit(bool on) { transmit_ = on; }
  bool waitForCOR() const { return waitForCOR_; }
  void setWaitForCOR(bool on) { waitForCOR_ = on; }
  const QString& text() const { return text_; }
  void setText(const QString& t) { text_ = t; }

 private:
  int32_t sound_ = 0;  // 0 none, 1 announce, 2 AOS, 3 LOS, 4 rotor, 5 park
  bool transmit_ = false;
  bool waitForCOR_ = false;
  QString text_;
};

enum AnnouncementSound : int32_t { kNoSound = 0, kAnnounceSound = 1, kAosSound = 2, kLosSound = 3, kRotorSound = 4, kParkSound = 5 };

// The spoken duration of an interval of seconds (whole hours, minutes and, with the flag, seconds).
QString timeToAOSString(bool showSeconds, double seconds);
// The speakable name, else the name, else "Unknown Satellite".
QString fixedSatName(const SatelliteObject& sat);

class Announcements {
 public:
  // gateway may be null (no gateway feature). The rotor is readied before a pass; the views show
  // the speech switch.
  Announcements(ShellContext& state, Lock& speechLock, Gateway* gateway, RotorPort& rotor, ServiceViewsPort& views);
  ~Announcements();

  // Appends a record; dropped when the lock is not had within 5 s.
  void enqueue(const announcement& record);
  // Speaks the text with the announce sound (for short notices of other parts).
  void announce(const QString& text, int32_t sound = kNoSound);
  // The records waiting, oldest first (copied under the lock; empty when it was not obtained).
  std::vector<announcement> announcements();
  void dumpSpeechBuffer();

  void startSpeechQueue(Executor& speechQueue);
  void stopSpeechQueue();
  void announcementBlock();
  void makeTheAnnouncement(const announcement* record);

  // The Speech menu item.
  void speechChanged();

  // Warnings.
  void visibleWarning(SatelliteObject& sat);
  void noLongerVisibleWarning(SatelliteObject& sat);
  void overheadWarning(SatelliteObject& sat);
  void minuteWarnings(SatelliteObject& sat);
  void scheduleWarning(SatelliteObject& sat);
  void nextSatelliteAnnouncement(SatelliteObject& sat);

  int mWarningIntervalMinutes() const { return warningMinute_.load(); }

  // Outside parts. The synthesizer and the sounds are used on the main queue and asked from the
  // speech queue.
  SpeechSynthesizer* synthesizer = nullptr;
  std::function<void(int32_t sound)> playSound;    // on the main queue
  std::function<bool()> soundsPlaying;             // any of the five sounds is playing
  std::function<void(bool visible, SatelliteObject& sat)> passScript;
  std::function<void()> beep;
  std::function<void(bool on)> storeSpeech;        // the "speech" setting
  // Runs the task on the main queue after the delay (seconds).
  std::function<void(double delay, std::function<void()> task)> onMainAfter;
  // Blocks the speech queue for the seconds.
  std::function<void(double seconds)> sleepFor;
  // Seconds for the channel wait.
  std::function<double()> monotonicNow;
  // UTC wall-clock seconds (the overhead warning's minute).
  std::function<double()> wallNow;

  // The synthesizer is speaking (the termination request waits for it).
  bool speaking() const;

 private:
  bool playing() const;
  // Polls until done, at most `longest` seconds of sleeps; false when it gave up.
  bool waitUntil(const std::function<bool()>& done, double longest = kLongestWait);
  // A sound that never reports its end does not hold the queue longer than this.
  static constexpr double kLongestWait = 600.0;
  static constexpr double kLongestSoundWhileKeyed = 30.0;

  ShellContext& state_;
  Lock& lock_;
  Gateway* gateway_;
  RotorPort& rotor_;
  ServiceViewsPort& views_;
  std::vector<announcement> queue_;  // guarded by lock_
  std::atomic<int> warningMinute_{-1};
  std::atomic<double> speakingUntil_{0};  // steady seconds: the bound of the text last handed to the synthesizer
  std::shared_ptr<RepeatingTimer> timer_;
};

}  // namespace zm
