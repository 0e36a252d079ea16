/*
 * Builds the satellite catalogue from element files, binds each satellite to its modes, adds Sun
 * and Moon, and runs the pass searches. The catalogue is a shared list plus an index by upper-case
 * name; where both are locked, the list's lock comes first. Loading puts new objects in place of
 * old ones, so the main satellite is linked again afterwards. Modes are read before elements,
 * because loading a set copies its mode's values into the satellite.
 */
#include "orbit/control/OrbitController.h"

#include "shell/AppController.h"
#include "foundation/FileHelpers.h"
#include "foundation/ui/Alerts.h"
#include "orbit/catalogue/ElementFileReader.h"
#include "orbit/catalogue/ElementSets.h"
#include "orbit/catalogue/SunMoon.h"
#include "orbit/model/ProgramTime.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/Scheduler.h"
#include "platform/log.h"
#include "platform/paths.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <limits>
#include <cstring>

namespace zm {

namespace {

constexpr double kRadsPerDegree = 0.017453292519943295;
constexpr const char* kSelectedChannelGroup = "selected_channel";

bool readableFile(const QString& path) {
  const QFileInfo info(path);
  return !path.isEmpty() && info.isFile() && info.isReadable();
}

// The stable sort leaves satellites that compare equal in the order they already had.
void sortCatalogue(std::vector<SatellitePtr>& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const SatellitePtr& a, const SatellitePtr& b) { return a->sortBySatelliteName(*b); });
}

}  // namespace

OrbitController::OrbitController(AppController& app, CatalogueListener& listener, CatalogueViews& views)
    : app_(app), listener_(listener), views_(views) {}

// Queued blocks hold only a weak pointer to alive_. Once it is reset they return before they touch
// this object.
OrbitController::~OrbitController() { alive_.reset(); }

// Compares the whole name without regard to case: "SUN" is reserved, "Sun 2" is not.
bool OrbitController::reservedName(const QString& name) {
  for (const char* reserved : {"Sun", "Moon", "OnExit", "BetweenPasses"})
    if (name.compare(QLatin1String(reserved), Qt::CaseInsensitive) == 0) return true;
  return false;
}

SatellitePtr OrbitController::findSatellite(const QString& name) { return app_.findSatellite(name); }

// Prefers the operator's own file, then the data folder's. The resources path is returned
// untested, so a caller may get a file that does not open; loadKeps logs that case.
QString OrbitController::chooseKepsFile() const {
  const AppPaths& p = app_.paths();
  if (readableFile(p.userKepsPath)) return p.userKepsPath;
  if (readableFile(p.dataPath + QStringLiteral("/kepler.dat"))) return p.dataPath + QStringLiteral("/kepler.dat");
  return p.resourcesPath + QStringLiteral("/kepler.dat");
}

// Reads the file and changes list and index under both locks, then releases them for the follow-up
// work, part of which takes the same locks again. Returns added plus replaced: merging a file with
// one known, one new and one refused set gives 2. Returns 0 with nothing changed when a lock is
// not obtained.
int OrbitController::loadKeps(const QString& path, bool overWrite, Tell tell) {
  Lock* arrayLock = app_.allSatsArrayLock();
  Lock* dictLock = app_.allSatsDictionaryLock();
  if (!timedLock(arrayLock, QStringLiteral("loadKeps"), QStringLiteral("satArray"))) return 0;
  if (!timedLock(dictLock, QStringLiteral("loadKeps"), QStringLiteral("satDict"))) {
    arrayLock->unlock();
    return 0;
  }
  std::vector<SatellitePtr>& list = app_.allSatellitesArrayLocked();
  QHash<QString, SatellitePtr>& index = app_.allSatellitesDictionaryLocked();
  const QString flag = overWrite ? QStringLiteral("YES") : QStringLiteral("NO");
  logLine(QStringLiteral("loadKeps:overwrite:[%1] existing satelltes:[%2]").arg(flag).arg(list.size()));
  // The catalogue is emptied before the file is opened, so an overwrite from a path that does not
  // open leaves only what loadSunAndMoon can add.
  if (overWrite) {
    list.clear();
    index.clear();
  }
  int added = 0, replaced = 0;
  std::vector<KeptEntry> refused;
  std::vector<RefusedElementSet> told;
  QSet<QString> acceptedKeys;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    const int err = errno;
    logf("cannot open %s file. Error %d (%sd) \n", path.toUtf8().constData(), err, std::strerror(err));
  } else {
    const QByteArray bytes = file.readAll();
    file.close();
    const std::vector<ElementFileEntry> entries = readElementFile(bytes);
    // The operator's file that stops inside its last set was cut short. Its lines are still read (the
    // cut set is refused and kept as read), and a copy is kept first.
    if (elementFileCutShort(bytes, entries) && QFileInfo(path) == QFileInfo(app_.paths().userKepsPath))
      keepCutFileCopy(path, QStringLiteral("loadKeps"), QStringLiteral("Element File"));
    ModesCatalogue& modes = app_.satelliteModes();
    for (const ElementFileEntry& entry : entries) {
      const QString name = entry.name.isEmpty() ? QString() : translateSatName(entry.name);
      QString problem = entry.problem;
      // Made before the checks because decodeTLE writes straight into its satKep. A refused set's
      // object is simply dropped.
      auto sat = std::make_shared<SatelliteObject>(name);
      if (problem.isEmpty()) {
        const QByteArray nameBytes = name.toUtf8();
        std::string why;
        if (!decodeTLE(std::string_view(entry.line1.constData(), static_cast<size_t>(entry.line1.size())),
                       std::string_view(entry.line2.constData(), static_cast<size_t>(entry.line2.size())), sat->satKep,
                       std::string_view(nameBytes.constData(), static_cast<size_t>(nameBytes.size())), &why))
          problem = QString::fromStdString(why);
        else if (reservedName(name))  // the pseudo-satellites and pseudo-modes keep their names
          problem = QStringLiteral("the name %1 is reserved").arg(name);
      }
      // A refused set goes into two lists: its text, to be written back to the element file, and
      // its label with the reason, to be shown to the operator. The loop then goes on with the
      // next set.
      if (!problem.isEmpty()) {
        logLine(QStringLiteral("loadKeps:refused element set %1: %2").arg(entry.label(), problem));
        refused.push_back({name.toUpper(), entry.text});
        told.push_back({entry.label(), problem});
        continue;
      }
      KepObject& k = sat->satKep;
      // The decoded angles are in degrees and become radians in place, before kepPreCalc uses
      // them: an inclination of 51.6 becomes about 0.9006. This must happen exactly once per set.
      k.inclination *= kRadsPerDegree;
      k.epochRAAN *= kRadsPerDegree;
      k.epochArgPerigee *= kRadsPerDegree;
      k.epochMeanAnomaly *= kRadsPerDegree;
      // Only a negative result means the catalogue has no mode for this name; 0 is a mode without
      // channels. A new mode is then added and the binding repeated, so the satellite still gets
      // its mode's values.
      if (setSatObjectWithModes(*sat) < 0) {
        modes.add(std::make_shared<ModeObject>(name));
        setSatObjectWithModes(*sat);
      }
      orbit::kepPreCalc(*sat);
      const QString key = name.toUpper();
      acceptedKeys.insert(key);
      // An overwrite appends without looking for an earlier set of the same name. Two such sets
      // both enter the list while the index names the later one, which is why imports call
      // removeDuplicateSatellites next.
      if (overWrite) {
        list.push_back(sat);
        index.insert(key, sat);
        ++added;
        continue;
      }
      // In a merge the new object takes the old one's place in the list, so the list does not
      // grow. The old object lives on for whoever still holds it, hence the relinking below.
      if (const SatellitePtr existing = index.value(key)) {
        auto it = std::find(list.begin(), list.end(), existing);
        if (it == list.end()) continue;
        *it = sat;
        ++replaced;
      } else {
        list.push_back(sat);
        ++added;
      }
      index.insert(key, sat);
    }
  }
  sortCatalogue(list);
  // Copied while the locks are held, so the pop-up can be rebuilt after they are released.
  const std::vector<SatellitePtr> snapshot = list;
  dictLock->unlock();
  arrayLock->unlock();
  keepRefused(std::move(refused), acceptedKeys, overWrite);

  logLine(QStringLiteral("loadKeps:overwrite:[%1] newTLES:[%2] replacedTLEs:[%3] LoTW sats:[%4] satelliteArray.count:[%5]")
              .arg(flag)
              .arg(added)
              .arg(replaced)
              .arg(0)
              .arg(snapshot.size()));
  if (app_.getSiteRec().wants_speech)
    listener_.announce(QStringLiteral("Keplerian elements for %1 satellites were %2")
                           .arg(added + replaced)
                           .arg(overWrite ? QStringLiteral("overwritten") : QStringLiteral("merged")));
  views_.updateModeList();
  // Sets without a mode added new ones above, so the modes file is written again as well.
  modeFileChanged();
  rebuildPopUp(snapshot);
  // Has to follow rebuildPopUp, which replaces the pop-up's items, whereas this appends Sun and
  // Moon to them. After an overwrite both bodies are gone from the catalogue and are entered
  // afresh.
  loadSunAndMoon();
  relinkMainSatellite();

  // Fetched again rather than reusing the snapshot, so that Sun and Moon are included if they have
  // just been added. The snapshot serves when the list cannot be read.
  const std::vector<SatellitePtr> all = app_.allSatellitesArray(QStringLiteral("loadKeps")).value_or(snapshot);
  bool kept = false;
  // Sun and Moon can account for two entries. With 2 the operator's element file is left untouched
  // and an alert is shown; with 3 or more it is rewritten, refused sets included.
  if (all.size() > 2) {
    kept = writeKepsFile(app_.paths().userKepsPath, all, refusedElementSets());
  } else {
    ui::runAlert(QStringLiteral("There are no keplerian elements loaded"), QStringLiteral("Please Download or Import keps"),
                 {QStringLiteral("OK")});
  }
  // Comes after the write, because the text promises that the lines were kept only if the write
  // succeeded.
  tellRefused(told, kept, tell);
  {
    std::lock_guard<std::mutex> lock(popUpMutex_);
    // The count is padded to three digits, so 85 satellites read "Add Satellite - 085".
    popUpTitle_ = QStringLiteral("Add Satellite - %1").arg(all.size(), 3, 10, QLatin1Char('0'));
  }
  views_.satellitePopUpChanged();
  return added + replaced;
}

// Updates the refused entries that loadKeps writes back to the element file. An overwrite starts
// them anew, while a merge adds to them. Must run before that file is written.
void OrbitController::keepRefused(std::vector<KeptEntry> refused, const QSet<QString>& acceptedKeys, bool overWrite) {
  if (overWrite) {
    kept_ = std::move(refused);
  } else {
    // A merged set that decodes takes the place of a kept entry of its name.
    kept_.erase(std::remove_if(kept_.begin(), kept_.end(),
                               [&](const KeptEntry& e) { return acceptedKeys.contains(e.key); }),
                kept_.end());
    // Entries are compared by their full text, so merging the same file twice keeps one copy,
    // while two different refused sets of one name are both kept.
    for (KeptEntry& e : refused) {
      const bool present = std::any_of(kept_.begin(), kept_.end(), [&](const KeptEntry& k) { return k.text == e.text; });
      if (!present) kept_.push_back(std::move(e));
    }
  }
  if (!kept_.empty())
    logLine(QStringLiteral("loadKeps:%1 refused element sets kept as written").arg(kept_.size()));
}

// Does nothing when no set was refused. An operator's own import or restore asks for an alert;
// other loads send a notification.
void OrbitController::tellRefused(const std::vector<RefusedElementSet>& told, bool kept, Tell tell) {
  if (told.empty()) return;
  const QString title = QStringLiteral("Element sets refused");
  QString text = refusedElementSetsText(told);
  if (kept) text += QStringLiteral("\nTheir lines are kept as written in your element file.");
  if (tell == Tell::byAlert) ui::openAlert(title, text, {QStringLiteral("OK")}, nullptr);
  else listener_.notify(title, text);
}

QByteArray OrbitController::refusedElementSets() const {
  QByteArray text;
  for (const KeptEntry& e : kept_) text += e.text;
  return text;
}

// Each satIndex is the position in the catalogue list, not in the pop-up. The pop-up starts with
// its heading and leaves out some names: the satellite at list position 0 is pop-up item 1, and
// each skipped entry before a satellite shifts the two further. The items are built first, so the
// mutex is held only for the assignment.
void OrbitController::rebuildPopUp(const std::vector<SatellitePtr>& list) {
  QStringList items{QStringLiteral("Add Satellite")};
  for (size_t i = 0; i < list.size(); ++i) {
    const QString name = list[i]->name();
    if (name.isEmpty() || name.compare(QLatin1String("OnExit"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("BetweenPasses"), Qt::CaseInsensitive) == 0)
      continue;
    items << name;
    list[i]->satIndex = static_cast<int>(i);
  }
  std::lock_guard<std::mutex> lock(popUpMutex_);
  popUpItems_ = items;
}

// Returns a copy made under the mutex, so the caller can read it while a reload replaces the
// items.
QStringList OrbitController::satellitePopUpItems() const {
  std::lock_guard<std::mutex> lock(popUpMutex_);
  return popUpItems_;
}

QString OrbitController::satellitePopUpTitle() const {
  std::lock_guard<std::mutex> lock(popUpMutex_);
  return popUpTitle_;
}

// Quiet counterpart of restartMainSatellite: it swaps in the new object of the same name and
// carries over the main and tracked flags, without starting a new cycle. If the name is gone from
// the catalogue, the old object stays the main satellite.
void OrbitController::relinkMainSatellite() {
  // Holders of the replaced objects would otherwise keep propagating elements that are gone.
  const SatellitePtr main = app_.mainSatObj();
  if (!main) return;
  const SatellitePtr fresh = findSatellite(main->name());
  if (fresh && fresh != main) {
    fresh->mainSatellite = true;
    fresh->tracked = static_cast<bool>(main->tracked);
    app_.setMainSatObj(fresh);
  }
}

// Used after imports and resets. With a new object the tracking cycle starts over. Without one the
// main satellite becomes null, and the listener is told only if there was one before.
void OrbitController::restartMainSatellite(const SatellitePtr& old, const SatellitePtr& fresh) {
  app_.setMainSatObj(fresh);
  if (fresh) {
    listener_.startNewSatCycle(fresh);
  } else if (old) {
    logLine(QStringLiteral("restartMainSatellite:%1 is no longer in the catalogue").arg(old->name()));
    listener_.handleNewSatellite(nullptr);
  }
}

void OrbitController::loadSunAndMoon() {
  // Off the main thread the work is posted there and this call returns at once, so the caller
  // cannot count on Sun and Moon being present yet. While one block is queued, further requests
  // join it.
  if (!mainQueue().isMainThread()) {
    // Binding the pseudo-satellites to their modes reads the modes catalogue, the main thread's.
    if (sunMoonPosted_.exchange(true)) return;
    std::weak_ptr<int> alive = alive_;
    mainQueue().post([this, alive] {
      if (!alive.lock()) return;
      // Cleared before the load, so a request that arrives while it runs can queue another.
      sunMoonPosted_ = false;
      loadSunAndMoon();
    });
    return;
  }
  if (findSatellite(QStringLiteral("Sun")) && findSatellite(QStringLiteral("Moon"))) return;
  Lock* arrayLock = app_.allSatsArrayLock();
  Lock* dictLock = app_.allSatsDictionaryLock();
  if (!timedLock(arrayLock, QStringLiteral("loadSunAndMoon"), QStringLiteral("satArray"))) return;
  if (!timedLock(dictLock, QStringLiteral("loadSunAndMoon"), QStringLiteral("satDict"))) {
    arrayLock->unlock();
    return;
  }
  std::vector<SatellitePtr>& list = app_.allSatellitesArrayLocked();
  QHash<QString, SatellitePtr>& index = app_.allSatellitesDictionaryLocked();
  // Needs both catalogue locks held. The satellite goes to the end of the list without a new sort,
  // so its satIndex is the last position. The pop-up mutex is taken inside the catalogue locks
  // here; code holding it must not ask for those locks.
  auto enter = [&](const SatellitePtr& sat) {
    orbit::kepPreCalc(*sat);
    setSatObjectWithModes(*sat);
    list.push_back(sat);
    index.insert(sat->name().toUpper(), sat);
    sat->satIndex = static_cast<int>(list.size() - 1);
    std::lock_guard<std::mutex> lock(popUpMutex_);
    popUpItems_ << sat->name();
  };
  if (!index.contains(QStringLiteral("MOON"))) {
    auto moon = std::make_shared<SatelliteObject>(QStringLiteral("Moon"));
    logLine(QStringLiteral("loadSunAndMoon loading:%1").arg(moon->name()));
    const int yearMonth = utcYearMonth();
    // Without elements for this month the Moon is left out and moonYearMonth_ stays as it was, so
    // refreshMoonForMonth tries again.
    if (loadMoonKeps(*moon, yearMonth / 12, yearMonth % 12 + 1)) {
      enter(moon);
      moonYearMonth_ = yearMonth;
    }
  }
  if (!index.contains(QStringLiteral("SUN"))) {
    auto sun = std::make_shared<SatelliteObject>(QStringLiteral("Sun"));
    logLine(QStringLiteral("loadSunAndMoon loading: %1").arg(sun->name()));
    if (loadSunKeps(*sun)) enter(sun);
  }
  dictLock->unlock();
  arrayLock->unlock();
}

// Counts months in one number so that two months compare with a single test. March 2024 is 2024 *
// 12 + 2 = 24290; dividing by 12 gives back 2024, and the remainder 2 plus 1 gives month 3.
int OrbitController::utcYearMonth() {
  const QDate today = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(scheduler().wallNow()), Qt::UTC).date();
  return today.year() * 12 + today.month() - 1;
}

// Replaces the Moon when the UTC month has changed since its elements were loaded. True means that
// new elements are in the catalogue; false covers the same month, no file for the new one, and a
// lock not obtained.
bool OrbitController::refreshMoonForMonth() {
  const int yearMonth = utcYearMonth();
  if (moonYearMonth_ == yearMonth) return false;
  const SatellitePtr old = findSatellite(QStringLiteral("Moon"));
  if (!old) {
    loadSunAndMoon();
    return findSatellite(QStringLiteral("Moon")) != nullptr;
  }
  // The new Moon is fully prepared before any lock is taken, so the locks cover only the exchange
  // in list and index.
  auto moon = std::make_shared<SatelliteObject>(QStringLiteral("Moon"));
  // A month without a file keeps the old elements; the next check tries again.
  if (!loadMoonKeps(*moon, yearMonth / 12, yearMonth % 12 + 1)) return false;
  orbit::kepPreCalc(*moon);
  setSatObjectWithModes(*moon);
  // Binding to the modes does not set these three, so they are copied from the Moon being
  // replaced; otherwise it would drop out of tracking.
  moon->tracked = static_cast<bool>(old->tracked);
  moon->mainSatellite = static_cast<bool>(old->mainSatellite);
  moon->satIndex = static_cast<int>(old->satIndex);
  Lock* arrayLock = app_.allSatsArrayLock();
  Lock* dictLock = app_.allSatsDictionaryLock();
  if (!timedLock(arrayLock, QStringLiteral("refreshMoonForMonth"), QStringLiteral("satArray"))) return false;
  if (!timedLock(dictLock, QStringLiteral("refreshMoonForMonth"), QStringLiteral("satDict"))) {
    arrayLock->unlock();
    return false;
  }
  std::vector<SatellitePtr>& list = app_.allSatellitesArrayLocked();
  std::replace(list.begin(), list.end(), old, SatellitePtr(moon));
  app_.allSatellitesDictionaryLocked().insert(QStringLiteral("MOON"), moon);
  dictLock->unlock();
  arrayLock->unlock();
  // Recorded only after the exchange. An earlier return leaves the old month here, and the next
  // check tries again.
  moonYearMonth_ = yearMonth;
  logLine(QStringLiteral("refreshMoonForMonth:Moon elements of %1-%2 loaded")
              .arg(yearMonth / 12)
              .arg(yearMonth % 12 + 1, 2, 10, QLatin1Char('0')));
  relinkMainSatellite();
  if (moon->tracked) listener_.updateTrackedArray();
  return true;
}

// Posts one check and renews itself after each run, whether or not the Moon changed. The delay is
// worked out from the clock every time, so lateness does not add up: at 23:00 UTC it is 3600 + 5 =
// 3605 seconds.
void OrbitController::scheduleMoonMonthCheck() {
  const double now = scheduler().wallNow();
  // A few seconds after the next UTC midnight, when a new month's elements apply.
  const double delay = (std::floor(now / 86400.0) + 1.0) * 86400.0 + 5.0 - now;
  std::weak_ptr<int> alive = alive_;
  mainQueue().postAfter(delay, [this, alive] {
    if (!alive.lock()) return;
    refreshMoonForMonth();
    scheduleMoonMonthCheck();
  });
}

// Keeps the first satellite of each name, in list order, and drops those without a name. Names are
// compared exactly here, so two that differ only in case both stay in the list.
void OrbitController::removeDuplicateSatellites() {
  Lock* arrayLock = app_.allSatsArrayLock();
  if (!timedLock(arrayLock, QStringLiteral("removeDuplicateSatellites"), QStringLiteral("satArray"))) return;
  std::vector<SatellitePtr>& list = app_.allSatellitesArrayLocked();
  std::vector<SatellitePtr> kept;
  QSet<QString> seen;
  for (const SatellitePtr& sat : list) {
    const QString name = sat->name();
    if (name.isEmpty()) {
      logLine(QStringLiteral("removeDuplicateSatellites:null name:%1").arg(name));
      continue;
    }
    if (seen.contains(name)) {
      logLine(QStringLiteral("removeDuplicateSatellites:skipping:%1").arg(name));
      continue;
    }
    seen.insert(name);
    kept.push_back(sat);
  }
  list = kept;
  // The index must name the objects the list keeps.
  Lock* dictLock = app_.allSatsDictionaryLock();
  if (timedLock(dictLock, QStringLiteral("removeDuplicateSatellites"), QStringLiteral("satDict"))) {
    QHash<QString, SatellitePtr>& index = app_.allSatellitesDictionaryLocked();
    index.clear();
    // The index key ignores case, so of two names differing only in case the first in the list is
    // the one indexed.
    for (const SatellitePtr& sat : kept)
      if (!index.contains(sat->name().toUpper())) index.insert(sat->name().toUpper(), sat);
    dictLock->unlock();
  }
  arrayLock->unlock();
}

// Returns the number of sets taken in, or 0 when the chosen path is no file or cannot be copied.
// In those cases the catalogue is not touched.
int OrbitController::importKeps(const QString& chosenPath, bool overWrite) {
  if (!QFileInfo(chosenPath).isFile()) return 0;
  // A private copy: the shared temporary folder would let another user swap the file.
  const QString folder = paths::privateTempFolder();
  if (folder.isEmpty()) return 0;
  const QString copy = folder + QStringLiteral("/import_kepler.dat");
  // QFile::copy does not overwrite, so a copy left by an earlier import would make this one fail.
  QFile::remove(copy);
  if (!QFile::copy(chosenPath, copy)) {
    logLine(QStringLiteral("importKeps:could not copy %1").arg(chosenPath));
    return 0;
  }
  const int count = loadKeps(copy, overWrite, Tell::byAlert);
  const QDateTime modified = QFileInfo(copy).lastModified();
  // The staged copy has been read: it is not left in the temporary folder.
  QFile::remove(copy);
  removeDuplicateSatellites();
  app_.satelliteModes().sort();
  views_.updateModeList();
  views_.loadTableTracklist();
  listener_.updateTrackedArray();
  const QString stamp =
      modified.isValid() ? modified.toUTC().toString(QStringLiteral("yyyy/MM/dd HH:mm")) + QStringLiteral(" UTC") : QString();
  views_.setKepsLegend(QStringLiteral("Import"), stamp);
  return count;
}

// Writes the accepted satellites only; the refused sets that go into the operator's own file are
// not passed on. A failed write is reported here, but when the list cannot be read the result is
// just false.
bool OrbitController::exportKeps(const QString& path) {
  const auto all = app_.allSatellitesArray(QStringLiteral("exportKeps"));
  if (!all) return false;
  if (writeKepsFile(path, *all, {}, TellOperator::byCaller)) return true;
  tellExportFailed(path);
  return false;
}

void OrbitController::tellExportFailed(const QString& path) {
  ui::runAlert(QStringLiteral("Export failed"),
               QStringLiteral("Could not write %1. Nothing was exported; see the debug log for the reason.").arg(path),
               {QStringLiteral("OK")});
}

// Asks first, and returns false with nothing changed unless the first button, index 0, is chosen.
// The operator's files are deleted, the modes and elements loaded from the supplied ones, and the
// main satellite picked up again by name.
bool OrbitController::defaultModes() {
  const int answer = ui::runAlert(
      QStringLiteral("Are you sure you want to restore the default modes and keps ?"),
      QStringLiteral("This action cannot be undone and will discard all your mode and keps edits. You may want to "
                     "export your modes and keps first."),
      {QStringLiteral("Defaults"), QStringLiteral("Cancel")});
  if (answer != 0) return false;
  if (app_.getSiteRec().wants_speech) listener_.dumpSpeechBuffer();
  // The name is taken now, because the reload replaces every satellite object and the new one can
  // be found only by name.
  const SatellitePtr main = app_.mainSatObj();
  const QString mainName = main ? main->name() : QString();
  listener_.zeroAndSaveTweaks();
  const AppPaths& p = app_.paths();
  for (const QString& path : {p.userModesPath, p.userKepsPath}) {
    if (!readableFile(path)) continue;
    QFile f(path);
    if (f.remove()) logLine(QStringLiteral("defaultModes: Deleted %1").arg(path));
    else logLine(QStringLiteral("defaultModes:Error Deleting %1 %2").arg(path, f.errorString()));
  }
  const QString dataKeps = p.dataPath + QStringLiteral("/kepler.dat");
  // Chosen here and not by chooseKepsFile, which would take the operator's file again if its
  // deletion failed.
  const QString keps = readableFile(dataKeps) ? dataKeps : p.resourcesPath + QStringLiteral("/kepler.dat");
  logLine(QStringLiteral("defaultModes: loading %1").arg(keps));
  // Comes before loadKeps, which binds each satellite to the modes in memory and then writes them
  // to the operator's modes file.
  readAllModes();
  loadKeps(keps, true, Tell::byAlert);
  removeDuplicateSatellites();
  app_.satelliteModes().sort();
  views_.updateModeList();
  // Runs once duplicates are gone, so it picks the object that stayed in the catalogue.
  restartMainSatellite(main, findSatellite(mainName));
  views_.loadTableTracklist();
  listener_.updateTrackedArray();
  logLine("defaultModes: done");
  return true;
}

bool OrbitController::loadSunKeps(SatelliteObject& sat) {
  zm::loadSunKeps(sat.satKep);
  return true;
}

bool OrbitController::loadMoonKeps(SatelliteObject& sat, int year, int month) {
  return zm::loadMoonKeps(sat.satKep, year, month, app_.paths().dataPath, app_.paths().resourcesPath);
}

int OrbitController::readAllModes() {
  const AppPaths& p = app_.paths();
  const int count = app_.satelliteModes().readAllModes(p.userModesPath, p.dataPath, p.resourcesPath);
  refreshBetweenPasses();
  return count;
}

// Keeps the mode and its first channel as a pair under bpMutex_, so other threads can ask without
// reading the modes catalogue. Both are null without such a mode; only the channel is null if the
// mode has none. Call it again after the modes change.
void OrbitController::refreshBetweenPasses() {
  const ModePtr bp = findSatMode(QStringLiteral("BetweenPasses"));
  std::lock_guard<std::mutex> lock(bpMutex_);
  betweenPassesModeObject_ = bp;
  bpModeRec_ = (bp && !bp->channels.empty()) ? bp->channels.front() : nullptr;
}

int OrbitController::mergeModes(const QString& path) {
  ModesCatalogue& modes = app_.satelliteModes();
  const int count = modes.mergeModes(path);
  if (modes.userFileDamaged()) {
    // The operator chose new modes: keep the unreadable file beside the one about to be written.
    const QString user = app_.paths().userModesPath;
    const QString aside = user + QStringLiteral(".unreadable");
    // QFile::rename fails if the target exists, so an older kept file makes way first. All this
    // must precede modeFileChanged, which writes to the original path.
    QFile::remove(aside);
    if (QFile::rename(user, aside)) logLine(QStringLiteral("mergeModes:kept the unreadable modes file as %1").arg(aside));
    modes.clearDamaged();
  }
  views_.updateModeList();
  views_.loadTableTracklist();
  listener_.updateTrackedArray();
  modeFileChanged();
  return count;
}

bool OrbitController::writeModeFile(const QString& path) { return app_.satelliteModes().writeModeFile(path); }

// Call after any change to the modes: it renews the cached between-passes pair, then saves the
// catalogue to the operator's file.
void OrbitController::modeFileChanged() {
  const QString user = app_.paths().userModesPath;
  logLine(QStringLiteral("modeFileChanged:write to: %1").arg(user));
  refreshBetweenPasses();
  writeModeFile(user);
}

ModePtr OrbitController::betweenPassesModeObject() const {
  std::lock_guard<std::mutex> lock(bpMutex_);
  return betweenPassesModeObject_;
}

ChannelPtr OrbitController::bp_mode_rec() const {
  std::lock_guard<std::mutex> lock(bpMutex_);
  return bpModeRec_;
}

bool OrbitController::betweenPassesEnabled() const {
  // The radio's queue asks too: the copy kept by modeFileChanged, not the main thread's catalogue.
  const ModePtr bp = betweenPassesModeObject();
  return bp && bp->enabled;
}

ModePtr OrbitController::findSatMode(const QString& name) const { return app_.satelliteModes().findSatMode(name); }

// Copies the mode's settings into the satellite. Returns the channel count, where 0 is a valid
// result, or -1 when no mode has this name; the satellite then has no active channels and its
// other fields stay as they were.
int OrbitController::setSatObjectWithModes(SatelliteObject& sat) {
  sat.numberOfActiveChannels = 0;
  sat.selectedModeIndex = 0;
  const ModePtr mode = findSatMode(sat.name());
  if (!mode) {
    logLine(QStringLiteral("setSatObjectWithModes:Error:sat:%1 no modeObject").arg(sat.name()));
    return -1;
  }
  mode->fixTrackHours();
  sat.setModes(ChannelList(mode->channels.begin(), mode->channels.end()));
  sat.numberOfActiveChannels = static_cast<short>(mode->channels.size());
  const QVariant selected = app_.defaults().namedValue(QString::fromLatin1(kSelectedChannelGroup), sat.name());
  if (selected.isValid()) sat.selectedModeIndex = selected.toInt();
  sat.setTrackHours(mode->trackHours);
  sat.setSpeakName(mode->speakName);
  // Zero stands for "not set" in both values, and one non-zero value is enough: 0 and 180 set
  // hasBVals and bLonDegs but leave bLatDegs alone. With both zero the flag stays false and
  // satelliteCalculations works out no squint.
  sat.hasBVals = false;
  if (mode->blat != 0) {
    sat.bLatDegs = mode->blat;
    sat.hasBVals = true;
  }
  if (mode->blon != 0) {
    sat.bLonDegs = mode->blon;
    sat.hasBVals = true;
  }
  sat.enabled = mode->enabled ? 1 : 0;
  // Clamped before the narrowing, so 40000 becomes 32767 instead of wrapping to a negative
  // priority.
  sat.priority = static_cast<short>(std::clamp<int>(mode->priority, std::numeric_limits<short>::min(),
                                                     std::numeric_limits<short>::max()));
  sat.startMA = mode->startMA;
  sat.endMA = mode->endMA;
  return static_cast<int>(mode->channels.size());
}

// Merges the modes, then reloads the elements, because satellites take their mode values only when
// they are bound during the load. The main satellite's tweaks are saved first, while its old
// object is still in use.
int OrbitController::importModes(const QString& chosenPath) {
  const SatellitePtr main = app_.mainSatObj();
  const QString mainName = main ? main->name() : QString();
  if (main) listener_.saveTweaksForSat(*main);
  const int count = mergeModes(chosenPath);
  loadKeps(chooseKepsFile(), true, Tell::byAlert);
  removeDuplicateSatellites();
  app_.satelliteModes().sort();
  views_.loadTableTracklist();
  listener_.updateTrackedArray();
  restartMainSatellite(main, findSatellite(mainName));
  return count;
}

// An empty modes catalogue gives false without an alert; any other failed write is reported to the
// operator.
bool OrbitController::exportModes(const QString& path) {
  if (app_.satelliteModes().writeModeFile(path, TellOperator::byCaller)) return true;
  if (!app_.satelliteModes().satelliteModes().empty()) tellExportFailed(path);
  return false;
}

void OrbitController::loadLotwSatNameTranslations() {
  app_.satNameTranslator().loadLotwSatNameTranslations(app_.paths().dataPath, app_.paths().resourcesPath);
}

void OrbitController::loadAllLotwSatNames() {
  app_.satNameTranslator().loadAllLotwSatNames(app_.paths().dataPath, app_.paths().resourcesPath);
}

QString OrbitController::translateSatName(const QString& name) const {
  return app_.satNameTranslator().translateSatName(name);
}

// Gathers the context, searches for the pass, adds the squint angle if it applies, and stores
// everything in the satellite as the last step.
void OrbitController::satelliteCalculations(SatelliteObject& sat, double lookAhead, double utc, SiteRec& site) {
  const auto started = std::chrono::steady_clock::now();
  orbit::PassSearchContext ctx;
  ctx.t0 = app_.mCurrentTime;
  const SatellitePtr main = app_.mainSatObj();
  // Compares object identity, not names. An object left over from before a reload is therefore
  // searched as an ordinary satellite.
  ctx.isMainSatellite = main.get() == &sat;
  ctx.chaseView = ctx.isMainSatellite && app_._mapTab == 1 && app_.cameraPOV == 2;
  // The Sun's state is passed on only when its orbit radius is above zero; otherwise the context
  // keeps its initial value.
  if (const SatellitePtr sun = findSatellite(QStringLiteral("Sun")); sun && sun->satOrbitRadius > 0)
    ctx.sun = orbit::sunStateOf(*sun);
  ctx.deadSpotAlreadyCrossed = site.deadSpotCrossed;
  orbit::PassSearchResult r;
  // mainSearch_ keeps results between calls so that it can reuse them, and therefore needs the
  // mutex. Other satellites get a plain search that shares nothing through this controller.
  if (ctx.isMainSatellite) {
    std::lock_guard lock(mainSearchMutex_);
    r = mainSearch_.search(sat, lookAhead, utc, site, ctx);
  } else {
    r = orbit::searchPass(sat, lookAhead, utc, site, ctx);
  }
  if (r.computedPresent && sat.hasBVals) {
    // The satellite still holds its previous position at this point, since storing comes last. The
    // position fields are therefore overwritten with this search's results, so that the squint
    // belongs to the same moment.
    orbit::SquintInputs in = orbit::squintInputsOf(sat);
    in.subSatPtLatitudeRads = r.subSatPtLatitudeRads;
    in.subSatPtLongitudeRads = r.subSatPtLongitudeRads;
    in.satOrbitRadius = r.satOrbitRadius;
    in.meanAnomaly = r.meanAnomaly;
    in.trueAnomaly = r.trueAnomaly;
    const auto g = site.geometry();
    r.squint = orbit::calcSquintAngle({g->sitePosition[0], g->sitePosition[1], g->sitePosition[2]}, in);
  }
  // Covers the search and the squint, but not the storing that follows.
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  orbit::storePassSearch(sat, r, site, lookAhead, ms);
}

// Shares the search's mutex, so it can wait until a running main search ends.
long OrbitController::mainFullSearches() const {
  std::lock_guard lock(mainSearchMutex_);
  return mainSearch_.fullSearches();
}

long OrbitController::mainSearchesReused() const {
  std::lock_guard lock(mainSearchMutex_);
  return mainSearch_.reuses();
}

// Works from the position already stored in the satellite, unlike the squint in
// satelliteCalculations. Returns radians and also stores the end point of the boresight line in
// the satellite.
double OrbitController::calcSquintAngle(const geom3d::Point3D& sitePoint, SatelliteObject& sat) {
  const orbit::SquintResult r = orbit::calcSquintAngle(sitePoint, orbit::squintInputsOf(sat));
  sat.setBoreSiteEndPosition(r.boreSiteEndPosition);
  return r.squintRads;
}

// Works out the position for time t as seen from the current site and stores it in the satellite,
// without a pass search.
void OrbitController::satelliteRealTimePosition(SatelliteObject& sat, double t) {
  orbit::storeRealTimePosition(sat, orbit::satelliteRealTimePosition(sat, *app_.getSiteRec().geometry(), t));
}

}  // namespace zm
