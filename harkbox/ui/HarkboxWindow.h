#pragma once
// The report listener's window.

#include <QMainWindow>

namespace zm {

class HarkboxWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit HarkboxWindow(QWidget* parent = nullptr);
};

}  // namespace zm
