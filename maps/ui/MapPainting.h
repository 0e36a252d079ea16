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

// Text attributes: font, colour, centred or not.
struct MapTextStyle {
  QFont font;
  QColor color;
  bool centred = false;
};

// The text styles of the label colour indexes (ZMLabel::color).
struct LabelStyles {
  const MapTextStyle* lightGray;
  const MapTextStyle* black;
  const MapTextStyle* blue;
  const MapTextStyle* orange;  // red text
};
// The style of a label's colour index: 0 light grey, 1 black, 2 blue, 3 orange; none for any other
// index (such a label gets no coloured copy).
const MapTextStyle* labelStyle(int color, const LabelStyles& styles);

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
