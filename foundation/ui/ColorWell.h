#pragma once
// A button that shows a colour, lets the user pick another, and keeps it in the settings.

#include <QColor>
#include <QToolButton>

#include <optional>

namespace zm {
class Defaults;
}

namespace zm::ui {

class ColorWell : public QToolButton {
  Q_OBJECT

 public:
  explicit ColorWell(QWidget* parent = nullptr);

  QColor color() const { return color_; }
  void setColor(const QColor& color);

  // Sets and returns the colour stored under key; else sets and returns the default colour; nothing
  // when neither exists. Only a colour is ever read from the setting.
  std::optional<QColor> setColorWithPrefKey(const QString& key, const std::optional<QColor>& defaultColor,
                                            const Defaults& defaults);
  // Stores the colour under key (when the key is not empty) and returns it.
  QColor saveColorWithKey(const QString& key, Defaults& defaults) const;

 signals:
  // The user picked a colour.
  void colorChanged(const QColor& color);

 private:
  void chooseColor();
  void updateSwatch();

  QColor color_;
};

}  // namespace zm::ui
