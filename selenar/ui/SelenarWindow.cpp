#include "selenar/ui/SelenarWindow.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenuBar>

namespace zm {

SelenarWindow::SelenarWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName("SelenarMainWindow");
  setWindowTitle("Selenar");
  resize(420, 300);
  QMenu* file = menuBar()->addMenu(tr("&File"));
  QAction* quit = file->addAction(tr("Quit Selenar"));
  quit->setObjectName("quitAction");
  quit->setShortcut(QKeySequence::Quit);
  connect(quit, &QAction::triggered, qApp, &QApplication::quit);
}

}  // namespace zm
