#pragma once
// Drawing map paths and texts with QPainter in map coordinates (origin bottom left, y up), with a
// current colour and a drop shadow that stays in force until another is set.

#include "maps/MapPath.h"
#include "maps/MapRecords.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>

#include <optional>

class QPainter;

namespace zm {

struct MapShadow {
  MapSize offset;     // y up
  double blurRadius = 0;
  QColor color;
};

QPainterPath toQPainterPath(const MapPath& path);
// Width and height of a one-line text in the font.
MapSize textSizeIn(const QString& text, const QFont& font);

class MapCanvas {
 public:
  // height: the view's height, for turning map y into the painter's y. dirty: the part to draw.
  MapCanvas(QPainter& painter, double height, MapRect dirty);

  void set(const QColor& color) { color_ = color; }
  void setShadow(std::optional<MapShadow> shadow) { shadow_ = shadow; }
  void stroke(const MapPath& path);
  void fill(const MapPath& path);  // non-zero winding
  void fillRect(const MapRect& rect);
  void image(const QImage& image, const MapRect& target);
  // Draws the text with its lower-left corner at origin.
  void text(const QString& text, MapPoint origin, const QFont& font, const QColor& color);
  bool needsToDraw(const MapRect& rect) const { return rect.intersects(dirty_); }
  double height() const { return height_; }

 private:
  void toMap();
  QPainter& p_;
  double height_;
  MapRect dirty_;
  QColor color_ = Qt::black;
  std::optional<MapShadow> shadow_;
};

}  // namespace zm
