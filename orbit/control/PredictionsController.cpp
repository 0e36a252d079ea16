/*
 * Writes satellite pass predictions to a text file in timed slices and keeps the second observer's
 * settings. activate or satellitePopupChanged puts a satellite copy in the application controller;
 * start takes it, writes the header, builds the run and arms a repeating timer. Each tick calls
 * predictionsTask, which appends the run's text and posts the date reached to the clock. The mutex
 * covers the timer, the path and the second location. The run and its file go unlocked: start
 * fills them before the timer exists, and stop frees them on the timer's own queue after
 * cancelling it.
 */
#include "orbit/control/PredictionsController.h"

#include "shell/AppShell.h"
#include "foundation/FileHelpers.h"
#include "foundation/TimedLock.h"
#include "platform/log.h"
#include "station/radio/FrequencyRules.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <utility>

namespace zm {

namespace {

// Simulated time per tick: one day is 86400 / 1000 = 86.4, so 87 slices, or about 8.7 s of real
// time.
constexpr int kSliceSeconds = 1000;
constexpr uint64_t kSliceIntervalNs = 100'000'000ULL;  // 0.1 s
constexpr uint64_t kSliceLeewayNs = 10'000'000ULL;     // 0.01 s

bool offeredForPredictions(const QString& name) {
  return name.compare(QLatin1String("OnExit"), Qt::CaseInsensitive) != 0 &&
         name.compare(QLatin1String("BetweenPasses"), Qt::CaseInsensitive) != 0;
}

}  // namespace

PredictionsController::PredictionsController(AppShell& shell, PredictionsClock& clock, SecondObserverListener& secondObserver)
    : shell_(shell), clock_(clock), secondObserver_(secondObserver) {}

// The flag drops first, so a picker update still waiting on the main queue returns before it
// touches this object. stop then waits for a slice in progress, which uses the members.
PredictionsController::~PredictionsController() {
  *alive_ = false;
  stop(false);
}

// Yields an empty list when the catalogue array is not available, so the caller needs no null
// check.
QStringList PredictionsController::predictionSatelliteNames() {
  QStringList names;
  const auto all = shell_.app.allSatellitesArray(QStringLiteral("predictWin_activate"));
  if (!all) return names;
  for (const SatellitePtr& sat : *all) {
    const QString name = sat->name();
    if (!name.isEmpty() && offeredForPredictions(name)) names << name;
  }
  return names;
}

QString PredictionsController::activate() {
  // Must come before the new copy is set, because stop clears the predictions satellite.
  if (isRunning()) stop(false);
  const SatellitePtr main = shell_.app.mainSatObj();
  if (!main) return {};
  shell_.app.setPredictionsSatObj(main->copy());
  return main->name();
}

void PredictionsController::satellitePopupChanged(const QString& title) {
  if (title.isEmpty()) return;
  const SatellitePtr sat = shell_.app.findSatellite(title);
  // An unknown title clears the predictions satellite, and start then refuses. A run in progress
  // is not affected, since it holds its own pointer in runSat_.
  shell_.app.setPredictionsSatObj(sat ? sat->copy() : nullptr);
}

SatellitePtr PredictionsController::predictionsSatObj() const { return shell_.app.predictionsSatObj(); }

QString PredictionsController::savedSecondaryLocation() const {
  return shell_.app.defaults().stringForKey(QString::fromLatin1(kSecondaryLocationKey));
}

bool PredictionsController::savedUseSecondaryLocation() const {
  return shell_.app.defaults().boolForKey(QString::fromLatin1(kUseSecondaryLocationKey));
}

void PredictionsController::prefsChanged(const QString& locationTitle, bool useSecondLocation) {
  Defaults& d = shell_.app.defaults();
  d.setValue(QString::fromLatin1(kSecondaryLocationKey), locationTitle);
  d.setValue(QString::fromLatin1(kUseSecondaryLocationKey), useSecondLocation);
  setUpSecondaryObserver(locationTitle, useSecondLocation);
}

void PredictionsController::setUpSecondaryObserver() {
  setUpSecondaryObserver(savedSecondaryLocation(), savedUseSecondaryLocation());
}

void PredictionsController::setUpSecondaryObserver(const QString& locationTitle, bool useSecondLocation) {
  useSecondLocation_ = useSecondLocation;
  bool show = false;
  // Stays 0 when no location is found, so 0 means the first location only while show is true.
  int index = 0;
  if (useSecondLocation && locations_) {
    const auto snapshot = locations_->snapshot();
    if (const std::optional<Location> found = locations_->findLocationByKey(locationTitle)) {
      const auto& list = snapshot->locations;
      for (size_t i = 0; i < list.size(); ++i) {
        // The lookup gives the location but not its place, so the list is searched again by key,
        // ignoring case; a match on the third entry gives index 2.
        if (list[i].key.compare(found->key, Qt::CaseInsensitive) == 0) {
          index = static_cast<int>(i);
          break;
        }
      }
      // The lock ends with this block, before the listener is called, so a listener may call
      // secondaryLocation without blocking on the same mutex.
      std::lock_guard<std::mutex> lock(mutex_);
      secondaryLocation_ = found;
      show = true;
    }
  }
  showCityOtherObserver_ = show;
  otherObserverIndex_ = index;
  // Told on every call, also when nothing is shown, so a marker can be removed. The fields are
  // stored first, so the getters already agree with the arguments.
  secondObserver_.secondaryObserverChanged(show, index);
}

std::optional<Location> PredictionsController::secondaryLocation() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return secondaryLocation_;
}

bool PredictionsController::canCalculate() const {
  const SatellitePtr sat = predictionsSatObj();
  return sat && !sat->name().isEmpty();
}

QString PredictionsController::proposedFileName() const {
  const SatellitePtr sat = predictionsSatObj();
  return QStringLiteral("Zelmora %1 Predictions.txt").arg(sat ? sat->name() : QString());
}

// The timer pointer doubles as the running flag: start sets it last and stop takes it out first.
bool PredictionsController::isRunning() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return zm_predictions_timer != nullptr;
}

bool PredictionsController::start(const QString& path, const QDateTime& startDate, bool useSecondLocation) {
  if (isRunning()) return false;
  const SatellitePtr sat = predictionsSatObj();
  // All refusals come before the file is opened, because mode "w" empties an existing file at
  // once.
  if (!sat || sat->name().isEmpty() || !startDate.isValid()) return false;

  // "e": the file is not handed to the programs the station starts.
  std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "w+e");
  if (!file) {
    logLine(QStringLiteral("predictWin_calculate:cannot create %1:%2")
                .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    return false;
  }

  SiteRec& site = shell_.app.getSiteRec();
  const std::shared_ptr<const SiteGeometry> geometry = site.geometry();
  const bool utc = site.displayUTC;

  std::optional<SecondStation> second;
  // If no location was ever found, second stays empty and the run covers the main site alone. A
  // location without an elevation counts as 0.
  if (useSecondLocation) {
    if (const std::optional<Location> loc = secondaryLocation())
      second = SecondStation{locationLongName(*loc), loc->latDegs, loc->lonDegs, loc->elevation.value_or(0.0)};
  }

  PredictionsHeaderInput header;
  header.satName = sat->name();
  header.catalogNumber = sat->satKep.catalogNumber;
  header.displayUTC = utc;
  header.displayKM = site.displayKM;
  header.locationName = site.ns_location_name.get();
  header.siteLatDegs = geometry->siteLatDegs;
  header.siteLongDegs = geometry->siteLongDegs;
  header.siteAltitudeM = geometry->siteAltitude_M;
  header.second = second;
  header.start = startDate;
  header.kepsDate = shell_.app.defaults().stringForKey(QStringLiteral("site_keps_date"));
  const QByteArray headerBytes = predictionsHeader(header).toUtf8();

  // The tuning of each step above the horizon: Doppler shifts of the selected channel from the range
  // rate, then the radio's frequency rules. Only the predictions queue calls it while the run lasts.
  VFORecord* vfo = &predictionsVFO_;
  // The satellite is captured by shared pointer, so it outlives a change of the predictions
  // satellite. The shifts must be in the record before calculateFrequencies works on it. Without a
  // selected channel both frequencies are left as the caller passed them.
  PredictionTuning tuning = [sat, vfo, &site](double satVelocity, double& downlinkMhz, double& uplinkMhz) {
    const ChannelPtr channel = sat->selectedChannel();
    if (!channel) return;
    vfo->dopplerTX = dopplerShift(channel->uplink, satVelocity);
    vfo->dopplerRX = dopplerShift(channel->downlink, satVelocity);
    vfo->dopplerBE = dopplerShift(channel->beacon, satVelocity);
    calculateFrequencies(*sat, site, *vfo, nullptr);
    downlinkMhz = vfo->down;
    uplinkMhz = vfo->up;
  };

  // The record is reused from run to run, so the last run's shifts are cleared here.
  predictionsVFO_.dopplerTX = 0;
  predictionsVFO_.dopplerRX = 0;
  predictionsVFO_.dopplerBE = 0;
  // The run recomputes the copy's precessions and clears its pass state.
  run_ = std::make_unique<PredictionsRun>(sat, *geometry, second, startDate, utc, std::move(tuning));
  runSat_ = sat;
  predictionsFile_ = file;
  writeFailureLogged_ = false;
  *loopMSecs_ = startDate.toMSecsSinceEpoch();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    predictionsFilePath_ = path;
  }
  // A failed header write does not end the run; it is logged, and the flag keeps later slices from
  // logging again.
  if (std::fwrite(headerBytes.constData(), 1, static_cast<size_t>(headerBytes.size()), file) !=
          static_cast<size_t>(headerBytes.size()) ||
      std::fflush(file) != 0) {
    logLine(QStringLiteral("predictWin_calculate:writing %1 failed:%2")
                .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    writeFailureLogged_ = true;
  }

  // Created after the run, satellite and file are in place, since the first tick may come before
  // start returns.
  auto timer = bw_create_dispatch_timer(kSliceIntervalNs, kSliceLeewayNs,
                                        shell_.app.queue(AppController::Queue::predictions),
                                        [this] { predictionsTask(); });
  // No slice can be using the file without a timer, so it is closed here directly rather than on
  // the predictions queue.
  if (!timer) {
    logLine("predictWin_calculate:timer not created");
    std::fclose(predictionsFile_);
    predictionsFile_ = nullptr;
    run_.reset();
    runSat_.reset();
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  zm_predictions_timer = std::move(timer);
  return true;
}

void PredictionsController::predictionsTask() {
  // The slice is skipped and the simulated date stands still, but the timer goes on, so a later
  // tick with a channel continues from the same date.
  if (!runSat_ || !runSat_->selectedChannel()) {
    logLine("predictionsTask:no predictionSelectedChannel");
    return;
  }
  if (!predictionsFile_ || !run_) {
    logLine("predictionsTask:no predictionsFile");
    return;
  }
  const QByteArray text = run_->step(kSliceSeconds).toUtf8();
  if (!text.isEmpty()) {
    const size_t written = std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), predictionsFile_);
    // Flushed after each slice that has text, so the file can be read during the run. A failure is
    // logged once per run.
    if ((written != static_cast<size_t>(text.size()) || std::fflush(predictionsFile_) != 0) && !writeFailureLogged_) {
      logLine(QStringLiteral("predictionsTask:writing the predictions file failed:%1")
                  .arg(QString::fromLocal8Bit(std::strerror(errno))));
      writeFailureLogged_ = true;
    }
  }
  const qint64 ms = run_->loopDate().toMSecsSinceEpoch();
  *loopMSecs_ = ms;
  auto alive = alive_;
  // Read afresh for each slice, so the picker follows a change of the setting, while the run keeps
  // the value it started with.
  const bool utc = shell_.app.getSiteRec().displayUTC;
  // The date travels by value, so each update shows its own slice even if later ones have already
  // run.
  mainQueue().post([this, alive, ms, utc] {
    if (!*alive) return;
    clock_.clockShown(QDateTime::fromMSecsSinceEpoch(ms, utc ? Qt::UTC : Qt::LocalTime));
  });
}

QString PredictionsController::stop(bool openFileAfter) {
  std::shared_ptr<RepeatingTimer> timer;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Taking the timer out under the lock lets one caller alone do the closing; a second call
    // finds null and returns an empty path.
    timer = std::exchange(zm_predictions_timer, nullptr);
  }
  QString path;
  if (timer) {
    // Cancelled before the wait below, so that no new slice follows the one being waited for.
    timer->cancel();
    // A slice in progress finishes before the file is closed.
    shell_.app.queue(AppController::Queue::predictions).sync([&] {
      if (predictionsFile_ && std::fclose(predictionsFile_) != 0)
        logLine(QStringLiteral("predictWin_stop:closing the predictions file failed:%1")
                    .arg(QString::fromLocal8Bit(std::strerror(errno))));
      predictionsFile_ = nullptr;
      run_.reset();
      runSat_.reset();
    });
    std::lock_guard<std::mutex> lock(mutex_);
    path = predictionsFilePath_;
  }
  // After this a new run needs activate or satellitePopupChanged first, as start refuses without a
  // satellite.
  shell_.app.setPredictionsSatObj(nullptr);
  if (!path.isEmpty() && openFileAfter) {
    // This is the member callback; the parameter is openFileAfter.
    if (openFile)
      openFile(path);
    else
      openFileWithApp(path, QStringLiteral("TextEdit"));
  }
  return path;
}

QDateTime PredictionsController::loopDate() const {
  // In UTC whatever the display setting; before the first run it is the epoch, 1970-01-01.
  return QDateTime::fromMSecsSinceEpoch(*loopMSecs_, Qt::UTC);
}

QString PredictionsController::predictionsFilePath() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return predictionsFilePath_;
}

}  // namespace zm
