/*
 * Turns an enciphered, compressed text file into a table of call prefixes with coordinates, and
 * answers exact and best-prefix queries from it. loadGeoloc builds a new table outside the lock
 * and swaps it in whole; each query copies the shared pointer under the lock and then works on
 * that snapshot. Atomic counts let queries leave early while nothing is loaded. When several
 * entries match a call equally well, they vote by distance, and two that lie too far apart give no
 * answer.
 */
#include "contacts/reference/BWGeolocController.h"

#include "foundation/StringAdditions.h"
#include "platform/LogEscape.h"
#include "platform/log.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cmath>

namespace zm {
namespace {

// Applies to exactly two equal matches: 500 km apart is still accepted, 620 km is rejected.
constexpr double kVoterSpreadKm = 500.0;
// Starting value for the search for the smallest deviation; a voter this far or farther from the
// mean is not picked.
constexpr double kDeviationCeilingKm = 100000.0;

using Clock = std::chrono::steady_clock;

}  // namespace

// Begins with an empty table instead of null, so queries can use the pointer unchecked before the
// first load. The delegate is used by later loads and has to outlive this object.
BWGeolocController::BWGeolocController(ReferenceDataDelegate* delegate)
    : app_delegate_(delegate), table_(std::make_shared<const GeolocTable>()) {}

// Null means the lock timed out; an empty table means nothing is loaded.
std::shared_ptr<const GeolocTable> BWGeolocController::table() {
  WaitLock held(geoloc_lock_, lockWait());
  return held ? table_ : nullptr;
}

QString BWGeolocController::geolocFilePath(bool* fromResources) const {
  const QString dataCopy = app_delegate_->dataPath() + "/geoloc_01.dtz";
  const QFileInfo data(dataCopy);
  *fromResources = false;
  // A readable copy in the data folder wins over the one in the resources; an unreadable one falls
  // through to it.
  if (data.isFile() && data.isReadable()) return dataCopy;
  const QString resource = app_delegate_->resourcesDataPath() + "/geoloc_01.dtz";
  if (!QFileInfo(resource).isFile()) return QString();
  *fromResources = true;
  return resource;
}

// Any failed step returns false before the swap, so the table from an earlier load stays in use.
bool BWGeolocController::loadGeoloc() {
  bool fromResources = false;
  const QString path = geolocFilePath(&fromResources);
  if (path.isEmpty()) return false;

  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    logLine(QString("loadGeoloc array:no file to load:[%1]").arg(path));
    return false;
  }
  const QByteArray enciphered = file.readAll();
  if (enciphered.isEmpty()) {
    if (dev_debug_.load()) logLine(QString("loadGeoloc array:length:[%1]").arg(enciphered.size()));
    return false;
  }

  QString status;
  // Deciphering has to come before gunzip, because the file was compressed first and enciphered
  // afterwards.
  const std::optional<QByteArray> compressed =
      decipherGeolocData(enciphered, app_delegate_->geolocKeyText().toUtf8(), &status);
  if (!compressed) {
    if (dev_debug_.load()) logLine(QString("loadGeoloc:decryptedDataUsingAlgorithm failed: %1").arg(status));
    return false;
  }
  const std::optional<QByteArray> bytes = gunzipData(*compressed);
  if (!bytes) {
    logLine("loadGeoloc:gunzippedData failed:");
    return false;
  }
  QStringDecoder decoder(QStringDecoder::Utf8);
  // The QString type matters: it forces the lazy decoder to run here, so that hasError below
  // reports on this text.
  const QString text = decoder(*bytes);
  if (decoder.hasError()) return false;

  // Built apart and swapped in whole; the exception questions go to the DXCC data without our lock held.
  auto fresh = std::make_shared<GeolocTable>();
  // Only an initial capacity; larger files make both containers grow.
  fresh->geoloc_dictionary.reserve(20000);
  fresh->geoloc_array.reserve(20000);
  for (const QString& line : text.split(u'\n')) {
    std::optional<call_geoloc> entry = parseGeolocLine(line);
    if (!entry) continue;
    // Set while the entry can still be changed, as it is shared as const from here on.
    // getGeolocBestMatch skips entries with this mark.
    entry->exception = app_delegate_->getDXCCException(entry->base_call) != nullptr;
    // The best-match search compares at least two characters, so shorter calls have no use.
    if (entry->base_call.size() < 2) continue;
    auto stored = std::make_shared<const call_geoloc>(std::move(*entry));
    // A repeated call replaces the earlier one here but stays twice in the array, so the two
    // counts may differ.
    fresh->geoloc_dictionary.insert(stored->base_call, stored);
    fresh->geoloc_array.push_back(std::move(stored));
  }

  WaitLock held(geoloc_lock_, lockWait());
  if (!held) {
    logLine("loadGeoloc:failed to lock");
    return false;
  }
  entryCount_.store(fresh->geoloc_array.size());
  dictionaryCount_.store(fresh->geoloc_dictionary.size());
  table_ = std::move(fresh);
  return true;
}

// Matches the call exactly as given, without changing case, whereas getGeolocBestMatch upper-cases
// its query.
GeolocRef BWGeolocController::getGeoloc(const QString& call) {
  if (call.isEmpty() || dictionaryCount_.load() == 0) return nullptr;
  std::shared_ptr<const GeolocTable> current;
  {
    WaitLock held(geoloc_lock_, lockWait());
    if (!held) {
      logLine("getGeoloc:failed to lock");
      return nullptr;
    }
    current = table_;
  }
  return current->geoloc_dictionary.value(call);
}

// Counts the equal leading characters: "K1ABC" and "K1AX" give 3, "KA" and "KB" give 1, and
// different first characters give 0.
unsigned BWGeolocController::matchCountFindPrefix(const QString& q, const QString& c) {
  if (q.isEmpty() || c.isEmpty() || q.at(0) != c.at(0)) return 0;
  if (q.size() < 2 || c.size() < 2 || q.at(1) != c.at(1)) return 1;
  const qsizetype limit = std::min(q.size(), c.size());
  qsizetype n = 2;
  while (n < limit && q.at(n) == c.at(n)) ++n;
  return static_cast<unsigned>(n);
}

// Collects the entries that share the longest start with the call and lets them decide. At least
// two characters must agree, otherwise the result is null.
GeolocRef BWGeolocController::getGeolocBestMatch(const QString& call) {
  if (call.size() < 2) return nullptr;
  if (entryCount_.load() == 0) return nullptr;
  std::shared_ptr<const GeolocTable> current;
  const Clock::time_point start = Clock::now();
  const QString query = call.toUpper();
  const QChar c0 = query.at(0);
  const QChar c1 = query.at(1);
  {
    WaitLock held(geoloc_lock_, lockWait());
    if (!held) {
      logLine("getGeolocBestMatch:failed to lock");
      return nullptr;
    }
    current = table_;
  }
  const std::vector<GeolocRef>& entries = current->geoloc_array;
  if (entries.empty()) return nullptr;

  // Walk from the end of the sorted table nearer to the query's first character.
  const size_t n = entries.size();
  const QString& middle = entries[n / 2]->base_call;
  const unsigned option = (!middle.isEmpty() && middle.at(0) < c0) ? 2 : 0;

  unsigned best = 0;
  bool found = false;
  GeolocRef chosen;
  std::vector<GeolocRef> voters;
  for (size_t i = 0; i < n; ++i) {
    const GeolocRef& entry = entries[option == 2 ? n - 1 - i : i];
    const QString& base = entry->base_call;
    // Exceptions neither vote nor end the walk.
    if (entry->exception || base.size() < 2) continue;
    unsigned k;
    if (base.at(0) != c0) {
      k = 0;
    } else if (base.at(1) != c1) {
      k = 1;
    } else {
      k = matchCountFindPrefix(query, base);
    }
    // In sorted order the shared length rises towards the query and falls after it, so the first
    // drop ends the search: with 0, 1, 3, 3, 2 the two entries at 3 are the voters. loadGeoloc
    // keeps the file's order, so the file itself has to be sorted by call.
    if (k < best) break;
    if (k == best) {
      if (best >= 2) voters.push_back(entry);
    } else {
      best = k;
      if (best >= 2) {
        found = true;
        chosen = entry;
        // A longer match discards the voters gathered for the shorter one.
        voters.assign(1, entry);
      }
    }
  }

  // Three or more voters settle on their most frequent distance. Two must lie close together, and
  // then the first one met is returned; a single voter stands unopposed.
  if (voters.size() >= 3) {
    chosen = voterStatisticalMode(voters);
  } else if (voters.size() == 2) {
    const double spread = haversineKm(voters[0]->latitude, voters[0]->longitude, voters[1]->latitude, voters[1]->longitude);
    // `chosen` is left set so that the log line can name the rejected entry.
    if (spread > kVoterSpreadKm) found = false;
  }

  if (dev_debug_verbose_.load()) {
    const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    logLine(QString::asprintf(found ? "getGeolocBestMatch:callPrefix: [%s] opt:[%u]  found:[%s] bestMatchCount:[%d] "
                                      "voters:[%03d] elapsed:%0.3f ms."
                                    : "getGeolocBestMatch:callPrefix: [%s] opt:[%u] reject:[%s] bestMatchCount:[%d] "
                                      "voters:[%03d] elapsed:%0.3f ms.",
                              qUtf8Printable(escapedForLog(padTo(call, 8))), option,
                              qUtf8Printable(escapedForLog(padTo(chosen ? chosen->base_call : QString(), 8))),
                              static_cast<int>(best), static_cast<int>(voters.size()), elapsed));
  }
  return found ? chosen : nullptr;
}

// Compares the distances for exact equality, so 100.0 and 100.1 km count as different places.
int BWGeolocController::voteAppearsCount(const std::vector<GeolocRef>& voters, double km) const {
  int count = 0;
  for (const GeolocRef& v : voters)
    if (v->km_from_zero == km) ++count;
  return count;
}

// For distances 120, 300, 300 the first voter leads with 1 and the second takes over with 2; the
// third only equals that, so the second is returned. If all distances differ, the first voter
// wins.
GeolocRef BWGeolocController::voterStatisticalMode(const std::vector<GeolocRef>& voters) const {
  GeolocRef mode;
  int most = 0;
  for (const GeolocRef& v : voters) {
    const int n = voteAppearsCount(voters, v->km_from_zero);
    if (n > most) {
      most = n;
      mode = v;
      if (dev_debug_verbose_.load()) {
        logLine(QString::asprintf("voterStatisticalMode distance:[%f] number of appearances:[%d] sample: [%s]",
                                  v->km_from_zero, n, qUtf8Printable(escapedForLog(padTo(v->base_call, 8)))));
      }
    }
  }
  return mode;
}

double BWGeolocController::voterMean(const std::vector<GeolocRef>& voters) const {
  // Avoids dividing zero by zero when there are no voters.
  if (voters.empty()) return 0.0;
  double sum = 0.0;
  for (const GeolocRef& v : voters) sum += v->km_from_zero;
  return sum / static_cast<double>(voters.size());
}

// Divides by the number of voters, not by one less. Distances 10, 20 and 60 with mean 30 give
// sqrt(1400 / 3), about 21.6.
double BWGeolocController::voterStandardDeviation(const std::vector<GeolocRef>& voters, double mean) const {
  if (voters.empty()) return 0.0;
  double sum = 0.0;
  for (const GeolocRef& v : voters) sum += (v->km_from_zero - mean) * (v->km_from_zero - mean);
  return std::sqrt(sum / static_cast<double>(voters.size()));
}

// With 10, 20 and 60 around a mean of 30 the deviations are 20, 10 and 30, so the second voter is
// returned. Equal deviations keep the earlier voter, and an empty list gives null.
GeolocRef BWGeolocController::leastDeviantVoter(const std::vector<GeolocRef>& voters, double mean) const {
  GeolocRef least;
  double smallest = kDeviationCeilingKm;
  for (const GeolocRef& v : voters) {
    const double deviation = std::fabs(v->km_from_zero - mean);
    if (deviation < smallest) {
      smallest = deviation;
      least = v;
      if (dev_debug_verbose_.load()) {
        logLine(QString::asprintf("leastDeviant:voter[%s] averageDistance: %f this deviation :%f",
                                  qUtf8Printable(escapedForLog(v->base_call)), mean, deviation));
      }
    }
  }
  return least;
}

}  // namespace zm
