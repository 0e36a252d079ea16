/*
 * Holds the values that the shell's queues share, with protection chosen by kind. Single numbers
 * and flags are atomics, read and written without a lock; the main satellite, the catalogue and
 * the call sign are locked inside their own methods. The tracked list and the site and VFO records
 * are handed out by reference, so their protection is up to the caller. No setter touches another
 * field, so values that belong together must be set one by one.
 */
#pragma once
// The shared state of the shell in one object: the life-cycle flags, the site and VFO records, the
// catalogue with its two locks, the tracked list with its lock, and the loop state. It stands for the
// controller's fields where no controller is attached (tests, benchmarks, and the program until the
// controller owns them).

#include "app/ShellContext.h"

#include <QHash>

#include <atomic>
#include <mutex>

namespace zm {

// The mutex and atomics make this type impossible to copy, so it is passed by reference.
class ShellState final : public ShellContext {
 public:
  ShellState();

  // These four flags are independent: setting programQuitting, for instance, leaves programRunning
  // as it was.
  bool programRunning() const override { return programRunning_; }
  void setProgramRunning(bool on) override { programRunning_ = on; }
  bool programQuitting() const override { return programQuitting_; }
  void setProgramQuitting(bool on) override { programQuitting_ = on; }
  bool programReloading() const override { return programReloading_; }
  void setProgramReloading(bool on) { programReloading_ = on; }
  bool startUpComplete() const override { return startUpComplete_; }
  void setStartUpComplete(bool on) override { startUpComplete_ = on; }

  // Both return the live record without a lock, so a write through the reference is at once
  // visible to every other holder.
  SiteRec& getSiteRec() override { return site_; }
  VFORecord& mVFO() override { return vfo_; }

  // The pointer is copied out under the mutex, so a reader gets the old satellite or the new one
  // whole.
  SatellitePtr mainSatObj() const override;
  void setMainSatObj(SatellitePtr sat) override;
  SatellitePtr findSatellite(const QString& name) override;
  // An empty optional means the lock was not obtained; an empty vector means the catalogue has no
  // satellites.
  std::optional<std::vector<SatellitePtr>> allSatellitesArray(const QString& callerLabel) override;
  // No method here takes the tracked list's lock. A caller takes trackedSatsArrayLock() itself and
  // holds it for as long as it uses the reference.
  std::vector<SatellitePtr>& trackedSatsArray() override { return tracked_; }
  Lock* trackedSatsArrayLock() override { return &trackedLock_; }

  // Replaces the catalogue (both locks taken, array first).
  bool setCatalogue(std::vector<SatellitePtr> satellites);

  bool useTrackList() const override { return useTrackList_; }
  void setUseTrackList(bool on) override { useTrackList_ = on; }
  double radioUpdatesPerSecond() const override { return radioUpdatesPerSecond_; }
  void setRadioUpdatesPerSecond(double rate) override { radioUpdatesPerSecond_ = rate; }
  // Wall-clock seconds, on the same clock as scheduler().wallNow(), which the constructor stores
  // here.
  double lastSelenarCommand() const override { return lastSelenarCommand_; }
  void setLastSelenarCommand(double wallSeconds) override { lastSelenarCommand_ = wallSeconds; }
  bool newSatellite() const override { return newSatellite_; }
  void setNewSatellite(bool on) override { newSatellite_ = on; }
  // Reading the count and then setting it are two separate steps, so counting up should stay on
  // one thread.
  int radioErrors() const override { return radioErrors_; }
  void setRadioErrors(int errors) { radioErrors_ = errors; }

  // Each time value is atomic alone, not as a group: a reader may see a new currentTime beside an
  // old virtualTimeOffsetSeconds.
  double timeBaseSecs() const override { return timeBaseSecs_; }
  void setTimeBaseSecs(double seconds) override { timeBaseSecs_ = seconds; }
  double currentTime() const override { return currentTime_; }
  void setCurrentTime(double dayNumber) override { currentTime_ = dayNumber; }
  double virtualTimeOffsetSeconds() const override { return virtualTimeOffsetSeconds_; }
  void setVirtualTimeOffsetSeconds(double seconds) override { virtualTimeOffsetSeconds_ = seconds; }
  bool timeSliding() const override { return timeSliding_; }
  void setTimeSliding(bool on) override { timeSliding_ = on; }

  int radioDriver() const override { return radioDriver_; }
  void setRadioDriver(int driver) override { radioDriver_ = driver; }
  bool radioDebug() const override { return radioDebug_; }
  void setRadioDebug(bool on) override { radioDebug_ = on; }
  bool rotorDebug() const override { return rotorDebug_; }
  void setRotorDebug(bool on) override { rotorDebug_ = on; }
  bool gatewayDebug() const override { return gatewayDebug_; }
  void setGatewayDebug(bool on) override { gatewayDebug_ = on; }

  QString stationCallSign() const override { return stationCallSign_.get(); }
  void setStationCallSign(const QString& callSign) override { stationCallSign_.set(callSign); }

 private:
  std::atomic<bool> programRunning_{false};
  std::atomic<bool> programQuitting_{false};
  std::atomic<bool> programReloading_{false};
  std::atomic<bool> startUpComplete_{false};

  SiteRec site_;
  VFORecord vfo_;

  // Mutable because mainSatObj() is const and still has to lock.
  mutable std::mutex mainSatMutex_;
  SatellitePtr mainSat_;

  // Code that needs both catalogue locks takes the array's first, as setCatalogue() does; the
  // opposite order could leave two threads each holding the lock the other wants.
  Lock allSatsArrayLock_;        // "com.brambleworks.zm_all_satellites_array_lock"
  Lock allSatsDictionaryLock_;   // "com.brambleworks.zm_all_satellites_dictionary_lock"
  Lock trackedLock_;             // "com.brambleworks.zm_tracked_satellite_array_lock"
  std::vector<SatellitePtr> all_;
  // Filled only by setCatalogue(), together with all_; it can hold fewer entries, since names are
  // unique here.
  QHash<QString, SatellitePtr> byName_;
  std::vector<SatellitePtr> tracked_;

  std::atomic<bool> useTrackList_{false};
  std::atomic<double> radioUpdatesPerSecond_{1.0};
  std::atomic<double> lastSelenarCommand_{0};
  std::atomic<bool> newSatellite_{false};
  std::atomic<int> radioErrors_{0};
  std::atomic<double> timeBaseSecs_{0};
  std::atomic<double> currentTime_{0};
  std::atomic<double> virtualTimeOffsetSeconds_{0};
  std::atomic<bool> timeSliding_{false};
  std::atomic<int> radioDriver_{0};
  std::atomic<bool> radioDebug_{false};
  std::atomic<bool> rotorDebug_{false};
  std::atomic<bool> gatewayDebug_{false};
  // A QString does not fit in std::atomic, hence the locked holder; this text is returned until
  // setStationCallSign() is called.
  LockedText stationCallSign_{QStringLiteral("N0CALL")};
};

}  // namespace zm
