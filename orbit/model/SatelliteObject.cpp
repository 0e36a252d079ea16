/*
 * Holds the state of one satellite and shares it between threads. The channel list and elevation
 * profile are published as immutable snapshots: a setter builds a new one and swaps the pointer
 * under snapshotMutex_, and a getter hands out shared ownership of the current one. Channel
 * selection and the hour test work from such a copy taken once per call. Copying produces an
 * independent satellite that still shares its channel objects with the source.
 */
#include "orbit/model/SatelliteObject.h"

#include "platform/log.h"

namespace zm {

// Both snapshots start as empty objects and the setters install only new ones, so readers never
// meet a null pointer.
SatelliteObject::SatelliteObject()
    : secondsToAOS(kNoPassSeconds),
      modes_(std::make_shared<const ChannelList>()),
      passElevs_(std::make_shared<const ElevationProfile>()) {}

SatelliteObject::SatelliteObject(const QString& name) : SatelliteObject() { name_.set(name); }

// The mutexes rule out a default copy, so fields are carried over one by one; a field added to the
// class must be added here too. satObjectLock is not taken here, so a caller that needs live
// values from a single update has to hold it around the call.
std::shared_ptr<SatelliteObject> SatelliteObject::copy() const {
  auto c = std::make_shared<SatelliteObject>();
  c->name_ = name_;
  c->speakName_ = speakName_;
  c->trackHours_ = trackHours_;
  c->enabled = enabled;
  c->priority = priority;
  c->startMA = startMA;
  c->endMA = endMA;
  c->hasBVals = hasBVals;
  c->bLatDegs = bLatDegs;
  c->bLonDegs = bLonDegs;
  c->numberOfActiveChannels = numberOfActiveChannels;
  c->selectedModeIndex = selectedModeIndex;
  {
    // Only the source needs locking, as no other thread can reach the new object yet. Both
    // snapshots are read under one lock.
    std::lock_guard<std::mutex> lock(snapshotMutex_);
    c->modes_ = std::make_shared<const ChannelList>(*modes_);
    c->passElevs_ = std::make_shared<const ElevationProfile>(*passElevs_);
  }
  c->satKep = satKep;
  c->satRAANPrecession = satRAANPrecession;
  c->perigeePrecession = perigeePrecession;
  c->tracked = tracked;
  c->mainSatellite = mainSatellite;
  c->trackIndex = trackIndex;
  c->satIndex = satIndex;
  c->coherent_2d_ground_path = coherent_2d_ground_path;
  c->azimuthDegs = azimuthDegs;
  c->elevationRads = elevationRads;
  c->elevationDegs = elevationDegs;
  c->satRange = satRange;
  c->satVelocity = satVelocity;
  c->subSatPtLatitudeRads = subSatPtLatitudeRads;
  c->subSatPtLongitudeRads = subSatPtLongitudeRads;
  c->subSatPtLatitudeDegs = subSatPtLatitudeDegs;
  c->subSatPtLongitudeDegs = subSatPtLongitudeDegs;
  c->oldSubSatPtLatitudeRads = oldSubSatPtLatitudeRads;
  c->oldSubSatPtLongitudeRads = oldSubSatPtLongitudeRads;
  c->satOrbitRadius = satOrbitRadius;
  c->satAltitude = satAltitude;
  c->meanAnomaly = meanAnomaly;
  c->trueAnomaly = trueAnomaly;
  c->currentOrbit = currentOrbit;
  c->satX = satX;
  c->satY = satY;
  c->satZ = satZ;
  c->satVX = satVX;
  c->satVY = satVY;
  c->satVZ = satVZ;
  c->eclipsed = eclipsed;
  c->aos = aos;
  c->elevationRising = elevationRising;
  c->altitudeAscending = altitudeAscending;
  c->pathLoss = pathLoss;
  c->squintAngleRads = squintAngleRads;
  c->boreSiteX = boreSiteX;
  c->boreSiteY = boreSiteY;
  c->boreSiteZ = boreSiteZ;
  c->satActivePass = satActivePass;
  c->maxElevation = maxElevation;
  c->secondsToAOS = secondsToAOS;
  c->aosTime = aosTime;
  c->secondsToMAXE = secondsToMAXE;
  c->maxETime = maxETime;
  c->losTime = losTime;
  c->passLength = passLength;
  c->secondsToECL = secondsToECL;
  c->apogeeTime = apogeeTime;
  c->secondsToPlanarCrossing = secondsToPlanarCrossing;
  return c;
}

// The returned pointer keeps its list alive and unchanged even if setModes replaces it meanwhile.
ChannelListPtr SatelliteObject::modes() const {
  std::lock_guard<std::mutex> lock(snapshotMutex_);
  return modes_;
}

void SatelliteObject::setModes(ChannelList channels) {
  // Built before the lock is taken, so readers wait only for the pointer swap.
  auto fresh = std::make_shared<const ChannelList>(std::move(channels));
  std::lock_guard<std::mutex> lock(snapshotMutex_);
  modes_ = std::move(fresh);
}

ChannelPtr SatelliteObject::selectedChannel() {
  // The list and index are each read once, so the bounds check and the access use the same values
  // even if another thread changes them. With three channels, index 5 is reset to 0 and the first
  // channel is returned.
  const ChannelListPtr list = modes();
  const int index = selectedModeIndex;
  if (index >= 0 && static_cast<size_t>(index) < list->size()) return (*list)[static_cast<size_t>(index)];
  selectedModeIndex = 0;
  return list->empty() ? nullptr : list->front();
}

ElevationProfilePtr SatelliteObject::passElevs() const {
  std::lock_guard<std::mutex> lock(snapshotMutex_);
  return passElevs_;
}

void SatelliteObject::setPassElevs(ElevationProfile elevations) {
  auto fresh = std::make_shared<const ElevationProfile>(std::move(elevations));
  std::lock_guard<std::mutex> lock(snapshotMutex_);
  passElevs_ = std::move(fresh);
}

// The hour is an index into the flags, with hour 0 as the first character. Both range checks must
// come before at(), which requires a valid index.
bool SatelliteObject::activeHour(int hour) const {
  if (hour >= 24 || hour < 0) {
    logf("activeHour:illegal hour:%d", hour);
    return false;
  }
  const QString flags = trackHours();
  if (flags.size() != 24) {
    logf("activeHour:illegal flags length:%d", static_cast<int>(flags.size()));
    return false;
  }
  // Any character other than '0' counts as on.
  return flags.at(hour) != QLatin1Char('0');
}

// Reserved names match by exact case; the digit in each key fixes their order among themselves.
QString satelliteSortKey(const QString& name) {
  if (name == QLatin1String("Sun")) return QStringLiteral("z1");
  if (name == QLatin1String("Moon")) return QStringLiteral("z2");
  if (name == QLatin1String("OnExit")) return QStringLiteral("z3");
  if (name == QLatin1String("BetweenPasses")) return QStringLiteral("z4");
  return name;
}

// Names that differ only in case compare equal, so neither sorts before the other, as a strict
// ordering for std::sort requires.
bool SatelliteObject::sortBySatelliteName(const SatelliteObject& other) const {
  return satelliteSortKey(name()).compare(satelliteSortKey(other.name()), Qt::CaseInsensitive) < 0;
}

}  // namespace zm
