#pragma once
// Estimates where a station is from its callsign alone: a table of known callsigns with a position,
// a UTC offset and a first name, read from the enciphered geolocation file. Exact lookups by base call
// and a best prefix match in which the entries sharing the longest leading run with the query vote.
//
// The table is an immutable snapshot replaced whole by a load; the lock guards only the swap and the
// readers' copy of the pointer, each waited for at most 5 s.

#include "contacts/reference/GeolocFile.h"
#include "contacts/reference/ReferenceDataDelegate.h"
#include "contacts/reference/ReferenceLock.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace zm {

struct GeolocTable {
  QHash<QString, GeolocRef> geoloc_dictionary;  // base call -> entry (the later line of a repeated call)
  std::vector<GeolocRef> geoloc_array;          // every stored entry in file order
};

class BWGeolocController {
 public:
  // initWithDelegate: the delegate must outlive the controller.
  explicit BWGeolocController(ReferenceDataDelegate* delegate);

  ReferenceDataDelegate* app_delegate() const { return app_delegate_; }
  void setApp_delegate(ReferenceDataDelegate* delegate) { app_delegate_ = delegate; }
  bool dev_debug() const { return dev_debug_.load(); }
  void setDev_debug(bool on) { dev_debug_.store(on); }
  bool dev_debug_verbose() const { return dev_debug_verbose_.load(); }
  void setDev_debug_verbose(bool on) { dev_debug_verbose_.store(on); }

  // Reads the data file and replaces the table; true when the table was rebuilt.
  bool loadGeoloc();
  // The entry whose base call equals the text exactly, or nothing.
  GeolocRef getGeoloc(const QString& call);
  // The entry that best represents the callsign's prefix, or nothing.
  GeolocRef getGeolocBestMatch(const QString& call);

  // Count of matching leading characters of q and c (0, 1, or the common run of at least 2).
  static unsigned matchCountFindPrefix(const QString& q, const QString& c);

  // Voter statistics.
  int voteAppearsCount(const std::vector<GeolocRef>& voters, double km) const;
  GeolocRef voterStatisticalMode(const std::vector<GeolocRef>& voters) const;
  double voterMean(const std::vector<GeolocRef>& voters) const;
  double voterStandardDeviation(const std::vector<GeolocRef>& voters, double mean) const;
  GeolocRef leastDeviantVoter(const std::vector<GeolocRef>& voters, double mean) const;

  // The table as it stands (empty before the first successful load).
  std::shared_ptr<const GeolocTable> table();

  // The lock named "com.brambleworks.lvx_geoloc_lock", and how long it is waited for (5 s; tests shorten it).
  Lock& geolocLock() { return geoloc_lock_; }
  void setLockWait(std::chrono::milliseconds wait) { lockWaitMs_.store(wait.count()); }

 private:
  std::chrono::milliseconds lockWait() const { return std::chrono::milliseconds(lockWaitMs_.load()); }
  // Where the data file is read from: the data folder's copy when readable, else the resource.
  QString geolocFilePath(bool* fromResources) const;

  ReferenceDataDelegate* app_delegate_;
  std::atomic<bool> dev_debug_{false};
  std::atomic<bool> dev_debug_verbose_{false};
  Lock geoloc_lock_;
  std::shared_ptr<const GeolocTable> table_;  // guarded by geoloc_lock_
  // Sizes of the table, so that an empty table answers without the lock.
  std::atomic<size_t> entryCount_{0};
  std::atomic<qsizetype> dictionaryCount_{0};
  std::vector<QString> bad_geoloc_call_signs;
  std::atomic<long long> lockWaitMs_{kReferenceLockWait.count()};
};

}  // namespace zm
