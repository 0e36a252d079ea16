/*
 * Builds direction arrowheads by laying the shape out along the x axis and then turning and moving
 * it as a whole. The outline comes from getAxisAlignedArrowPoints; bezierPathWithArrowFromPoint
 * uses only its head points.
 */
#include "maps/ArrowPath.h"

#include <cmath>

namespace zm {

void getAxisAlignedArrowPoints(std::array<MapPoint, 7>& p, double length, double tailWidth, double headWidth,
                               double headLength) {
  const double s = length - headLength;
  p[0] = {0, tailWidth / 2};
  p[1] = {s, tailWidth / 2};
  p[2] = {s, headWidth / 2};
  p[3] = {length, 0};
  p[4] = {s, -headWidth / 2};
  p[5] = {s, -tailWidth / 2};
  p[6] = {0, -tailWidth / 2};
}

MapPath bezierPathWithArrowFromPoint(MapPoint start, MapPoint end, double tailWidth, double headWidth,
                                     double headLength) {
  MapPath path;
  const float dx = static_cast<float>(end.x - start.x), dy = static_cast<float>(end.y - start.y);
  const double length = std::sqrt(dx * dx + dy * dy);  // single precision, as the outline's length
  // Written as a negation so that NaN is refused along with zero.
  if (!(length > 0) || !std::isfinite(length)) return path;
  const double c = (end.x - start.x) / length, d = (end.y - start.y) / length;
  std::array<MapPoint, 7> p;
  // With length 10, head width 12 and head length 8, the head's base lies at x = 2, from y = 6 to
  // -6, and its tip at x = 10.
  getAxisAlignedArrowPoints(p, length, tailWidth, headWidth, headLength);
  path.moveTo(p[1]);
  path.lineTo(p[1]);
  path.lineTo(p[2]);
  path.lineTo(p[3]);
  path.lineTo(p[4]);
  path.close();
  path.transform(c, d, start.x, start.y);
  return path;
}

}  // namespace zm
