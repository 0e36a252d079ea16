// Bearing prefixes, country labels, cities, zip codes and grid-to-zone suggestions.

#include "contacts/reference/BWDXCCController.h"

#include "foundation/ContactFields.h"
#include "foundation/KeyedArchive.h"
#include "foundation/Maidenhead.h"
#include "foundation/StringAdditions.h"
#include "platform/LogEscape.h"
#include "platform/log.h"

#include <QFileInfo>
#include <QVariantMap>

namespace zm {

// ---------------------------------------------------------------------------------------------
// Bearings

void BWDXCCController::loadBearings() {
  // Taken before posting, so the logged time includes the wait in the queue.
  const Clock::time_point requested = Clock::now();
  // The task captures `this`, so the controller has to outlive the work posted to its queue.
  lvx_bear_queue_.post([this, requested] {
    const QString path =
        locateReferenceFile(app_delegate_->dataPath(), app_delegate_->resourcesDataPath(), QStringLiteral("bearings.dat"));
    // Leaving here, on a read error or on an empty file keeps the bearings loaded earlier.
    if (path.isEmpty()) return;
    QString error;
    const std::optional<QStringList> lines = readReferenceFileLines(path, &error);
    if (!lines) {
      logLine(QString("loadBearings:Error:[%1]").arg(error));
    } else if (!lines->isEmpty()) {
      // Filled privately and published in one step below, so getBearing sees either the old table
      // or the complete new one.
      auto rows = std::make_shared<std::vector<BearingRef>>();
      for (const QString& raw : *lines) {
        if (!referenceLineCounts(raw)) continue;
        std::optional<bearing> row = parseBearingLine(referenceLineText(raw));
        if (!row) continue;
        if (dev_debug_verbose_.load()) {
          logLine(QString::asprintf(
              "loadBearings:prefix:[%s] country:[%s] continent:[%s] zone:[%s] longitude:[%f] latitude:[%f]",
              qUtf8Printable(escapedForLog(row->prefix)), qUtf8Printable(escapedForLog(row->country)),
              qUtf8Printable(escapedForLog(row->continent)), qUtf8Printable(escapedForLog(row->zone)), row->longitude,
              row->latitude));
        }
        // Moves the row's contents out, so the log call above has to come first.
        rows->push_back(std::make_shared<const bearing>(std::move(*row)));
      }
      bearings_.set(std::move(rows));
    }
    if (dev_debug_.load()) {
      // Counts the table now in use, which after a failed read is the earlier one.
      const auto current = bearings_.get();
      logLine(QString::asprintf("BW_DEV:loadBearings: [%d] prefixes loaded, elapsed:%0.2f ms.",
                                current ? static_cast<int>(current->size()) : 0, elapsedMs(requested)));
    }
  });
}

// Scores every row against the upper-cased call and returns the highest. A score of 0 never wins,
// so a call that fits no row gives null, as do an empty call and an empty table.
BearingRef BWDXCCController::getBearing(const QString& call) const {
  const auto rows = bearings_.get();
  if (!rows || rows->empty() || call.isEmpty()) return nullptr;
  const Clock::time_point start = Clock::now();
  const QString c = call.toUpper();
  const size_t n = rows->size();
  const QString& middle = (*rows)[n / 2]->prefix;
  // Chooses the end to start from by comparing first characters. If the middle row starts with
  // "K", "W1AW" walks from the last row and "G3ABC" from the first. Since the whole table is read
  // either way, the direction matters only for ties.
  const bool backward = !middle.isEmpty() && c.at(0) > middle.at(0);

  BearingRef best;
  int bestScore = 0;
  for (size_t k = 0; k < n; ++k) {
    // With five rows the backward walk visits 4, 3, 2, 1, 0.
    const BearingRef& row = (*rows)[backward ? n - 1 - k : k];
    const int score = bearingScore(c, row->prefix);
    // A strict comparison keeps the first row met among equals: the later one in the table when
    // walking backward, the earlier one when walking forward.
    if (score > bestScore) {
      bestScore = score;
      best = row;
    }
  }
  if (dev_debug_verbose_.load()) {
    logLine(QString::asprintf(
        "BW_DEV:getBearing:callPrefix:[%s] found:[%s] elapsed:%0.2f ms.", qUtf8Printable(escapedForLog(padTo(call, 8))),
        qUtf8Printable(escapedForLog(padTo(best ? best->prefix : QString(), 8))), elapsedMs(start)));
  }
  return best;
}

// ---------------------------------------------------------------------------------------------
// Country labels

void BWDXCCController::loadCountries() {
  // Flag and table are reset on the calling thread before the task is queued, so old labels vanish
  // at once. The other loaders keep their former data until new data is ready.
  countriesLoaded_.store(false);
  countries_.set(nullptr);
  const Clock::time_point requested = Clock::now();
  lvx_coun_queue_.post([this, requested] {
    auto rows = std::make_shared<std::vector<CountryLabelRow>>();
    const QString path = locateReferenceFile(app_delegate_->dataPath(), app_delegate_->resourcesDataPath(),
                                             QStringLiteral("countries.dat"));
    // Without a file the flag stays false and the table stays null.
    if (path.isEmpty()) return;
    QString error;
    const std::optional<QStringList> lines = readReferenceFileLines(path, &error);
    if (!lines) {
      // A read error still goes on to publish an empty table and set the flag, so "loaded" means
      // that the attempt finished, not that there are labels.
      logLine(QString("loadCountries:Error:[%1]").arg(error));
    } else {
      for (const QString& raw : *lines) {
        if (!referenceLineCounts(raw)) continue;
        if (std::optional<CountryLabelRow> row = parseCountryLine(referenceLineText(raw))) rows->push_back(*row);
      }
    }
    if (dev_debug_.load()) {
      logLine(QString::asprintf("BW_DEV:loadCountries:[%d] countries, elapsed:%0.2f ms.", static_cast<int>(rows->size()),
                                elapsedMs(requested)));
    }
    // The table is set before the flag, so code that sees the flag turn true finds the rows in
    // place.
    countries_.set(std::move(rows));
    countriesLoaded_.store(true);
  });
}

// ---------------------------------------------------------------------------------------------
// Cities and zip codes

void BWDXCCController::loadCities() {
  const Clock::time_point requested = Clock::now();
  lvx_city_queue_.post([this, requested] {
    const QString path =
        locateReferenceFile(app_delegate_->dataPath(), app_delegate_->resourcesDataPath(), QStringLiteral("cities.dat"));
    if (path.isEmpty()) return;
    QString error;
    const std::optional<QStringList> lines = readReferenceFileLines(path, &error);
    if (!lines) {
      logLine(QString("loadCities:Error:[%1]").arg(error));
    } else if (!lines->isEmpty()) {
      // The new list replaces the old one only once it is complete. If the file has lines but none
      // of them parses, the published list is empty.
      auto rows = std::make_shared<std::vector<CityRef>>();
      for (const QString& raw : *lines) {
        if (!referenceLineCounts(raw)) continue;
        if (std::optional<city> row = parseCityLine(referenceLineText(raw)))
          rows->push_back(std::make_shared<const city>(std::move(*row)));
      }
      cities_.set(std::move(rows));
    }
    if (dev_debug_.load()) {
      const auto current = cities_.get();
      logLine(QString::asprintf("BW_DEV:loadCities: [%d] cities loaded, elapsed:%0.2f ms.",
                                current ? static_cast<int>(current->size()) : 0, elapsedMs(requested)));
    }
  });
}

void BWDXCCController::loadZips() {
  const Clock::time_point requested = Clock::now();
  lvx_zips_queue_.post([this, requested] {
    const QString path =
        locateReferenceFile(app_delegate_->dataPath(), app_delegate_->resourcesDataPath(), QStringLiteral("zips.dat"));
    if (path.isEmpty()) return;
    QString error;
    const std::optional<QStringList> lines = readReferenceFileLines(path, &error);
    if (!lines) {
      logLine(QString("loadZips:Error:[%1]").arg(error));
    } else if (!lines->isEmpty()) {
      // Keyed by code for direct lookup, where bearings and cities are lists that get scanned. A
      // repeated code keeps the row of its last line.
      auto codes = std::make_shared<QHash<QString, ZipRef>>();
      for (const QString& raw : *lines) {
        if (!referenceLineCounts(raw)) continue;
        if (std::optional<zip> row = parseZipLine(referenceLineText(raw))) {
          // The key needs its own copy: the next statement moves the row, and C++ doesn't fix the
          // order in which the arguments are evaluated.
          const QString code = row->zipcode;
          codes->insert(code, std::make_shared<const zip>(std::move(*row)));
        }
      }
      zips_.set(std::move(codes));
    }
    if (dev_debug_.load()) {
      const auto current = zips_.get();
      logLine(QString::asprintf("BW_DEV:loadZips:[%d] zipcodes, elapsed:%0.2f ms.",
                                current ? static_cast<int>(current->size()) : 0, elapsedMs(requested)));
    }
  });
}

// Name and country are required, while an empty state matches any state. Only the search terms are
// upper-cased, so rows must hold upper-case text to be found.
CityRef BWDXCCController::getCity(const QString& cityName, const QString& state, const QString& country) const {
  const auto rows = cities_.get();
  if (!rows || rows->empty() || cityName.isEmpty() || country.isEmpty()) return nullptr;
  const Clock::time_point start = Clock::now();
  const QString c = cityName.toUpper();
  const QString s = state.toUpper();
  const QString k = country.toUpper();
  const size_t n = rows->size();
  const QString& middle = (*rows)[n / 2]->cityname;
  // The walk stops at the first match, so the direction can decide the answer when no state is
  // given. With a middle row in "L", "SPRINGFIELD" is searched from the end and yields the last
  // matching row of that country.
  const bool backward = !middle.isEmpty() && c.at(0) > middle.at(0);
  for (size_t i = 0; i < n; ++i) {
    const CityRef& row = (*rows)[backward ? n - 1 - i : i];
    if (row->cityname != c || (!s.isEmpty() && row->state != s) || row->country != k) continue;
    if (dev_debug_verbose_.load()) {
      logLine(QString::asprintf(
          "BW_DEV:getCity:search for city:[%s] found city:[%s] state:[%s] dxcc country:[%s] elapsed:%0.2f ms.",
          qUtf8Printable(escapedForLog(cityName)), qUtf8Printable(escapedForLog(row->cityname)),
          qUtf8Printable(escapedForLog(row->state)), qUtf8Printable(escapedForLog(row->country)), elapsedMs(start)));
    }
    return row;
  }
  return nullptr;
}

// Codes are compared as text, so leading zeros count: "02134" and "2134" are different keys.
ZipRef BWDXCCController::getZip(const QString& code) const {
  if (code.isEmpty()) return nullptr;
  const auto codes = zips_.get();
  if (!codes) return nullptr;
  const Clock::time_point start = Clock::now();
  // An unknown code yields a null reference, which is passed on to the caller.
  ZipRef row = codes->value(code);
  if (row && dev_debug_verbose_.load()) {
    logLine(QString::asprintf("BW_DEV:getZip:%s latitude:%0.3f longitude:%0.3f, elapsed:%0.2f ms.",
                              qUtf8Printable(escapedForLog(code)), row->latitude, row->longitude, elapsedMs(start)));
  }
  return row;
}

// ---------------------------------------------------------------------------------------------
// Grid-to-zone suggestions

void BWDXCCController::loadCQSuggestions() {
  // CQ and ITU loads share one queue and one loader; the flag selects the file and the dictionary
  // to fill.
  lvx_suggestions_queue_.post([this] { loadZoneSuggestions(true); });
}

void BWDXCCController::loadITUSuggestions() {
  lvx_suggestions_queue_.post([this] { loadZoneSuggestions(false); });
}

void BWDXCCController::loadZoneSuggestions(bool cq) {
  const QString path = app_delegate_->dataPath() + (cq ? "/cq.plist" : "/itu.plist");
  // A missing file leaves the dictionary of an earlier load in use.
  if (!QFileInfo::exists(path)) return;
  // Stays null if the file holds no dictionary. The null then replaces the old table, and
  // zoneForGrid puts an empty one in its place.
  std::shared_ptr<const ZoneDictionary> zones;
  const QVariant root =
      decodeObjectAtPath(path, {QStringLiteral("NSDictionary"), QStringLiteral("NSMutableDictionary"),
                                QStringLiteral("NSString")});
  if (root.typeId() == QMetaType::QVariantMap) {
    auto table = std::make_shared<ZoneDictionary>();
    const QVariantMap map = root.toMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) table->insert(it.key(), it.value().toString());
    zones = std::move(table);
  }
  // Taken only after decoding, so zone lookups wait for no more than a pointer swap. On a timeout
  // the new table is dropped and the old one stays.
  WaitLock held(zoneSuggestionsLock_, lockWait());
  if (!held) {
    logLine(cq ? "BWDXCCController:loadCQSuggestions:_zoneSuggestionsLock timed out"
               : "BWDXCCController:loadITUSuggestions:_zoneSuggestionsLock timed out");
    return;
  }
  (cq ? cqZoneDictionary_ : ituZoneDictionary_) = std::move(zones);
}

std::optional<QString> BWDXCCController::cqZoneForGrid(const QString& grid) { return zoneForGrid(true, grid); }

std::optional<QString> BWDXCCController::ituZoneForGrid(const QString& grid) { return zoneForGrid(false, grid); }

// Looks for the most precise square first. A grid "jn58td" accepted as long tries "JN58TD" and
// then "JN58"; one accepted as short tries only its own four-character square.
std::optional<QString> BWDXCCController::zoneForGrid(bool cq, const QString& grid) {
  const char* timeout = cq ? "BWDXCCController:cqZoneForGrid:_zoneSuggestionsLock timed out"
                           : "BWDXCCController:ituZoneForGrid:_zoneSuggestionsLock timed out";
  // A reference only names the slot; the pointer in it is read and changed under the lock below.
  std::shared_ptr<const ZoneDictionary>& slot = cq ? cqZoneDictionary_ : ituZoneDictionary_;
  QString longSquare;
  QString shortSquare;
  if (validateLongGrid(grid)) {
    longSquare = grid.toUpper();
    shortSquare = grid.left(4).toUpper();
  }
  if (validateShortGrid(grid)) shortSquare = grid.toUpper();

  std::shared_ptr<const ZoneDictionary> zones;
  {
    WaitLock held(zoneSuggestionsLock_, lockWait());
    if (!held) {
      logLine(timeout);
      return std::nullopt;
    }
    // Before the first load the slot is null; an empty table saves the later steps a null check.
    if (!slot) slot = std::make_shared<const ZoneDictionary>();
    // Holding a shared pointer keeps this table alive after the lock is released, even if a load
    // swaps the slot meanwhile.
    zones = slot;
  }
  if (longSquare.isEmpty() && shortSquare.isEmpty()) return std::nullopt;

  QString zone;
  if (!longSquare.isEmpty()) zone = zones->value(longSquare);
  if (zone.isEmpty() && !shortSquare.isEmpty()) zone = zones->value(shortSquare);
  if (zone.isEmpty()) return std::nullopt;
  // The check comes after the fallback, so an invalid zone stored for the long square gives no
  // result and doesn't lead to a second try with the short one.
  if (cq ? !validCqZone(zone) : !validItuZone(zone)) return std::nullopt;
  return zone;
}

}  // namespace zm
