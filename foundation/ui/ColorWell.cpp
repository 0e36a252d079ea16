/*
 * Holds one colour and repaints it into the button's icon whenever it is set. A click opens the
 * colour dialog, and only a colour picked there emits colorChanged; setting it from code or from
 * the settings is silent.
 */
#include "foundation/ui/ColorWell.h"

#include "platform/defaults.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

namespace zm::ui {

ColorWell::ColorWell(QWidget* parent) : QToolButton(parent), color_(Qt::white) {
  setIconSize(QSize(28, 14));
  connect(this, &QToolButton::clicked, this, &ColorWell::chooseColor);
  updateSwatch();
}

void ColorWell::setColor(const QColor& color) {
  color_ = color;
  updateSwatch();
}

std::optional<QColor> ColorWell::setColorWithPrefKey(const QString& key, const std::optional<QColor>& defaultColor,
                                                     const Defaults& defaults) {
  // Stored as "#AARRGGBB"; anything that does not read as a colour counts as nothing stored.
  if (!key.isEmpty() && defaults.contains(key)) {
    const QColor stored = QColor::fromString(defaults.stringForKey(key));
    if (stored.isValid()) {
      setColor(stored);
      return stored;
    }
  }
  if (defaultColor && defaultColor->isValid()) {
    setColor(*defaultColor);
    return *defaultColor;
  }
  // The colour shown before stays.
  return std::nullopt;
}

QColor ColorWell::saveColorWithKey(const QString& key, Defaults& defaults) const {
  // HexArgb includes the alpha, which the dialog lets the user change; the default name format
  // would drop it.
  if (!key.isEmpty()) defaults.setValue(key, color_.name(QColor::HexArgb));
  return color_;
}

void ColorWell::chooseColor() {
  const QColor chosen = QColorDialog::getColor(color_, this, QString(), QColorDialog::ShowAlphaChannel);
  // A cancelled dialog returns an invalid colour.
  if (!chosen.isValid()) return;
  setColor(chosen);
  emit colorChanged(chosen);
}

void ColorWell::updateSwatch() {
  QPixmap swatch(iconSize());
  swatch.fill(Qt::transparent);
  QPainter painter(&swatch);
  painter.fillRect(swatch.rect(), color_);
  painter.setPen(palette().color(QPalette::Mid));
  // A one-pixel outline reaches one pixel past the rectangle's width and height, so the rectangle
  // is shrunk to keep the right and bottom edges inside the swatch.
  painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
  painter.end();
  setIcon(QIcon(swatch));
}

}  // namespace zm::ui
