#include "harkbox/ui/HarkboxWindow.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenuBar>

namespace zm {

HarkboxWindow::HarkboxWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName("HarkboxMainWindow");
  setWindowTitle("harkbox");
  resize(520, 480);
  QMenu* file = menuBar()->addMenu(tr("&File"));
  QAction* quit = file->addAction(tr("Quit harkbox"));
  quit->setObjectName("quitAction");
  quit->setShortcut(QKeySequence::Quit);
  connect(quit, &QAction::triggered, qApp, &QApplication::quit);
}

}  // namespace zm
