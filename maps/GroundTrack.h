#pragma once
// The per-frame satellite layers of the 2D map: the ground track with direction arrows, the
// satellite labels, the site cross with its dead-spot line and the great circle to the main
// satellite. Longitudes of sites and sub-satellite points come West positive and are converted.

#include "maps/MapGeometry.h"
#include "maps/MapPath.h"
#include "maps/MapRecords.h"
#include "orbit/model/SatelliteObject.h"

#include <vector>

namespace zm {

struct GroundTrackOptions {
  double numOrbitsToTrack = 1;
  bool showArrows = false;
};

// The main satellite's track from 3 steps after t0 (day number) for min(numOrbits revolutions, one
// day); a step is (1/1440)/scale days. Appends to both paths without emptying them.
void drawGroundTrack(MapPath& track, MapPath& arrows, const SatelliteObject& sat, double t0,
                     const GroundTrackOptions& options, const MapGeometry& geometry);

// The label of a satellite at its sub-satellite map point q, for the name's size in the label font:
// above the point for a southern latitude, below it otherwise; shadow away from the map's middle.
ZMLabel makeSatLabel(const QString& name, bool isMain, MapPoint q, MapSize textSize, double subLatDegs,
                     double viewWidth, double scale);

// The site cross (empties the path first) and, for dead-spot state 2 or 1, the line to the top or
// bottom edge; true when such a line was added. Latitude and West longitude in radians.
bool constructSiteCross(MapPath& path, int deadSpotState, double siteLatRads, double siteLongWestRads,
                        const MapGeometry& geometry);

struct GreatCircleEnds {
  double siteLatRads = 0, siteLongRads = 0;    // West positive
  double siteLatDegs = 0, siteLongDegs = 0;    // West positive
  double subLatRads = 0, subLongRads = 0;      // West positive
  double subLatDegs = 0, subLongDegs = 0;      // West positive
};
// The points of the great circle from the site to the sub-satellite point (East longitudes): the
// site, N - 1 intermediate points and the sub-satellite point; empty when the distance is not above 0.
std::vector<greatCircleSegment> greatCircleSegments(const GreatCircleEnds& ends);

// Draws the points; a step wider than viewWidth - 20 * scale is moved, not drawn. Logs and draws
// nothing for an empty list or a missing path.
void drawSegments(const std::vector<greatCircleSegment>& segments, MapPath* path, const MapGeometry& geometry,
                  double viewWidth);

}  // namespace zm
