// Construction, start and end of the DXCC reference data, and the prefix list load.

#include "contacts/reference/BWDXCCController.h"

#include "foundation/StringAdditions.h"
#include "platform/LogEscape.h"
#include "platform/log.h"

#include <algorithm>

namespace zm {

// Starts no load. The delegate must not be null, since the load task uses it unchecked.
BWDXCCController::BWDXCCController(ReferenceDataDelegate* delegate) : app_delegate_(delegate) {}

BWDXCCController::~BWDXCCController() = default;

double BWDXCCController::elapsedMs(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// Cities and zip codes are not included; they have their own load calls.
void BWDXCCController::startLoads() {
  loadDxccs();
  loadCountries();
  loadBearings();
  loadCQSuggestions();
  loadITUSuggestions();
}

void BWDXCCController::loadDxccs() {
  // Cleared at the request, not when the task starts, so dxccsLoaded() is false while the load
  // waits in the queue.
  dxccs_loaded_.store(false);
  // Taken before posting, so the logged time includes the wait in the queue.
  const Clock::time_point requested = Clock::now();
  lvx_dxcc_queue_.post([this, requested] { loadDxccsTask(requested); });
}

// Writes the call cache on the caller's thread and does not wait for queued loads; waitForLoads()
// does that.
void BWDXCCController::shutDown() {
  shuttingDown_.store(true);
  logLine("dxccController:DXCC shutDown");
  writeDXCCCache();
}

void BWDXCCController::waitForLoads() {
  lvx_dxcc_queue_.drain();
  lvx_coun_queue_.drain();
  lvx_bear_queue_.drain();
  lvx_city_queue_.drain();
  lvx_zips_queue_.drain();
  lvx_suggestions_queue_.drain();
}

// The returned pointer keeps its snapshot alive after the lock is released, even if a load
// replaces it meanwhile. Null means either a time-out or that no list has been loaded yet, so
// callers must check it.
std::shared_ptr<const DxccCollections> BWDXCCController::collections(const char* caller) {
  WaitLock held(dxccCollectionsLock_, lockWait());
  if (!held) {
    logf("_dxccCollectionsLock:timeout in %s", caller);
    return nullptr;
  }
  return collections_;
}

// Runs on the DXCC queue. It reads the cache file once, builds a complete new set of collections
// without holding the collections lock, then swaps it in. The cache has to come first because
// exception rows are compared with it.
void BWDXCCController::loadDxccsTask(Clock::time_point requested) {
  // The cache file fills the cache at the first load; later loads keep what the lookups have added.
  if (!cacheFileRead_.exchange(true)) readDXCCCache();

  const QString path =
      locateReferenceFile(app_delegate_->dataPath(), app_delegate_->resourcesDataPath(), QStringLiteral("dxcclist.dat"));
  // Without a list file the current collections stay and dxccs_loaded_ remains false.
  if (path.isEmpty()) return;

  QString error;
  const std::optional<QStringList> lines = readReferenceFileLines(path, &error);
  // Stays null if the file cannot be read, which tells the swap below to keep the old collections.
  std::shared_ptr<DxccCollections> fresh;
  if (!lines) {
    logLine(QString("loadDxccs:Error:[%1]").arg(error));
  } else {
    fresh = std::make_shared<DxccCollections>();
    const bool verbose = dev_debug_verbose_.load();
    const auto continents = verbose ? app_delegate_->workedContinents() : nullptr;
    for (const QString& raw : *lines) {
      if (!referenceLineCounts(raw)) continue;
      std::optional<dxcc> parsed = parseDxccLine(referenceLineText(raw));
      // A line that does not parse is skipped without stopping the load.
      if (!parsed) continue;
      auto row = std::make_shared<const dxcc>(std::move(*parsed));

      if (row->exception) {
        // A cached answer for an exception callsign follows the list.
        const std::optional<int> cached = readCache(row->prefix.toUpper());
        // Only corrects entries already cached: with 100 cached and 110 in the list, 110 is
        // written. An exception not yet cached is not added.
        if (cached && *cached != row->dxcc_numeric) {
          logLine(QString::asprintf("loadDXCCs:update:[%s] from:[%3d] to dxcc:[%03d %s]",
                                    qUtf8Printable(escapedForLog(row->prefix)), *cached, row->dxcc_numeric,
                                    qUtf8Printable(escapedForLog(row->dxccEntity))));
          cacheDXCCforPrefix(row->prefix, row->dxcc_numeric);
        }
      }

      if (verbose) {
        // The first matching problem is the one logged. This is diagnosis only; the row is still
        // added below.
        const char* what = nullptr;
        if (row->dxcc_numeric == 0) {
          what = "dxcc = 0";
        } else if (row->continent.isEmpty()) {
          what = "continent missing";
        } else if (!continents || !continents->contains(row->continent)) {
          what = "unknown continent";
        }
        if (what) {
          logLine(QString("BW_DEV:loadDxccs: %1, basePrefix:[%2] prefix:[%3] dxccEntity:[%4] continent:[%5] "
                          "ituZone:[%6] cqZone:[%7] dxccCode:[%8]")
                      .arg(QString::fromLatin1(what), escapedForLog(row->basePrefix), escapedForLog(row->prefix),
                           escapedForLog(row->dxccEntity), escapedForLog(row->continent), escapedForLog(row->ituZone),
                           escapedForLog(row->cqZone), escapedForLog(row->dxccCode)));
        }
      }

      if (row->exception) {
        // For a repeated callsign the last record wins but keeps its first place: rows A, B, A
        // give the order A, B with the second A's record.
        if (!fresh->dxccExceptionsDictionary.contains(row->prefix)) fresh->exceptionOrder.push_back(row->prefix);
        fresh->dxccExceptionsDictionary.insert(row->prefix, row);
      } else {
        // The array keeps every prefix row, while the two dictionaries keep the last row for each
        // number and name.
        fresh->dxccPrefixArray.push_back(row);
        fresh->dxccDictionary.insert(row->dxcc_numeric, row);
        fresh->dxccNameDictionary.insert(row->dxccEntity.toUpper(), row);
      }
    }

    // The special records come from the list in file order, before the sort.
    auto invalid = std::make_shared<dxcc>();
    invalid->dxccEntity = QStringLiteral("Invalid");
    fresh->invalid_dxcc = invalid;
    // fresh is passed explicitly because a null argument would search the current collections,
    // which are still the old ones.
    fresh->usa_dxcc = lookupPrefix(fresh, QStringLiteral("K4"), QString(), false);
    fresh->asiatic_russia_dxcc = lookupPrefix(fresh, QStringLiteral("RA0"), QString(), false);
    fresh->european_russia_dxcc = lookupPrefix(fresh, QStringLiteral("RA1"), QString(), false);
    fresh->kaliningrad_dxcc = lookupPrefix(fresh, QStringLiteral("RA2"), QString(), false);
    fresh->antarctica_dxcc = lookupPrefix(fresh, QStringLiteral("VK0"), QString(), false);

    // Entities named only on exception rows become known by number and by name.
    for (const QString& call : fresh->exceptionOrder) {
      const DxccRef& exception = fresh->dxccExceptionsDictionary.value(call);
      // The first exception for an unknown number adds the entity, and later ones with that number
      // stop here. Walking exceptionOrder makes that choice follow the file, as a QHash has no
      // dependable order.
      if (fresh->dxccDictionary.contains(exception->dxcc_numeric)) continue;
      fresh->dxccPrefixArray.push_back(exception);
      fresh->dxccDictionary.insert(exception->dxcc_numeric, exception);
      fresh->dxccNameDictionary.insert(exception->dxccEntity.toUpper(), exception);
      if (dev_debug_.load()) {
        logLine(QString("BW_DEV:loadDxccs:exception not found in main list:[%1] [%2 %3] exception:%4")
                    .arg(escapedForLog(exception->prefix))
                    .arg(exception->dxcc_numeric)
                    .arg(escapedForLog(exception->dxccEntity), exception->exception ? "YES" : "NO"));
      }
    }
    // A stable sort keeps rows whose prefixes differ only in case, or not at all, in file order.
    std::stable_sort(fresh->dxccPrefixArray.begin(), fresh->dxccPrefixArray.end(),
                     [](const DxccRef& a, const DxccRef& b) {
                       return QString::compare(a->prefix, b->prefix, Qt::CaseInsensitive) < 0;
                     });
  }

  {
    // Held just for the swap and the publishing, so lookups do not wait for parsing. On a time-out
    // the new collections are dropped.
    WaitLock held(dxccCollectionsLock_, lockWait());
    if (!held) {
      logLine("_dxccCollectionsLock:timeout in loadDxccs");
    } else {
      if (fresh) collections_ = fresh;
      // Published even after a read error: then it is the previous dictionary, or an empty one if
      // nothing was ever loaded.
      publishDxccDictionary(collections_ ? std::make_shared<const DxccByNumber>(collections_->dxccDictionary)
                                         : std::make_shared<const DxccByNumber>());
    }
  }

  logLine("loadDxccs:using bramble exceptions");
  // Marks the end of the load, also after a read error or a lock time-out, so it does not prove
  // that new data is in place.
  dxccs_loaded_.store(true);

  if (dev_debug_.load()) {
    // Goes through collections(), which takes the lock itself, so this must stay after the block
    // above. The counts are those of the set in use, not of fresh.
    const auto current = collections("loadDxccs");
    const int prefixes = current ? static_cast<int>(current->dxccPrefixArray.size()) : 0;
    const int exceptions = current ? static_cast<int>(current->dxccExceptionsDictionary.size()) : 0;
    const int unique = current ? static_cast<int>(current->dxccDictionary.size()) : 0;
    logLine(QString::asprintf(
        "BW_DEV:loadDxccs: prefixes: [%d], exceptions:[%d] total:[%d], unique dxcc's:[%d], elapsed:%0.2f ms.",
        prefixes, exceptions, prefixes + exceptions, unique, elapsedMs(requested)));
  }
}

}  // namespace zm
