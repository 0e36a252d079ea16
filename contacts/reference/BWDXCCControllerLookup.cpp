// Entity lookups and the call cache of the DXCC reference data.

#include "contacts/reference/BWDXCCController.h"

#include "platform/FileWrite.h"
#include "foundation/Callsign.h"
#include "foundation/KeyedArchive.h"
#include "foundation/StringAdditions.h"
#include "platform/LogEscape.h"
#include "platform/log.h"

#include <QFile>
#include <QVariantMap>

namespace zm {
namespace {

constexpr qsizetype kPruneAbove = 50000;  // pruning starts at 50,001 entries
// Well below the trigger, so a prune is followed by at least 25,001 new keys before the next one,
// not by a prune on each new entry.
constexpr qsizetype kPruneTo = 25000;

// Upper-cases both parts so that lookups differing in case share one cache entry; "r1a" with
// suffix "9" gives "R1A~9", and without a suffix the key is the prefix alone.
QString lookupKey(const QString& prefix, const QString& suffix) {
  if (suffix.isEmpty()) return prefix.toUpper();
  return prefix.toUpper() + "~" + suffix.toUpper();
}

// The Russian call-area digit of a one-digit suffix picks the part of Russia.
DxccRef russianCallArea(const DxccCollections& c, int digit) {
  switch (digit) {
    case 0:
    case 4:
    case 8:
    case 9:
      return c.asiatic_russia_dxcc;
    case 2:
      return c.kaliningrad_dxcc;
    // Takes the remaining digits 1, 3, 5, 6 and 7.
    default:
      return c.european_russia_dxcc;
  }
}

}  // namespace

DxccRef BWDXCCController::getDXCCidFromPrefix(const QString& prefix, const QString& suffix, bool searchExceptions) {
  return lookupPrefix(nullptr, prefix, suffix, searchExceptions);
}

// Tries the cheapest source first: the call cache, then the exception list, then the longest
// matching prefix row, whose result the entity rules may replace. A non-null `fixed` stands in for
// the controller's current collections in the cache check, the prefix scan and the entity rules.
DxccRef BWDXCCController::lookupPrefix(std::shared_ptr<const DxccCollections> fixed, const QString& prefix,
                                       const QString& suffix, bool searchExceptions) {
  if (shuttingDown_.load()) return nullptr;
  const uint64_t hits = cacheHit_.load();
  // A percentage of the lookups before this one: 3 hits and 1 miss give 75.0. The test for hits
  // also keeps 0/0 out of the division.
  if (hits > 0) cacheRate_.store(static_cast<double>(hits) / static_cast<double>(hits + cacheMiss_.load()) * 100.0);

  const QString key = lookupKey(prefix, suffix);
  // Cached numbers may come from the exception list, so a lookup with exceptions off must not read
  // them; for the same reason it stores nothing at the end.
  if (searchExceptions) {
    if (const std::optional<int> cached = readCache(key)) {
      const auto c = fixed ? fixed : collections("getDXCCidFromPrefix");
      if (c) {
        // The cache holds only numbers. One without a record in these collections is no hit, and
        // the full search below runs instead.
        if (DxccRef record = c->dxccDictionary.value(*cached)) {
          ++cacheHit_;
          return record;
        }
      }
    }
  }
  ++cacheMiss_;
  const Clock::time_point start = Clock::now();

  if (prefix.isEmpty()) {
    logLine(QString("getDXCCidFromPrefix:[%1] suffixString:[%2] exceptions:[%3]")
                .arg(escapedForLog(prefix), escapedForLog(suffix))
                .arg(searchExceptions ? 1 : 0));
    return nullptr;
  }

  // Two modes follow. A legal country suffix narrows the scan to rows that carry "/SUFFIX" in
  // their prefix; any other suffix leaves the prefix as it is and at most supplies a call-area
  // digit.
  const bool suffixMode = !suffix.isEmpty() && legalCountrySuffixFor(suffix, prefix);
  QString searchSuffix;
  QString base;
  // -1 means no digit, which keeps the Russian rule below from firing. It stays -1 in suffix mode.
  int areaDigit = -1;
  if (suffixMode) {
    searchSuffix = "/" + suffix;
    base = getBaseCall(prefix);
  } else {
    base = prefix;
    if (suffix.size() == 1 && isAllDigits(suffix)) areaDigit = suffix.at(0).unicode() - u'0';
  }

  // The combined form is asked before the bare base, so an exception for "base/suffix" beats one
  // for the base alone. A hit returns at once and skips the prefix scan and the entity rules.
  if (searchExceptions) {
    if (!suffix.isEmpty()) {
      if (DxccRef record = getDXCCException(base + "/" + suffix)) {
        cacheDXCCforPrefix(key, record->dxcc_numeric);
        return record;
      }
    }
    if (DxccRef record = getDXCCException(base)) {
      // An exception numbered 0 is returned but not remembered.
      if (record->dxcc_numeric != 0) cacheDXCCforPrefix(key, record->dxcc_numeric);
      return record;
    }
  }

  // Longest match; the first row of the longest match in list order wins a tie.
  const auto c = fixed ? fixed : collections("getDXCCidFromPrefix");
  DxccRef best;
  int recorded = 0;
  if (c) {
    for (const DxccRef& row : c->dxccPrefixArray) {
      // Exception rows are left to the exact lookup above, and an empty base prefix would count as
      // the start of every call.
      if (row->exception || row->basePrefix.isEmpty()) continue;
      if (!base.startsWith(row->basePrefix, Qt::CaseInsensitive)) continue;
      if (suffixMode && !row->prefix.contains(searchSuffix, Qt::CaseInsensitive)) continue;
      const int length = static_cast<int>(row->basePrefix.size());
      // Without a country suffix, a base of "KH6ABC" against rows "K" and then "KH6" moves
      // `recorded` from 0 to 1 to 3 and ends on "KH6".
      if (length > recorded) {
        best = row;
        recorded = suffixMode ? length + 1 : length;
      }
    }
  }

  // Entity rules.
  const auto number = [&best] { return best ? best->dxcc_numeric : 0; };
  // `recorded` leaves 0 only inside the scan, so `c` is set here. This return also bypasses the
  // cache.
  if (number() == 0 && recorded == 2) return c->invalid_dxcc;
  // Length decides: "KG4" and "KG4AB" keep entity 105, while "KG4ABC" with its six characters
  // moves to the USA record. The full prefix is measured, not the base.
  if (number() == 105 && prefix.size() != 5 && prefix.size() != 3 && base.contains(QLatin1String("KG4"), Qt::CaseInsensitive))
    best = c->usa_dxcc;
  // Compares the whole text, so "KC4AAA" is untouched. This rule needs no earlier match, hence its
  // own check that the collections exist.
  if (prefix == QLatin1String("KC4")) best = c ? c->antarctica_dxcc : nullptr;
  if (number() == 13 && prefix.size() != 5 && base.contains(QLatin1String("R1A"), Qt::CaseInsensitive))
    best = c->european_russia_dxcc;
  // With entity 54 found and a suffix "9" that is no country suffix, the result becomes the
  // Asiatic Russia record; without a digit the matched entity stands.
  if ((number() == 15 || number() == 54 || number() == 126) && areaDigit >= 0) {
    best = russianCallArea(*c, areaDigit);
    if (dev_debug_verbose_.load()) {
      logLine(QString::asprintf("BW_DEV:getDXCCidFromPrefix: numeric_suffix:%02d searchSuffix:[%s] dxcc_entity:[%s]",
                                areaDigit, qUtf8Printable(escapedForLog(searchSuffix)),
                                qUtf8Printable(escapedForLog(best ? best->dxccEntity : QString()))));
    }
  }

  if (dev_debug_verbose_.load()) {
    logLine(QString::asprintf(
        "BW_DEV:getDXCCidFromPrefix:mydxcc.prefix:[%s] searchSuffix:[%s] found:[%s] longestmatch:[%02d] dxcc:[%s] "
        "elapsed:%0.2f ms.",
        qUtf8Printable(escapedForLog(padTo(base, 8))), qUtf8Printable(escapedForLog(suffix)),
        qUtf8Printable(escapedForLog(padTo(best ? best->prefix : QString(), 8))), recorded,
        qUtf8Printable(escapedForLog(padTo(best ? best->dxccEntity : QString(), 16))), elapsedMs(start)));
  }

  // Stores the number after the entity rules have run, or 0 if nothing matched.
  if (searchExceptions) cacheDXCCforPrefix(key, number());
  return best;
}

// Prefers the part picked from the combined call if it is a valid DXCC prefix by itself, and
// otherwise falls back to the base call. Only the final lookup consults exceptions and the cache.
DxccRef BWDXCCController::getDXCCFromCombinedCall(const QString& call) {
  if (call.isEmpty()) return nullptr;
  const QString part = getPrefixOrSuffixCall(call);
  const QString text = (!part.isEmpty() && validDXCCPrefix(part)) ? part : getBaseCall(call);
  return getDXCCidFromPrefix(text, QString(), true);
}

// Asks with exceptions off, so trying out a text leaves no entry in the call cache, though it does
// count as a miss in the hit rate.
bool BWDXCCController::validDXCCPrefix(const QString& text) {
  if (text.isEmpty() || nonIdentifyingPrefix(text)) return false;
  return getDXCCidFromPrefix(text, QString(), false) != nullptr;
}

int64_t BWDXCCController::getDXCCByName(const QString& name) {
  if (name.isEmpty()) return NSNotFound;
  const auto c = collections("getDXCCPrefix");
  if (!c) return NSNotFound;
  // The name is upper-cased to fit the dictionary's keys; an unknown name gives NSNotFound, as do
  // missing collections.
  const DxccRef record = c->dxccNameDictionary.value(name.toUpper());
  return record ? record->dxcc_numeric : NSNotFound;
}

QString BWDXCCController::getDXCCName(int number) {
  const auto c = collections("getDXCCName");
  const DxccRef record = c ? c->dxccDictionary.value(number) : nullptr;
  return record ? record->dxccEntity : QStringLiteral("Unknown DXCC");
}

QString BWDXCCController::getContinentForDXCC(int number) {
  const auto c = collections("getContinentForDXCC");
  const DxccRef record = c ? c->dxccDictionary.value(number) : nullptr;
  return record ? record->continent : QString("");
}

DxccRef BWDXCCController::getDXCCById(int number) {
  const auto c = collections("getDXCCById");
  return c ? c->dxccDictionary.value(number) : nullptr;
}

// Joins the prefixes in list order and, unlike the lookup scan, includes rows marked as
// exceptions.
QString BWDXCCController::getDXCCPrefixList(int number) {
  const auto c = collections("getDXCCPrefixList");
  QStringList prefixes;
  if (c) {
    for (const DxccRef& row : c->dxccPrefixArray)
      if (row->dxcc_numeric == number) prefixes << row->prefix;
  }
  return prefixes.join(", ");
}

// The call is used as the key unchanged, so case and any "/suffix" must agree with the dictionary.
DxccRef BWDXCCController::getDXCCException(const QString& call) {
  const auto c = collections("getDXCCException");
  if (!c) return nullptr;
  DxccRef record = c->dxccExceptionsDictionary.value(call);
  if (record && dev_debug_verbose_.load())
    logLine(QString("BW_DEV:getDXCCException:combinedCallSign[%1]").arg(escapedForLog(call)));
  return record;
}

// ---------------------------------------------------------------------------------------------
// Call cache

QString BWDXCCController::dxccCachePath() const { return app_delegate_->dataCachePath() + "dxcc.plist"; }

// Reads an atomic copy of the size without the lock; the methods that change the cache update it
// while they hold the lock.
qsizetype BWDXCCController::callCacheCount() { return callCacheCount_.load(); }

// A lock timeout costs only this entry: the caller still returns its result, and the next lookup
// of the key searches again.
void BWDXCCController::cacheDXCCforPrefix(const QString& key, int number) {
  WaitLock held(callCacheLock_, lockWait());
  if (!held) {
    logLine("_dxccCallDictionaryLock:timeout in cacheDXCCforPrefix");
    return;
  }
  dxccCallCacheDictionary_.insert(key.toUpper(), number);
  callCacheCount_.store(dxccCallCacheDictionary_.size());
}

// A timeout looks the same as an absent key, so the caller falls back to the full search.
std::optional<int> BWDXCCController::readCache(const QString& key) {
  WaitLock held(callCacheLock_, lockWait());
  if (!held) {
    logLine("_dxccCallDictionaryLock:timeout in readCache");
    return std::nullopt;
  }
  const auto it = dxccCallCacheDictionary_.constFind(key.toUpper());
  if (it == dxccCallCacheDictionary_.constEnd()) return std::nullopt;
  return it.value();
}

// Decodes the file before taking the lock, so lookups wait only for the swap. A file that yields
// no dictionary leaves `loaded` empty, and the cache is then replaced by an empty one.
void BWDXCCController::readDXCCCache() {
  const QString path = dxccCachePath();
  QHash<QString, int> loaded;
  const QVariant root = decodeObjectAtPath(
      path, {QStringLiteral("NSDictionary"), QStringLiteral("NSMutableDictionary"), QStringLiteral("NSNumber"),
             QStringLiteral("NSString")});
  if (root.typeId() == QMetaType::QVariantMap) {
    const QVariantMap map = root.toMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
      const QVariant& v = it.value();
      // Only numbers belong in the cache; anything else in a damaged file is left out.
      if (v.typeId() == QMetaType::QString || !v.canConvert<qlonglong>()) continue;
      loaded.insert(it.key(), static_cast<int>(v.toLongLong()));
    }
  }
  qsizetype count = 0;
  {
    WaitLock held(callCacheLock_, lockWait());
    if (!held) {
      logLine("_dxccCallDictionaryLock:timeout in readDXCCCache");
    } else {
      dxccCallCacheDictionary_ = std::move(loaded);
      callCacheCount_.store(dxccCallCacheDictionary_.size());
    }
    count = callCacheCount_.load();
  }
  logLine(QString("loadDxccs:readDXCCCache:cache entries:%1 path:%2").arg(count).arg(path));
}

// Copies the cache under the lock, then encodes and writes after releasing it, so slow disk work
// doesn't hold up lookups. Returns true only when the file was replaced.
bool BWDXCCController::writeDXCCCache() {
  QVariantMap map;
  {
    WaitLock held(callCacheLock_, lockWait());
    if (!held) {
      logLine(QString("_dxccCallCacheDictionaryLock:timeout in writeDXCCCache, %1 calls").arg(callCacheCount_.load()));
      return false;
    }
    for (auto it = dxccCallCacheDictionary_.constBegin(); it != dxccCallCacheDictionary_.constEnd(); ++it)
      map.insert(it.key(), static_cast<qlonglong>(it.value()));
  }
  const QByteArray data = encodeObjectToData(map);
  bool written = false;
  if (!data.isEmpty()) {
    const FileWriteResult result = replaceFileContents(dxccCachePath(), data);
    written = result.ok;
    if (!written) logLine(QString("encodeObject:writeToFile:error:[%1]").arg(describeFileWriteError(result)));
  }
  if (!written) {
    logLine(QString("writeDXCCCache:Error writing _dxccCallCacheDictionary, %1 calls").arg(map.size()));
  }
  return written;
}

// Clears memory and file together, as a leftover file would bring the old entries back at the next
// readDXCCCache. On a timeout neither is touched.
void BWDXCCController::resetDxccCache() {
  WaitLock held(callCacheLock_, lockWait());
  if (!held) {
    logLine("_dxccCallCacheDictionaryLock:timeout in resetDxccCache");
    return;
  }
  dxccCallCacheDictionary_.clear();
  callCacheCount_.store(0);
  logLine("dxccController:resetDxccCache:dxccCallCacheDictionary emptied");
  QFile file(dxccCachePath());
  if (file.exists()) {
    if (file.remove()) {
      logLine("dxccController:resetDxccCache plist deleted");
    } else {
      logLine(QString("deleteFileIfExits:delete error:[%1]").arg(file.errorString()));
    }
  }
}

void BWDXCCController::pruneDxccCache() {
  if (callCacheCount_.load() <= kPruneAbove) return;
  WaitLock held(callCacheLock_, lockWait());
  if (!held) {
    logLine("_dxccCallCacheDictionaryLock:timeout in pruneDxccCache");
    return;
  }
  // A separate list of keys lets the loop remove entries without disturbing its own iteration.
  // QHash has no meaningful order, so which entries survive is arbitrary and not a matter of age;
  // from 50,001 entries, 25,001 go.
  const QStringList keys = dxccCallCacheDictionary_.keys();
  for (const QString& key : keys) {
    if (dxccCallCacheDictionary_.size() <= kPruneTo) break;
    dxccCallCacheDictionary_.remove(key);
  }
  callCacheCount_.store(dxccCallCacheDictionary_.size());
  logLine(QString("dxccController:pruneDxccCache:down to %1 items").arg(dxccCallCacheDictionary_.size()));
}

void BWDXCCController::maintainDXCCCache() {
  if (shuttingDown_.load()) return;
  // Pruning comes first so that the file written next holds the reduced cache.
  pruneDxccCache();
  writeDXCCCache();
}

}  // namespace zm
