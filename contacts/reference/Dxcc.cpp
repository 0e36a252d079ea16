/*
 * Parses rows of the DXCC prefix list and holds the current entity table for the whole process.
 * Publishing swaps in a complete new table under a mutex, while readers take a shared pointer and
 * go on using their table undisturbed by a later publish.
 */
#include "contacts/reference/Dxcc.h"

#include "contacts/DxccLookup.h"
#include "foundation/Callsign.h"
#include "foundation/StringAdditions.h"

#include <QStringList>

#include <mutex>

namespace zm {
namespace {
std::mutex gSnapshotMutex;
std::shared_ptr<const DxccByNumber> gSnapshot;
}  // namespace

std::optional<dxcc> parseDxccLine(const QString& line) {
  const QStringList fields = line.split(u'\t');
  if (fields.size() < 6) return std::nullopt;
  dxcc row;
  row.prefix = fields.at(0);
  row.basePrefix = getBaseCall(row.prefix);
  row.dxccEntity = fields.at(1);
  row.continent = fields.at(2);
  row.ituZone = fields.at(3);
  row.cqZone = fields.at(4);
  row.dxccCode = fields.at(5);
  // The size check comes first because a six-field row is valid and has no index 6.
  row.exception = fields.size() >= 7 && fields.at(6) == QLatin1String("E");
  row.dxcc_numeric = intValue(row.dxccCode);
  return row;
}

std::shared_ptr<const DxccByNumber> dxccDictionarySnapshot() {
  std::lock_guard<std::mutex> guard(gSnapshotMutex);
  return gSnapshot;
}

void publishDxccDictionary(std::shared_ptr<const DxccByNumber> dictionary) {
  {
    std::lock_guard<std::mutex> guard(gSnapshotMutex);
    // The swap leaves the old table in the parameter, so it is released after the lock is given
    // up.
    gSnapshot.swap(dictionary);
  }
  // The ADIF export asks continents through this lookup, which reads whatever snapshot is current.
  setDxccContinentLookup([](int dxccId) -> std::optional<QString> {
    const auto snapshot = dxccDictionarySnapshot();
    if (!snapshot) return std::nullopt;
    const DxccRef record = snapshot->value(dxccId);
    // Nothing means no table has been published; an empty text means the table lacks this number.
    return record ? record->continent : QString("");
  });
}

}  // namespace zm
