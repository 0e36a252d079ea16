#pragma once
// The main program's window.

#include <QMainWindow>

namespace zm {

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace zm
