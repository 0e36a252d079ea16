#pragma once
// The hub of the main program: it owns the shared state (the satellite catalogue with its locks,
// the tracked list, the modes, the site record, program time, the life-cycle flags), the serial
// queues and the named locks; the subsystem controllers are built on it and reach that state
// through its accessors. It needs no window: windows attach to it, and tests build it alone.

#include "shell/SiteRec.h"
#include "foundation/TimedLock.h"
#include "orbit/catalogue/ModesFile.h"
#include "orbit/catalogue/NameTranslation.h"
#include "orbit/model/AtomicField.h"
#include "orbit/model/SatelliteObject.h"
#include "platform/defaults.h"
#include "platform/dispatch/SerialQueue.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace zm {

// The folders and files the controller works with. Start-up fills them from the platform's table;
// tests point them at temporary folders.
struct AppPaths {
  QString dataPath;       // data_files
  QString resourcesPath;  // the shipped resources
  QString userKepsPath;   // the user's own element file
  QString userModesPath;  // the user's own modes file
  QString debugPath, scriptsPath, logPath, snapShotPath, dataCachePath;
  static AppPaths standard();
};

class AppController {
 public:
  static constexpr const char* kSettingsDomain = "com.brambleworks.Zelmora";

  explicit AppController(AppPaths paths = AppPaths::standard());
  ~AppController();
  AppController(const AppController&) = delete;
  AppController& operator=(const AppController&) = delete;

  // Life-cycle flags and loop state (read from every queue).
  Atomic<bool> program_running;
  Atomic<bool> program_quitting;
  Atomic<bool> program_reloading;
  Atomic<bool> _startUpComplete;
  Atomic<bool> _midnightActionScheduled;
  Atomic<bool> _pendingTuneOperation;
  Atomic<bool> _sat_table_force_layout{true};
  Atomic<bool> newSatellite;
  Atomic<bool> mUseTrackList;
  Atomic<bool> _timeSliding;
  Atomic<double> _timeScaleMultiplier;
  Atomic<double> _virtualTimeOffsetSeconds;
  Atomic<double> mTimeBaseSecs;
  Atomic<unsigned> mProgramStartSecs;
  Atomic<double> mCurrentTime;
  Atomic<double> radio_updates_per_second{1.0};
  Atomic<int> mWarningIntervalMinutes;
  Atomic<long> _mapTab;
  Atomic<long> _satHorizonTab;
  Atomic<int> cameraPOV;  // of the 3D scene record: 2 looks from behind the main satellite
  Atomic<long> _modalAlertReturn;
  // Throttling time stamps, wall-clock seconds.
  Atomic<double> _startupTime, _lastFindSat, _lastSelenarCommand, _last2DMapUpdate, _lastRadioUpdate,
      _lastRadioFlash, _lastRadioStat, _lastRotorFlash, lastRotorCommand, lastReadBackCommand;

  bool startUpComplete() const { return _startUpComplete; }

  // Program time.
  double timeBase() const;                                   // program seconds of the real clock
  double getCurrentTime() const { return mCurrentTime; }     // day number of the cycle in progress
  // Sets mTimeBaseSecs from the clock plus the virtual offset, and mCurrentTime from it.
  void setProgramTimeFromClock();
  double fractionalJulianDate() const;

  // The site record.
  SiteRec& getSiteRec() { return mSite; }

  // The catalogue. The array and its dictionary change only under both locks, array lock first.
  SatellitePtr mainSatObj() const;
  void setMainSatObj(SatellitePtr sat);
  SatellitePtr predictionsSatObj() const;
  void setPredictionsSatObj(SatellitePtr sat);
  // By upper-cased name; nullptr for an empty or unknown name or when the dictionary lock was not had
  // within 0.5 s (logged).
  SatellitePtr findSatellite(const QString& name);
  // A copy of the catalogue list taken under its lock; nothing when the lock was not had.
  std::optional<std::vector<SatellitePtr>> allSatellitesArray(const QString& callerLabel);
  // The collections themselves, for holders of their locks.
  std::vector<SatellitePtr>& allSatellitesArrayLocked() { return _allSatellitesArray; }
  QHash<QString, SatellitePtr>& allSatellitesDictionaryLocked() { return _allSatellitesDictionary; }
  std::vector<SatellitePtr>& trackedSatsArray() { return _trackedSatsArray; }
  Lock* allSatsArrayLock() { return &_allSatsArrayLock; }
  Lock* allSatsDictionaryLock() { return &_allSatsDictionaryLock; }
  Lock* trackedSatsArrayLock() { return &_trackedSatsArrayLock; }
  Lock* speechLock() { return &_speechLock; }
  Lock* rotorLock() { return &_rotorLock; }
  Lock* rotctlLock() { return &_rotctlLock; }

  // The modes catalogue and the satellite-name tables (main thread).
  ModesCatalogue& satelliteModes() { return _satelliteModes; }
  SatNameTranslator& satNameTranslator() { return _satNameTranslator; }

  // Folders, version, settings.
  const AppPaths& paths() const { return paths_; }
  QString dataPath() const { return paths_.dataPath; }
  QString snapShotPath() const { return paths_.snapShotPath; }
  QString dataCachePath() const { return paths_.dataCachePath; }
  void setDataPath(const QString& p) { paths_.dataPath = p; }
  void setDebugPath(const QString& p) { paths_.debugPath = p; }
  void setScriptsPath(const QString& p) { paths_.scriptsPath = p; }
  void setLogPath(const QString& p) { paths_.logPath = p; }
  void setSnapShotPath(const QString& p) { paths_.snapShotPath = p; }
  void setDataCachePath(const QString& p) { paths_.dataCachePath = p; }
  QString versionString() const;
  void setVersionString(const QString& v);
  QStringList month_names() const;
  Defaults& defaults() { return *defaults_; }

  // The serial queues, by the labels of the program.
  enum class Queue {
    speech, throb, sunCalculations, satCalculations, tuneRadio, moveRotors, shutdown, download,
    gateway, heartBeat, sun, rotor, sat, map, predictions, maintenance, passScript, count
  };
  SerialQueue& queue(Queue q) { return *queues_[static_cast<size_t>(q)]; }
  SerialQueue& zmfc_sun_calculations_queue() { return queue(Queue::sunCalculations); }
  SerialQueue& zmfc_sat_calculations_queue() { return queue(Queue::satCalculations); }
  SerialQueue& zmfc_download_queue() { return queue(Queue::download); }
  static const char* queueLabel(Queue q);

  // What the shell and the orbit code need of the maps and contacts until those are attached.
  // siteCalculations: the site's point on the unit globe, for the squint.
  void siteCalculations();

 private:
  AppPaths paths_;
  std::unique_ptr<Defaults> defaults_;
  SiteRec mSite;

  mutable std::mutex stateMutex_;  // the main and predictions satellites, the version text
  SatellitePtr _mainSatObj;
  SatellitePtr _predictionsSatObj;
  QString _versionString;

  Lock _speechLock;
  Lock _rotorLock;
  Lock _allSatsArrayLock;
  Lock _trackedSatsArrayLock;
  Lock _allSatsDictionaryLock;
  Lock _rotctlLock;
  std::vector<SatellitePtr> _allSatellitesArray;
  QHash<QString, SatellitePtr> _allSatellitesDictionary;
  std::vector<SatellitePtr> _trackedSatsArray;
  ModesCatalogue _satelliteModes;
  SatNameTranslator _satNameTranslator;

  std::array<std::unique_ptr<SerialQueue>, static_cast<size_t>(Queue::count)> queues_;
};

}  // namespace zm
