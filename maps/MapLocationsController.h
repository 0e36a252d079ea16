#pragma once
// The saved locations and grid squares as the maps take them, read from the shell's location list.
// The maps take plain rows, so that their controller needs no part of the shell's list.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace zm {

class Locations;

struct MapsLocationRow {
  QString name;
  double latDegs = 0;
  double lonDegs = 0;  // East positive
};

struct MapsGridRow {
  QString name, description;
  double latitude = 0, longitude = 0;  // south-west corner, East positive
};

struct MapsMarker {
  float point[3];
  float label[3];
};

struct MapsLocations {
  std::vector<MapsLocationRow> locations;
  std::vector<MapsGridRow> grids;
  std::vector<MapsMarker> markers;  // named locations first, then grid squares
  QStringList markerNames;
  std::shared_ptr<const void> source;  // the list's snapshot these were made from
};

// The location list's current snapshot (a reload replaces it whole); nothing without a list.
std::shared_ptr<const void> locationsSnapshotHandle(const Locations* locations);
// The snapshot converted; nothing without a list.
std::shared_ptr<const MapsLocations> locationsForMaps(const Locations* locations);

}  // namespace zm
