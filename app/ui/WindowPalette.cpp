#include "app/ui/WindowPalette.h"

#include <QApplication>
#include <QStyle>

namespace zm {

QPalette windowPalette(bool dark) {
  QPalette palette = QApplication::style()->standardPalette();
  if (!dark) return palette;
  const QColor window(45, 45, 48), base(30, 30, 30), button(60, 60, 64), text(Qt::white);
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Window, window);
    palette.setColor(group, QPalette::WindowText, text);
    palette.setColor(group, QPalette::Base, base);
    palette.setColor(group, QPalette::Text, text);
    palette.setColor(group, QPalette::Button, button);
    palette.setColor(group, QPalette::ButtonText, text);
  }
  // Disabled: the text greyed toward the background and the fields flat with the window.
  const QColor greyed(128, 128, 132), disabledButton(50, 50, 53);
  palette.setColor(QPalette::Disabled, QPalette::Window, window);
  palette.setColor(QPalette::Disabled, QPalette::WindowText, greyed);
  palette.setColor(QPalette::Disabled, QPalette::Base, window);
  palette.setColor(QPalette::Disabled, QPalette::Text, greyed);
  palette.setColor(QPalette::Disabled, QPalette::Button, disabledButton);
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, greyed);
  // Styles that etch disabled text draw it again in Light: no white shadow under the grey.
  palette.setColor(QPalette::Disabled, QPalette::Light, window);
  return palette;
}

}  // namespace zm
