#pragma once
// One preformatted Track List row, and the saved list of row names.

#include "orbit/model/SatelliteObject.h"

#include <QString>
#include <QStringList>

namespace zm {

class Defaults;

struct SatelliteSlot {
  SatelliteSlot() = default;
  SatelliteSlot(const QString& name, int catalogNumber);

  // Refills every field but the name and catalogue number; false (row unchanged) when the satellite
  // is missing, unnamed or its lock was not had.
  bool loadWithSatObject(SatelliteObject* sat, bool displayUTC, bool displayKM);
  // Ascending next pass, then the lower priority.
  bool comparePassSeconds(const SatelliteSlot& other) const;

  QString satelliteName, pass, aostime, length, azimuth, elevation, deltae, maxe, latitude, longitude,
      altitude, deltaa, range, phase, squint, planarcr, maxetime, apogtime, lostime, velocity, eclipse,
      timetoe, pathLoss, mode, catalogNumber;
  int index = 0, checkbox = 0, pri = 0, orbit = 0, modes = 0;
  double nextPassSeconds = kNoPassSeconds;
  bool mainSatellite = false;
};

// loadSavedTrackList / saveTrackList over the two keys.
QStringList loadSavedTrackList(Defaults& defaults);
void saveTrackList(Defaults& defaults, const QStringList& rowNames);

}  // namespace zm
