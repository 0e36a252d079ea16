/*
 * Turns map paths and texts, given with y up from the bottom left, into QPainter calls. Paths are
 * drawn under a flipped transform, while texts, images and plain rectangles convert their y by
 * hand under the identity transform, since the flip would turn glyphs and pictures upside down.
 * The drawing calls set the transform they need themselves, so they do not depend on each other's
 * order. A shadow in force is drawn first, as a shifted copy beneath strokes, fills and texts.
 */
#include "maps/ui/MapPainting.h"

#include <QFontMetricsF>
#include <QPainter>

namespace zm {

const MapTextStyle* labelStyle(int color, const LabelStyles& styles) {
  switch (color) {
    case 0: return styles.lightGray;
    case 1: return styles.black;
    case 2: return styles.blue;
    case 3: return styles.orange;
    default: return nullptr;
  }
}

QPainterPath toQPainterPath(const MapPath& path) {
  QPainterPath q;
  q.setFillRule(Qt::WindingFill);
  for (const auto& e : path.elements()) {
    switch (e.op) {
      case MapPath::Op::Move: q.moveTo(e.p.x, e.p.y); break;
      case MapPath::Op::Line: q.lineTo(e.p.x, e.p.y); break;
      case MapPath::Op::Close: q.closeSubpath(); break;
      case MapPath::Op::Oval: q.addEllipse(QRectF(e.rect.x, e.rect.y, e.rect.width, e.rect.height)); break;
    }
  }
  return q;
}

MapSize textSizeIn(const QString& text, const QFont& font) {
  const QFontMetricsF m(font);
  return {m.horizontalAdvance(text), m.height()};
}

MapCanvas::MapCanvas(QPainter& painter, double height, MapRect dirty) : p_(painter), height_(height), dirty_(dirty) {
  p_.setRenderHint(QPainter::Antialiasing, true);
  p_.setRenderHint(QPainter::TextAntialiasing, true);
}

// Maps y to height_ - y: in a view 400 high, map y 30 lands on painter y 370.
void MapCanvas::toMap() { p_.setTransform(QTransform(1, 0, 0, -1, 0, height_)); }

namespace {
// Blur is not rendered; a wider, lighter copy stands for it.
QColor shadowColour(const MapShadow& s) {
  QColor c = s.color;
  if (s.blurRadius > 0) c.setAlphaF(c.alphaF() * 0.6);
  return c;
}
}  // namespace

void MapCanvas::stroke(const MapPath& path) {
  if (path.isEmpty()) return;
  toMap();
  const QPainterPath q = toQPainterPath(path);
  const Qt::PenJoinStyle join = path.roundJoins ? Qt::RoundJoin : Qt::MiterJoin;
  const Qt::PenCapStyle cap = path.roundCaps ? Qt::RoundCap : Qt::FlatCap;
  p_.setBrush(Qt::NoBrush);
  if (shadow_ && shadow_->color.alpha() > 0) {
    p_.setPen(QPen(shadowColour(*shadow_), path.lineWidth + shadow_->blurRadius / 2, Qt::SolidLine, cap, join));
    p_.drawPath(q.translated(shadow_->offset.width, shadow_->offset.height));
  }
  p_.setPen(QPen(color_, path.lineWidth, Qt::SolidLine, cap, join));
  p_.drawPath(q);
}

void MapCanvas::fill(const MapPath& path) {
  if (path.isEmpty()) return;
  toMap();
  const QPainterPath q = toQPainterPath(path);
  p_.setPen(Qt::NoPen);
  if (shadow_ && shadow_->color.alpha() > 0) {
    p_.setBrush(shadowColour(*shadow_));
    p_.drawPath(q.translated(shadow_->offset.width, shadow_->offset.height));
  }
  p_.setBrush(color_);
  p_.drawPath(q);
}

void MapCanvas::fillRect(const MapRect& r) {
  p_.resetTransform();
  // The painter wants the top edge, so the height comes off as well: y 30 with height 50 in a view
  // 400 high starts at 320.
  p_.fillRect(QRectF(r.x, height_ - r.y - r.height, r.width, r.height), color_);
}

void MapCanvas::image(const QImage& image, const MapRect& r) {
  p_.resetTransform();
  const QPainter::CompositionMode mode = p_.compositionMode();
  // Source mode replaces the pixels beneath, alpha included, instead of blending; the former mode
  // is put back for later drawing.
  p_.setCompositionMode(QPainter::CompositionMode_Source);
  p_.drawImage(QRectF(r.x, height_ - r.y - r.height, r.width, r.height), image);
  p_.setCompositionMode(mode);
}

void MapCanvas::text(const QString& text, MapPoint o, const QFont& font, const QColor& color) {
  p_.resetTransform();
  p_.setFont(font);
  const QFontMetricsF m(font);
  // The lower-left corner of the text box at o (y up) puts the baseline at descent above it.
  const QPointF baseline(o.x, height_ - o.y - m.descent());
  if (shadow_ && shadow_->color.alpha() > 0) {
    p_.setPen(shadowColour(*shadow_));
    // The offset is y up like the map, so its height changes sign here, where no flipped transform
    // does it.
    p_.drawText(baseline + QPointF(shadow_->offset.width, -shadow_->offset.height), text);
  }
  p_.setPen(color);
  p_.drawText(baseline, text);
}

}  // namespace zm
