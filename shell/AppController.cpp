/*
 * Holds the state the shell's parts share: settings, work queues, the site, the chosen satellites
 * and the program's time. The constructor creates the queues, fills the site record and stamps the
 * start time before anything else uses them. Single values are read and replaced under
 * stateMutex_, while the satellite dictionary and array have timed locks of their own, so those
 * lookups can fail and callers must expect it.
 */
#include "shell/AppController.h"

#include "foundation/FileHelpers.h"
#include "orbit/model/ProgramTime.h"
#include "orbit/propagation/Squint.h"
#include "platform/dispatch/Scheduler.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace zm {

AppPaths AppPaths::standard() {
  AppPaths p;
  p.dataPath = paths::dataFilesFolder();
  p.resourcesPath = paths::resourcesFolder();
  p.userKepsPath = paths::userKeplerFile();
  p.userModesPath = paths::userModesFile();
  p.debugPath = paths::debugLogFolder();
  p.scriptsPath = paths::scriptsFolder();
  p.logPath = paths::logFilesFolder();
  p.snapShotPath = paths::snapShotsFolder();
  // The logger's reference-data cache (dxcc.plist), which the start-up makes when missing.
  p.dataCachePath = paths::lorvexCacheFolder() + "/Cached Data/";
  return p;
}

// The enum value is the index, so the labels must stay in the order of Queue, and a new queue
// needs its label at the matching place. The index is not checked.
const char* AppController::queueLabel(Queue q) {
  static const char* const kLabels[] = {
      "com.brambleworks.zmfc_speech_queue",          "com.brambleworks.zmfc_throb_queue",
      "com.brambleworks.zmfc_sun_calculations_queue", "com.brambleworks.zmfc_sat_calculations_queue",
      "com.brambleworks.zmfc_tune_radio_queue",      "com.brambleworks.zmfc_move_rotors_queue",
      "com.brambleworks.zmfc_shutdown_queue",        "com.brambleworks.zmfc_download_queue",
      "com.brambleworks.zm_gatedway_queue",          "com.brambleworks.zm_heart_beat_queue",
      "com.brambleworks.zm_sun_queue",               "com.brambleworks.zm_rotor_queue",
      "com.brambleworks.zm_sat_queue",               "com.brambleworks.zm_map_queue",
      "com.brambleworks.zm_predictions_queue",       "com.brambleworks.zm_maintenance_queue",
      // The operator's pass script, which may take up to its time limit, off the tracking tick.
      "com.brambleworks.zm_pass_script_queue",
  };
  return kLabels[static_cast<size_t>(q)];
}

AppController::AppController(AppPaths paths)
    : paths_(std::move(paths)), defaults_(std::make_unique<Defaults>(QString::fromLatin1(kSettingsDomain))) {
  writeSettingsAsOperatorFiles();
  for (size_t i = 0; i < queues_.size(); ++i)
    queues_[i] = std::make_unique<SerialQueue>(queueLabel(static_cast<Queue>(i)));
  initialiseSiteRecState(mSite);
  _startupTime = scheduler().wallNow();
  // The stamps begin at the start-up time and not at zero, so an interval measured before the
  // first event counts from the launch.
  for (Atomic<double>* stamp : {&_lastFindSat, &_lastSelenarCommand, &_last2DMapUpdate,
                                &_lastRadioUpdate, &_lastRadioFlash, &_lastRadioStat, &_lastRotorFlash,
                                &lastRotorCommand, &lastReadBackCommand})
    *stamp = static_cast<double>(_startupTime);
  // Must run before the next line, which takes the program's start from mTimeBaseSecs.
  setProgramTimeFromClock();
  mProgramStartSecs = static_cast<unsigned>(static_cast<double>(mTimeBaseSecs));
  _satelliteModes.setUserModesPath(paths_.userModesPath);
}

AppController::~AppController() {
  // The queues finish what they hold before the state they use goes (a queue left behind at the exit
  // bound is not waited for); delayed tasks still armed for them are dropped when they fall due.
  for (auto& q : queues_) q.reset();
}

double AppController::timeBase() const { return zm::timeBase(); }

void AppController::setProgramTimeFromClock() {
  // The virtual offset shifts the whole program's clock: 3600 puts it one hour ahead. mCurrentTime
  // is derived from the same value, so the two agree.
  mTimeBaseSecs = timeBase() + _virtualTimeOffsetSeconds;
  mCurrentTime = epochTime(mTimeBaseSecs);
}

double AppController::fractionalJulianDate() const { return zm::fractionalJulianDate(_virtualTimeOffsetSeconds); }

// Returns a copy of the pointer taken under the mutex, so a concurrent setMainSatObj cannot
// disturb the read. The lock covers the pointer, not the satellite's own fields.
SatellitePtr AppController::mainSatObj() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return _mainSatObj;
}

void AppController::setMainSatObj(SatellitePtr sat) {
  std::lock_guard<std::mutex> lock(stateMutex_);
  _mainSatObj = std::move(sat);
}

SatellitePtr AppController::predictionsSatObj() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return _predictionsSatObj;
}

void AppController::setPredictionsSatObj(SatellitePtr sat) {
  std::lock_guard<std::mutex> lock(stateMutex_);
  _predictionsSatObj = std::move(sat);
}

QString AppController::versionString() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return _versionString;
}

void AppController::setVersionString(const QString& v) {
  std::lock_guard<std::mutex> lock(stateMutex_);
  _versionString = v;
}

// Fixed English names counted from zero, so January is entry 0.
QStringList AppController::month_names() const {
  return {"January", "February", "March",     "April",   "May",      "June",
          "July",    "August",   "September", "October", "November", "December"};
}

// Looks the name up in upper case, so the case of the argument does not matter but the
// dictionary's keys must be upper case. Null can mean an empty name, an unknown satellite or a
// lock not had within 500 ms; the last is logged.
SatellitePtr AppController::findSatellite(const QString& name) {
  if (name.isEmpty()) return nullptr;
  if (!acquireWithin(_allSatsDictionaryLock, std::chrono::milliseconds(500))) {
    logLine("findSatellite:failed to lock satellite dictionary");
    return nullptr;
  }
  SatellitePtr sat = _allSatellitesDictionary.value(name.toUpper());
  _allSatsDictionaryLock.unlock();
  return sat;
}

// No value means the lock was not obtained, which differs from an empty list. The list is copied
// while the guard holds the lock, so the caller can walk it without one.
std::optional<std::vector<SatellitePtr>> AppController::allSatellitesArray(const QString& callerLabel) {
  TimedLockGuard lock(&_allSatsArrayLock, callerLabel, QStringLiteral("satArray"));
  if (!lock) return std::nullopt;
  return _allSatellitesArray;
}

// Derives the site's point on the globe from its latitude and longitude in radians, so it has to
// run again after either changes.
void AppController::siteCalculations() {
  const auto g = mSite.geometry();
  const geom3d::Point3D p = orbit::globePoint(g->siteLatRads, g->siteLongRads);
  mSite.setSitePosition(p.x, p.y, p.z);
}

}  // namespace zm
