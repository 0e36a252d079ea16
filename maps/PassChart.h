#pragma once
// The pass chart's geometry: the time and elevation grid and each satellite's next-pass outline
// against time from now (5 points per minute, elevation 0..90 over the height). y up.

#include "maps/MapPath.h"
#include "maps/MapRecords.h"
#include "orbit/model/SatelliteObject.h"

#include <vector>

namespace zm {

enum class PassStyleKind { LightGray, Gray, Blue, Orange };

struct PassStyle {
  PassStyleKind kind = PassStyleKind::LightGray;
  double lineWidth = 1.0;
  int labelColor = 0;  // ZMLabel colour index
};
// Styled by the maximum elevation only for an active pass of an enabled satellite.
PassStyle passStyle(bool activeAndEnabled, double maxElevation);

struct PassChartGrid {
  MapPath fiveMinuteGrid, tenMinuteGrid, thirtyMinuteGrid, tenDegreeGrid, thirtyDegreeGrid, minElevGrid;
  std::vector<ZMLabel> grid_labels;
};
// The grid over the bounds with the minimum elevation line; every path 0.3 wide.
PassChartGrid buildPassChartGrid(const MapRect& bounds, double minElevDegs);

// The closed outline of a pass starting secondsToAOS from now, one profile value per point (12 s);
// nothing (false) for a profile of fewer than two values. area: the bounds inset by 1.
bool buildPassOutline(MapPath& path, const ElevationProfile& elevations, double secondsToAOS, const MapRect& area);

// The name label above the pass's highest point, never higher than 26 points below the top.
ZMLabel passLabel(const QString& name, int color, double secondsToMAXE, double maxElevation, double nameWidth,
                  const MapRect& area);

}  // namespace zm
