#pragma once
// The shell's view of the application controller: the ShellContext that the tick, the calculation
// cycle, the selection, the main loop, the settings and the start-up work through, answered from the
// controller's fields. The few shell fields the controller does not hold yet (the live VFO record,
// the radio's driver, error count and debug switches, the station callsign) live here.

#include "shell/AppController.h"
#include "shell/ShellContext.h"

#include <atomic>

namespace zm {

class ControllerContext final : public ShellContext {
 public:
  explicit ControllerContext(AppController& app) : app_(app) {}

  bool programRunning() const override { return app_.program_running; }
  void setProgramRunning(bool on) override { app_.program_running = on; }
  bool programQuitting() const override { return app_.program_quitting; }
  void setProgramQuitting(bool on) override { app_.program_quitting = on; }
  bool programReloading() const override { return app_.program_reloading; }
  void setProgramReloading(bool on) { app_.program_reloading = on; }
  bool startUpComplete() const override { return app_._startUpComplete; }
  void setStartUpComplete(bool on) override { app_._startUpComplete = on; }

  SiteRec& getSiteRec() override { return app_.getSiteRec(); }
  VFORecord& mVFO() override { return mVFO_; }

  SatellitePtr mainSatObj() const override { return app_.mainSatObj(); }
  void setMainSatObj(SatellitePtr sat) override { app_.setMainSatObj(std::move(sat)); }
  SatellitePtr findSatellite(const QString& name) override;
  std::optional<std::vector<SatellitePtr>> allSatellitesArray(const QString& callerLabel) override {
    return app_.allSatellitesArray(callerLabel);
  }
  std::vector<SatellitePtr>& trackedSatsArray() override { return app_.trackedSatsArray(); }
  Lock* trackedSatsArrayLock() override { return app_.trackedSatsArrayLock(); }
  // Replaces the catalogue list and its index (both locks, array first); for tools and tests that
  // build satellites by hand.
  bool setCatalogue(std::vector<SatellitePtr> satellites);

  bool useTrackList() const override { return app_.mUseTrackList; }
  void setUseTrackList(bool on) override { app_.mUseTrackList = on; }
  double radioUpdatesPerSecond() const override { return app_.radio_updates_per_second; }
  void setRadioUpdatesPerSecond(double rate) override { app_.radio_updates_per_second = rate; }
  double lastSelenarCommand() const override { return app_._lastSelenarCommand; }
  void setLastSelenarCommand(double wallSeconds) override { app_._lastSelenarCommand = wallSeconds; }
  bool newSatellite() const override { return app_.newSatellite; }
  void setNewSatellite(bool on) override { app_.newSatellite = on; }
  int radioErrors() const override { return radioErrors_; }
  void setRadioErrors(int errors) override { radioErrors_ = errors; }

  double timeBaseSecs() const override { return app_.mTimeBaseSecs; }
  void setTimeBaseSecs(double seconds) override { app_.mTimeBaseSecs = seconds; }
  double currentTime() const override { return app_.mCurrentTime; }
  void setCurrentTime(double dayNumber) override { app_.mCurrentTime = dayNumber; }
  double virtualTimeOffsetSeconds() const override { return app_._virtualTimeOffsetSeconds; }
  void setVirtualTimeOffsetSeconds(double seconds) override { app_._virtualTimeOffsetSeconds = seconds; }
  bool timeSliding() const override { return app_._timeSliding; }
  void setTimeSliding(bool on) override { app_._timeSliding = on; }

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
  AppController& app_;
  VFORecord mVFO_;
  std::atomic<int> radioErrors_{0};
  std::atomic<int> radioDriver_{0};
  std::atomic<bool> radioDebug_{false};
  std::atomic<bool> rotorDebug_{false};
  std::atomic<bool> gatewayDebug_{false};
  LockedText stationCallSign_{QStringLiteral("N0CALL")};
};

}  // namespace zm
