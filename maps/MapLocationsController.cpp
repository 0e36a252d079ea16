/*
 * Copies the shell's location snapshot into plain rows for the maps. The result holds that
 * snapshot in source, so comparing it with locationsSnapshotHandle tells whether the rows are
 * still current.
 */
#include "maps/MapLocationsController.h"

#include "app/Locations.h"

namespace zm {

std::shared_ptr<const void> locationsSnapshotHandle(const Locations* locations) {
  return locations ? std::shared_ptr<const void>(locations->snapshot()) : nullptr;
}

std::shared_ptr<const MapsLocations> locationsForMaps(const Locations* locations) {
  if (!locations) return nullptr;
  // Taken once and used for every list, so that rows and markers agree even if a reload replaces
  // the snapshot meanwhile.
  const std::shared_ptr<const LocationsSnapshot> snap = locations->snapshot();
  if (!snap) return nullptr;
  auto out = std::make_shared<MapsLocations>();
  out->locations.reserve(snap->locations.size());
  for (const Location& l : snap->locations) out->locations.push_back({l.name.isEmpty() ? l.city : l.name, l.latDegs, l.lonDegs});
  for (const GridSquare& g : snap->gridSquares) out->grids.push_back({g.gridSquareName, g.description, g.latitude, g.longitude});
  out->markers.reserve(snap->markers.size());
  for (const GlobeMarker& m : snap->markers)
    out->markers.push_back({{m.point[0], m.point[1], m.point[2]}, {m.label[0], m.label[1], m.label[2]}});
  out->markerNames = snap->locationMarkerNames;
  out->source = snap;
  return out;
}

}  // namespace zm
