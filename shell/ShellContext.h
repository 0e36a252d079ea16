#pragma once
// What the shell's periodic work reads and writes of the controller's shared state: the life-cycle
// flags, the site and VFO records, the catalogue, the tracked list with its lock and the loop state.
// The controller implements it; the tick, the calculation cycle, the selection, the main loop, the
// settings and the start-up reach the state only through it, from any queue (every scalar is read and
// written whole).

#include "foundation/TimedLock.h"
#include "orbit/model/SatelliteObject.h"
#include "orbit/model/SiteRec.h"
#include "station/radio/VFORecord.h"

#include <QString>

#include <optional>
#include <vector>

namespace zm {

class ShellContext {
 public:
  virtual ~ShellContext() = default;

  // Life cycle.
  virtual bool programRunning() const = 0;
  virtual void setProgramRunning(bool on) = 0;
  virtual bool programQuitting() const = 0;
  virtual void setProgramQuitting(bool on) = 0;
  virtual bool programReloading() const = 0;
  virtual bool startUpComplete() const = 0;
  virtual void setStartUpComplete(bool on) = 0;

  // The embedded records.
  virtual SiteRec& getSiteRec() = 0;
  virtual VFORecord& mVFO() = 0;

  // The catalogue and the main satellite.
  virtual SatellitePtr mainSatObj() const = 0;
  virtual void setMainSatObj(SatellitePtr sat) = 0;
  // By name, case-insensitive; nullptr when missing or the index lock was not obtained.
  virtual SatellitePtr findSatellite(const QString& name) = 0;
  // The catalogue in file order, copied under its lock; nothing when the lock was not obtained.
  virtual std::optional<std::vector<SatellitePtr>> allSatellitesArray(const QString& callerLabel) = 0;
  // The tracked list; iterate or replace it only while holding trackedSatsArrayLock().
  virtual std::vector<SatellitePtr>& trackedSatsArray() = 0;
  virtual Lock* trackedSatsArrayLock() = 0;

  // Loop state.
  virtual bool useTrackList() const = 0;
  virtual void setUseTrackList(bool on) = 0;
  virtual double radioUpdatesPerSecond() const = 0;
  virtual void setRadioUpdatesPerSecond(double rate) = 0;
  // Wall-clock seconds of the last rotate command of the moon companion.
  virtual double lastSelenarCommand() const = 0;
  virtual void setLastSelenarCommand(double wallSeconds) = 0;
  virtual bool newSatellite() const = 0;
  virtual void setNewSatellite(bool on) = 0;
  virtual int radioErrors() const = 0;
  virtual void setRadioErrors(int errors) = 0;

  // Program time as the calculation last set it, its day number, and the time slider's offset.
  virtual double timeBaseSecs() const = 0;
  virtual void setTimeBaseSecs(double seconds) = 0;
  virtual double currentTime() const = 0;
  virtual void setCurrentTime(double dayNumber) = 0;
  virtual double virtualTimeOffsetSeconds() const = 0;
  virtual void setVirtualTimeOffsetSeconds(double seconds) = 0;
  virtual bool timeSliding() const = 0;
  virtual void setTimeSliding(bool on) = 0;

  // Radio and rotor choices and the debug switches.
  virtual int radioDriver() const = 0;
  virtual void setRadioDriver(int driver) = 0;
  virtual bool radioDebug() const = 0;
  virtual void setRadioDebug(bool on) = 0;
  virtual bool rotorDebug() const = 0;
  virtual void setRotorDebug(bool on) = 0;
  virtual bool gatewayDebug() const = 0;
  virtual void setGatewayDebug(bool on) = 0;

  virtual QString stationCallSign() const = 0;
  virtual void setStationCallSign(const QString& callSign) = 0;
};

}  // namespace zm
