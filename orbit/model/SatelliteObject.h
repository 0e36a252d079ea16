#pragma once
// One catalogue entry: names and mode-list settings, the element set, Track List flags, the live
// position and the results of the last pass search.
//
// Threads: the element set is fixed before the satellite joins the catalogue. The live state and
// pass results (groups 4 and 5) are written only by a holder of satObjectLock, taken through
// timedLock; single fields may be read without the lock (every scalar is loaded whole). The channel
// list and the elevation profile are immutable snapshots replaced whole.

#include "foundation/TimedLock.h"
#include "orbit/model/AtomicField.h"
#include "orbit/model/ChannelObject.h"
#include "orbit/model/KepObject.h"

#include <QString>

#include <memory>
#include <mutex>
#include <vector>

namespace zm {

struct Point3f {
  float x = 0, y = 0, z = 0;
};

using ChannelList = std::vector<ChannelPtr>;
using ChannelListPtr = std::shared_ptr<const ChannelList>;
using ElevationProfile = std::vector<int>;
using ElevationProfilePtr = std::shared_ptr<const ElevationProfile>;

inline constexpr double kNoPassSeconds = 172800.0;
inline constexpr double kNoPassElevation = -90.0;

class SatelliteObject {
 public:
  SatelliteObject();
  explicit SatelliteObject(const QString& name);
  ~SatelliteObject() = default;
  SatelliteObject(const SatelliteObject&) = delete;
  SatelliteObject& operator=(const SatelliteObject&) = delete;

  // A new satellite (with its own lock) holding a copy of every field; the element set is copied,
  // the channel list is a new list of the same channel objects (copyWithZone:).
  std::shared_ptr<SatelliteObject> copy() const;

  // Group 1: names and the settings of the mode list.
  QString name() const { return name_.get(); }
  void setName(const QString& name) { name_.set(name); }
  QString speakName() const { return speakName_.get(); }
  void setSpeakName(const QString& name) { speakName_.set(name); }
  QString trackHours() const { return trackHours_.get(); }
  void setTrackHours(const QString& hours) { trackHours_.set(hours); }

  Atomic<int> enabled;
  Atomic<short> priority;
  Atomic<int> startMA;
  Atomic<int> endMA;
  Atomic<bool> hasBVals;
  Atomic<double> bLatDegs;
  Atomic<double> bLonDegs;
  Atomic<short> numberOfActiveChannels;
  Atomic<int> selectedModeIndex;

  ChannelListPtr modes() const;
  void setModes(ChannelList channels);
  // modes[selectedModeIndex], else (index reset to 0) the first channel, else nullptr.
  ChannelPtr selectedChannel();

  // Hour 0..23 flagged in trackHours (logs and answers false for a bad hour or flags).
  bool activeHour(int hour) const;
  // Name order: Sun, Moon, OnExit, BetweenPasses after everything else.
  bool sortBySatelliteName(const SatelliteObject& other) const;

  // Group 2: elements (fixed once the satellite is shared).
  KepObject satKep;
  Atomic<double> satRAANPrecession;   // rad/day, the node's right ascension decreases by this
  Atomic<double> perigeePrecession;   // rad/day

  // Group 3: Track List flags.
  Atomic<bool> tracked;
  Atomic<bool> mainSatellite;
  Atomic<int> trackIndex;
  Atomic<int> satIndex;
  Atomic<bool> coherent_2d_ground_path;

  // Group 4: live state.
  Atomic<double> azimuthDegs;
  Atomic<double> elevationRads;
  Atomic<double> elevationDegs;
  Atomic<double> satRange;
  Atomic<double> satVelocity;  // minus the range rate, km/s
  Atomic<double> subSatPtLatitudeRads;
  Atomic<double> subSatPtLongitudeRads;
  Atomic<double> subSatPtLatitudeDegs;
  Atomic<double> subSatPtLongitudeDegs;
  Atomic<double> oldSubSatPtLatitudeRads;
  Atomic<double> oldSubSatPtLongitudeRads;
  Atomic<double> satOrbitRadius;
  Atomic<double> satAltitude;
  Atomic<double> meanAnomaly;
  Atomic<double> trueAnomaly;
  Atomic<int> currentOrbit;
  Atomic<double> satX, satY, satZ;
  Atomic<double> satVX, satVY, satVZ;
  Atomic<bool> eclipsed;
  Atomic<bool> aos;
  Atomic<bool> elevationRising;
  Atomic<bool> altitudeAscending;
  Atomic<double> pathLoss;
  Atomic<double> squintAngleRads;
  Atomic<float> boreSiteX, boreSiteY, boreSiteZ;
  Point3f boreSiteEndPosition() const { return {boreSiteX, boreSiteY, boreSiteZ}; }
  void setBoreSiteEndPosition(const Point3f& p) {
    boreSiteX = p.x;
    boreSiteY = p.y;
    boreSiteZ = p.z;
  }

  // Group 5: results of the last pass search.
  Atomic<bool> satActivePass;
  Atomic<double> maxElevation;
  Atomic<double> secondsToAOS;
  Atomic<double> aosTime;
  Atomic<double> secondsToMAXE;
  Atomic<double> maxETime;
  Atomic<double> losTime;
  Atomic<unsigned> passLength;
  Atomic<double> secondsToECL;
  Atomic<double> apogeeTime;
  Atomic<double> secondsToPlanarCrossing;
  ElevationProfilePtr passElevs() const;
  void setPassElevs(ElevationProfile elevations);

  // Group 6: guards the writes of groups 4 and 5; taken only through timedLock.
  mutable Lock satObjectLock;
  static constexpr const char* kLockName = "com.brambleworks.lvx_satObjectLock";

 private:
  LockedText name_;
  LockedText speakName_;
  LockedText trackHours_;
  mutable std::mutex snapshotMutex_;
  ChannelListPtr modes_;
  ElevationProfilePtr passElevs_;
};

using SatellitePtr = std::shared_ptr<SatelliteObject>;

// Comparison key of the catalogue's name order.
QString satelliteSortKey(const QString& name);

}  // namespace zm
