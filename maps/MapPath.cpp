/*
 * Stores a path as a flat list of elements and works out everything else on demand. The drawing
 * methods append; bounds reads the elements directly, while contains goes through polygons, which
 * splits them into sub-paths and flattens ovals. Nothing is cached, so a change shows in the next
 * query.
 */
#include "maps/MapPath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zm {

void MapPath::moveTo(MapPoint p) { elements_.push_back({Op::Move, p}); }
void MapPath::lineTo(MapPoint p) {
  if (elements_.empty()) {  // a line needs a current point; start there
    moveTo(p);
    return;
  }
  elements_.push_back({Op::Line, p});
}
void MapPath::close() {
  if (!elements_.empty()) elements_.push_back({Op::Close, {}});
}
void MapPath::appendOval(const MapRect& rect) { elements_.push_back({Op::Oval, {}, rect}); }
void MapPath::appendRect(const MapRect& r) {
  moveTo({r.x, r.y});
  lineTo({r.maxX(), r.y});
  lineTo({r.maxX(), r.maxY()});
  lineTo({r.x, r.maxY()});
  close();
}
// Only elements are copied; this path keeps its own line width, joins and caps.
void MapPath::append(const MapPath& other) {
  elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
}

// c and d act as the cosine and sine of a turn about the origin, followed by the shift. With c 0,
// d 1, tx 10 and ty 20, the point (3, 0) goes to (10, 23).
void MapPath::transform(double c, double d, double tx, double ty) {
  for (auto& e : elements_) {
    const MapPoint p = e.p;
    e.p = {tx + c * p.x - d * p.y, ty + d * p.x + c * p.y};
    if (e.op == Op::Oval) {  // only translations are used on ovals
      e.rect.x += tx;
      e.rect.y += ty;
    }
  }
}

int MapPath::elementCount() const {
  int n = 0;
  for (const auto& e : elements_) n += e.op == Op::Oval ? 6 : 1;
  return n;
}

MapRect MapPath::bounds() const {
  double minX = std::numeric_limits<double>::infinity(), minY = minX;
  double maxX = -minX, maxY = -minX;
  auto take = [&](double x, double y) {
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
  };
  for (const auto& e : elements_) {
    if (e.op == Op::Move || e.op == Op::Line) take(e.p.x, e.p.y);
    if (e.op == Op::Oval) {
      take(e.rect.x, e.rect.y);
      take(e.rect.maxX(), e.rect.maxY());
    }
  }
  // The limits start crossed at infinity and are still crossed when no point was taken.
  if (minX > maxX) return {};
  return {minX, minY, maxX - minX, maxY - minY};
}

std::vector<std::vector<MapPoint>> MapPath::polygons() const {
  std::vector<std::vector<MapPoint>> out;
  std::vector<MapPoint> current;
  auto flush = [&] {
    // A lone point is dropped: it comes from a move with nothing drawn after it, or from the start
    // kept after a close.
    if (current.size() > 1) out.push_back(current);
    current.clear();
  };
  for (const auto& e : elements_) {
    switch (e.op) {
      case Op::Move:
        flush();
        current.push_back(e.p);
        break;
      case Op::Line:
        current.push_back(e.p);
        break;
      case Op::Close:
        if (!current.empty()) {
          const MapPoint start = current.front();
          flush();
          current.push_back(start);  // the next segment starts where the closed one began
        }
        break;
      case Op::Oval: {
        flush();
        std::vector<MapPoint> ring;
        const double cx = e.rect.x + e.rect.width / 2, cy = e.rect.y + e.rect.height / 2;
        // The first point is not repeated at the end; contains joins last to first itself.
        for (int i = 0; i < 64; ++i) {
          const double a = i * 2 * M_PI / 64;
          ring.push_back({cx + e.rect.width / 2 * std::cos(a), cy + e.rect.height / 2 * std::sin(a)});
        }
        out.push_back(ring);
        break;
      }
    }
  }
  flush();
  return out;
}

// Counts edges crossing the ray from p to the right, upward as +1 and downward as -1. The height
// test includes one end only, so a corner level with p is not counted twice. For a 10 by 10
// rectangle at the origin and p (5, 5), only the right edge counts, giving 1. Loops turning
// opposite ways cancel out, which leaves a hole.
bool MapPath::contains(MapPoint p) const {
  int winding = 0;
  for (const auto& poly : polygons()) {
    const size_t n = poly.size();
    if (n < 3) continue;
    for (size_t i = 0; i < n; ++i) {
      const MapPoint a = poly[i], b = poly[(i + 1) % n];
      const double cross = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
      if (a.y <= p.y) {
        if (b.y > p.y && cross > 0) ++winding;
      } else if (b.y <= p.y && cross < 0) {
        --winding;
      }
    }
  }
  return winding != 0;
}

}  // namespace zm
