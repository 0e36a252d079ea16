// selenar: the moon-position companion.

#include "platform/log.h"
#include "platform/program.h"
#include "selenar/ui/SelenarProgram.h"

#include <QApplication>

int main(int argc, char* argv[]) {
  zm::setLogProgramName("selenar");
  // Tested before QApplication is constructed, because Qt aborts the process when it cannot
  // connect to a display; here the program ends with exit code 1 instead.
  if (!zm::program::displayAvailable("selenar")) return 1;

  QApplication app(argc, argv);
  QApplication::setApplicationName("Selenar");
  QApplication::setApplicationVersion(ZM_VERSION_SHORT);
  zm::program::initialiseAfterApplication();
  zm::program::installTerminationHandler();
  return zm::runSelenar();
}
