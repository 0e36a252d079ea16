#include "shell/ControllerContext.h"

namespace zm {

SatellitePtr ControllerContext::findSatellite(const QString& name) {
  if (name.isEmpty()) return nullptr;
  // The index lock is taken through the timed lock so that every acquire is one the thread
  // checker sees.
  TimedLockGuard guard(app_.allSatsDictionaryLock(), "findSatellite", "satDictionary");
  if (!guard) return nullptr;
  return app_.allSatellitesDictionaryLocked().value(name.toUpper());
}

bool ControllerContext::setCatalogue(std::vector<SatellitePtr> satellites) {
  TimedLockGuard array(app_.allSatsArrayLock(), "setCatalogue", "satArray");
  if (!array) return false;
  TimedLockGuard dictionary(app_.allSatsDictionaryLock(), "setCatalogue", "satDictionary");
  if (!dictionary) return false;
  QHash<QString, SatellitePtr>& index = app_.allSatellitesDictionaryLocked();
  index.clear();
  for (const SatellitePtr& sat : satellites) index.insert(sat->name().toUpper(), sat);
  app_.allSatellitesArrayLocked() = std::move(satellites);
  return true;
}

}  // namespace zm
