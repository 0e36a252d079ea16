// selenar: the moon-position companion.

#include "platform/bus.h"
#include "platform/log.h"
#include "platform/program.h"
#include "selenar/ui/SelenarController.h"
#include "selenar/ui/SelenarWindow.h"

#include <QApplication>

int main(int argc, char* argv[]) {
  zm::setLogProgramName("selenar");
  if (!zm::program::displayAvailable("selenar")) return 1;

  QApplication app(argc, argv);
  QApplication::setApplicationName("Selenar");
  QApplication::setApplicationVersion(ZM_VERSION_SHORT);
  zm::program::initialiseAfterApplication();
  zm::program::installTerminationHandler();

  if (zm::bus::claimProgramName("Selenar", ZM_VERSION_SHORT) != zm::bus::Claim::Owned)
    zm::logLine("selenar: bus name not owned; the main program will not see this copy");

  int rc = 0;
  {
    zm::SelenarController controller;
    controller.applicationDidFinishLaunching();
    controller.window()->show();
    zm::logLine("selenar: started, version " ZM_VERSION_SHORT ", window shown");
    rc = zm::program::exec();
    controller.applicationWillTerminate();
  }
  zm::bus::releaseProgramName("Selenar");
  zm::logLine("selenar: quit");
  return rc;
}
