#pragma once
// A vector path in map pixels (origin bottom left, y up) that the map's layers are built into and
// the view strokes or fills. Plain data: the geometry functions fill it, tests read it back.

#include "maps/MapRecords.h"

#include <vector>

namespace zm {

class MapPath {
 public:
  enum class Op { Move, Line, Close, Oval };
  struct Element {
    Op op;
    MapPoint p;       // Move, Line: the point
    MapRect rect{};   // Oval: the rectangle the oval is inscribed in
  };

  void moveTo(MapPoint p);
  void lineTo(MapPoint p);
  void close();
  void appendOval(const MapRect& rect);
  void appendRect(const MapRect& rect);
  // Appends every element of the other path.
  void append(const MapPath& other);
  // Every point through the map (x, y) -> (tx + c*x - d*y, ty + d*x + c*y).
  void transform(double c, double d, double tx, double ty);

  void removeAllPoints() { elements_.clear(); }
  bool isEmpty() const { return elements_.empty(); }
  // Counts as a vector path would: an oval is a move, four curves and a close.
  int elementCount() const;
  const std::vector<Element>& elements() const { return elements_; }
  // Bounds of every point and oval rectangle; the empty rectangle for an empty path.
  MapRect bounds() const;
  // Non-zero winding test; every sub-path is taken as closed. Ovals take part by their outline.
  bool contains(MapPoint p) const;
  // The sub-paths as point lists (ovals as 64-point polygons), for hit tests and checks.
  std::vector<std::vector<MapPoint>> polygons() const;

  double lineWidth = 1.0;
  bool roundJoins = false;
  bool roundCaps = false;

 private:
  std::vector<Element> elements_;
};

}  // namespace zm
