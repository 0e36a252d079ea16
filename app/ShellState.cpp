/*
 * Guards the main satellite with a mutex and keeps the catalogue in two forms, a list in file
 * order and a hash by upper-case name, each under its own timed lock. A lock that is not obtained
 * makes the call fail rather than wait on.
 */
#include "app/ShellState.h"

#include "platform/dispatch/Scheduler.h"

namespace zm {

ShellState::ShellState() {
  // The moon companion's pause also covers the first seconds after start.
  lastSelenarCommand_ = scheduler().wallNow();
}

SatellitePtr ShellState::mainSatObj() const {
  std::lock_guard<std::mutex> lock(mainSatMutex_);
  return mainSat_;
}

void ShellState::setMainSatObj(SatellitePtr sat) {
  std::lock_guard<std::mutex> lock(mainSatMutex_);
  mainSat_ = std::move(sat);
}

// Null means either an unknown name or a lock not obtained.
SatellitePtr ShellState::findSatellite(const QString& name) {
  TimedLockGuard guard(&allSatsDictionaryLock_, "findSatellite", "satDictionary");
  if (!guard) return nullptr;
  return byName_.value(name.toUpper());
}

std::optional<std::vector<SatellitePtr>> ShellState::allSatellitesArray(const QString& callerLabel) {
  TimedLockGuard guard(&allSatsArrayLock_, callerLabel, "satArray");
  if (!guard) return std::nullopt;
  return all_;
}

bool ShellState::setCatalogue(std::vector<SatellitePtr> satellites) {
  TimedLockGuard array(&allSatsArrayLock_, "setCatalogue", "satArray");
  if (!array) return false;
  TimedLockGuard dictionary(&allSatsDictionaryLock_, "setCatalogue", "satDictionary");
  if (!dictionary) return false;
  // Nothing changes until both locks are held, so a failure keeps the old catalogue whole. Names
  // differing only in case, such as "Ab-1" and "AB-1", share one key: the later wins the lookup,
  // while both stay in the list.
  byName_.clear();
  for (const SatellitePtr& sat : satellites) byName_.insert(sat->name().toUpper(), sat);
  all_ = std::move(satellites);
  return true;
}

}  // namespace zm
