#pragma once
// The reference data that turns a callsign into a DXCC entity and a position: the prefix list with its
// whole-call exceptions, the call cache, the bearing prefixes, the country labels, cities, zip codes and
// grid-to-zone suggestions. Each file loads on a serial queue of its own; lookups run on the caller's
// thread. Every collection is an immutable snapshot replaced whole by its load, so a lookup sees either
// the old or the new content, never a half-filled one.
//
// Lock order: the collections lock before the call-cache lock (no code holds both at once here).

#include "contacts/reference/Dxcc.h"
#include "contacts/reference/ReferenceDataDelegate.h"
#include "contacts/reference/ReferenceFiles.h"
#include "contacts/reference/ReferenceLock.h"
#include "platform/dispatch/SerialQueue.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace zm {

using BearingRef = std::shared_ptr<const bearing>;
using CityRef = std::shared_ptr<const city>;
using ZipRef = std::shared_ptr<const zip>;
using ZoneDictionary = QHash<QString, QString>;

// The answer of getDXCCByName for a name without an entity.
inline constexpr int64_t NSNotFound = std::numeric_limits<int64_t>::max();

// The entity collections of one prefix list load, with the special records its lookups substitute.
struct DxccCollections {
  std::vector<DxccRef> dxccPrefixArray;          // prefix rows and the exceptions of otherwise unknown entities
  DxccByNumber dxccDictionary;                   // entity number -> record
  QHash<QString, DxccRef> dxccNameDictionary;    // upper-cased entity name -> record
  QHash<QString, DxccRef> dxccExceptionsDictionary;  // callsign as written -> exception record
  std::vector<QString> exceptionOrder;           // exception callsigns in file order of first appearance
  DxccRef usa_dxcc, european_russia_dxcc, asiatic_russia_dxcc, kaliningrad_dxcc, antarctica_dxcc, invalid_dxcc;
};

class BWDXCCController {
 public:
  // initWithDelegate: the delegate must outlive the controller.
  explicit BWDXCCController(ReferenceDataDelegate* delegate);
  ~BWDXCCController();
  BWDXCCController(const BWDXCCController&) = delete;
  BWDXCCController& operator=(const BWDXCCController&) = delete;

  ReferenceDataDelegate* app_delegate() const { return app_delegate_; }

  // Queues the prefix list, countries, bearings and both zone loads; returns at once.
  void startLoads();
  void loadDxccs();
  void shutDown();

  // ---- Entity lookups (7.141) ----
  DxccRef getDXCCidFromPrefix(const QString& prefix, const QString& suffix, bool searchExceptions);
  DxccRef getDXCCFromCombinedCall(const QString& call);
  bool validDXCCPrefix(const QString& text);
  int64_t getDXCCByName(const QString& name);
  QString getDXCCName(int number);
  QString getContinentForDXCC(int number);
  DxccRef getDXCCById(int number);
  QString getDXCCPrefixList(int number);
  DxccRef getDXCCException(const QString& call);

  // ---- Call cache ----
  void cacheDXCCforPrefix(const QString& key, int number);
  std::optional<int> readCache(const QString& key);
  void readDXCCCache();
  bool writeDXCCCache();
  void resetDxccCache();
  void pruneDxccCache();
  void maintainDXCCCache();
  QString dxccCachePath() const;
  qsizetype callCacheCount();

  uint64_t cacheHit() const { return cacheHit_.load(); }
  uint64_t cacheMiss() const { return cacheMiss_.load(); }
  double cacheRate() const { return cacheRate_.load(); }
  void setCacheRate(double rate) { cacheRate_.store(rate); }

  // ---- Bearings and country labels (7.142) ----
  void loadBearings();
  BearingRef getBearing(const QString& call) const;
  std::shared_ptr<const std::vector<BearingRef>> bearingsArray() const { return bearings_.get(); }
  void loadCountries();
  // nullptr while absent: from construction and from a countries load request until that load ends.
  std::shared_ptr<const std::vector<CountryLabelRow>> countryArray() const { return countries_.get(); }
  bool countriesLoaded() const { return countriesLoaded_.load(); }

  // ---- Cities, zip codes, zone suggestions (7.143) ----
  void loadCities();
  void loadZips();
  CityRef getCity(const QString& cityName, const QString& state, const QString& country) const;
  ZipRef getZip(const QString& code) const;
  std::shared_ptr<const std::vector<CityRef>> citiesArray() const { return cities_.get(); }
  std::shared_ptr<const QHash<QString, ZipRef>> zipsDictionary() const { return zips_.get(); }
  void loadCQSuggestions();
  void loadITUSuggestions();
  std::optional<QString> cqZoneForGrid(const QString& grid);
  std::optional<QString> ituZoneForGrid(const QString& grid);

  // ---- State ----
  // The current entity collections (nullptr on a lock time-out, logged with the caller's name).
  std::shared_ptr<const DxccCollections> collections(const char* caller);
  bool dxccsLoaded() const { return dxccs_loaded_.load(); }
  bool dev_debug() const { return dev_debug_.load(); }
  void setDev_debug(bool on) { dev_debug_.store(on); }
  bool dev_debug_verbose() const { return dev_debug_verbose_.load(); }
  void setDev_debug_verbose(bool on) { dev_debug_verbose_.store(on); }
  bool sotaAwardsIdle() const { return false; }

  // Returns once every load queued so far has run.
  void waitForLoads();

  // The named locks, and how long they are waited for (5 s; tests shorten it).
  Lock& dxccCollectionsLock() { return dxccCollectionsLock_; }
  Lock& dxccCallCacheDictionaryLock() { return callCacheLock_; }
  Lock& zoneSuggestionsLock() { return zoneSuggestionsLock_; }
  void setLockWait(std::chrono::milliseconds wait) { lockWaitMs_.store(wait.count()); }

 private:
  using Clock = std::chrono::steady_clock;

  void loadDxccsTask(Clock::time_point requested);
  // The core lookup over the given collections (the current ones when null).
  DxccRef lookupPrefix(std::shared_ptr<const DxccCollections> fixed, const QString& prefix, const QString& suffix,
                       bool searchExceptions);
  std::optional<QString> zoneForGrid(bool cq, const QString& grid);
  void loadZoneSuggestions(bool cq);
  static double elapsedMs(Clock::time_point since);
  std::chrono::milliseconds lockWait() const { return std::chrono::milliseconds(lockWaitMs_.load()); }

  ReferenceDataDelegate* app_delegate_;

  Lock dxccCollectionsLock_;
  std::shared_ptr<const DxccCollections> collections_;  // guarded by dxccCollectionsLock_

  Lock callCacheLock_;
  QHash<QString, int> dxccCallCacheDictionary_;  // guarded by callCacheLock_

  Lock zoneSuggestionsLock_;
  std::shared_ptr<const ZoneDictionary> cqZoneDictionary_;   // guarded by zoneSuggestionsLock_
  std::shared_ptr<const ZoneDictionary> ituZoneDictionary_;  // guarded by zoneSuggestionsLock_

  SnapshotCell<std::vector<BearingRef>> bearings_;
  SnapshotCell<std::vector<CountryLabelRow>> countries_;
  SnapshotCell<std::vector<CityRef>> cities_;
  SnapshotCell<QHash<QString, ZipRef>> zips_;

  std::atomic<bool> dev_debug_{false};
  std::atomic<bool> dev_debug_verbose_{false};
  std::atomic<bool> shuttingDown_{false};
  std::atomic<bool> dxccs_loaded_{false};
  std::atomic<bool> countriesLoaded_{false};
  std::atomic<bool> cacheFileRead_{false};
  std::atomic<uint64_t> cacheHit_{0};
  std::atomic<uint64_t> cacheMiss_{0};
  std::atomic<double> cacheRate_{0.0};
  std::atomic<long long> lockWaitMs_{kReferenceLockWait.count()};
  std::atomic<qsizetype> callCacheCount_{0};  // size of the call cache, readable without its lock

  // Last: they go first on destruction, running what is queued while everything else still stands.
  SerialQueue lvx_dxcc_queue_{"com.brambleworks.lvx_dxcc_controller_dxcc_queue"};
  SerialQueue lvx_coun_queue_{"com.brambleworks.lvx_dxcc_controller_coun_queue"};
  SerialQueue lvx_bear_queue_{"com.brambleworks.lvx_dxcc_controller_bear_queue"};
  SerialQueue lvx_city_queue_{"com.brambleworks.lvx_dxcc_controller_city_queue"};
  SerialQueue lvx_zips_queue_{"com.brambleworks.lvx_dxcc_controller_zips_queue"};
  SerialQueue lvx_suggestions_queue_{"com.brambleworks.lvx_dxcc_controller_suggestions_queue"};
};

}  // namespace zm
