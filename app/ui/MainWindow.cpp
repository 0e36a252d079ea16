#include "app/ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenuBar>

namespace zm {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName("ZelmoraMainWindow");
  setWindowTitle("Zelmora");
  resize(1024, 640);
  QMenu* file = menuBar()->addMenu(tr("&File"));
  QAction* quit = file->addAction(tr("Quit Zelmora"));
  quit->setObjectName("quitAction");
  quit->setShortcut(QKeySequence::Quit);
  connect(quit, &QAction::triggered, qApp, &QApplication::quit);
}

}  // namespace zm
