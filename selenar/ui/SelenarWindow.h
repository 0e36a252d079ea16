#pragma once
// The moon companion's window.

#include <QMainWindow>

namespace zm {

class SelenarWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit SelenarWindow(QWidget* parent = nullptr);
};

}  // namespace zm
