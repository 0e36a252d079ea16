#pragma once
// Arrowhead outlines for the ground track's direction arrows.

#include "maps/MapPath.h"

#include <array>

namespace zm {

// The seven outline points of an arrow along +x of length L, tail width t, head width h and head
// length k (s = L - k): (0, t/2) (s, t/2) (s, h/2) (L, 0) (s, -h/2) (s, -t/2) (0, -t/2).
void getAxisAlignedArrowPoints(std::array<MapPoint, 7>& points, double length, double tailWidth, double headWidth,
                               double headLength);

// The arrowhead alone (p1 p1 p2 p3 p4, closed) turned onto the line from start to end, tip at end.
// Start and end at the same place have no direction: the result is then empty.
MapPath bezierPathWithArrowFromPoint(MapPoint start, MapPoint end, double tailWidth, double headWidth,
                                     double headLength);

}  // namespace zm
