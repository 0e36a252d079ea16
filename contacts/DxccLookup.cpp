/*
 * Keeps one process-wide lookup behind a shared pointer that is swapped and read atomically, so a
 * caller still using the old lookup keeps it alive while another thread replaces it. Queries take
 * that snapshot first. A null pointer, an empty function and an absent answer all end as nullopt
 * with a log line.
 */
#include "contacts/DxccLookup.h"

#include "platform/log.h"

#include <atomic>

namespace zm {

namespace {
std::shared_ptr<const DxccContinentLookup> gLookup;
}

void setDxccContinentLookup(DxccContinentLookup lookup) {
  std::shared_ptr<const DxccContinentLookup> next;
  if (lookup) next = std::make_shared<const DxccContinentLookup>(std::move(lookup));
  std::atomic_store(&gLookup, std::move(next));
}

std::shared_ptr<const DxccContinentLookup> dxccContinentLookup() { return std::atomic_load(&gLookup); }

std::optional<QString> getContinentForDXCC(int dxccId) {
  const auto lookup = dxccContinentLookup();
  return getContinentForDXCC(dxccId, lookup.get());
}

std::optional<QString> getContinentForDXCC(int dxccId, const DxccContinentLookup* lookup) {
  std::optional<QString> continent;
  if (lookup && *lookup) continent = (*lookup)(dxccId);
  if (!continent) logLine("getContinentForDXCC:Not Loaded");
  return continent;
}

}  // namespace zm
