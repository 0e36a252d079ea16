// harkbox: shows the UDP reports that the station programs broadcast.

#include "harkbox/ui/HarkboxWindow.h"
#include "platform/bus.h"
#include "platform/log.h"
#include "platform/program.h"

#include <QApplication>

int main(int argc, char* argv[]) {
  zm::setLogProgramName("harkbox");
  if (!zm::program::displayAvailable("harkbox")) return 1;

  QApplication app(argc, argv);
  QApplication::setApplicationName("harkbox");
  QApplication::setApplicationVersion(ZM_VERSION_SHORT);
  zm::program::initialiseAfterApplication();
  zm::program::installTerminationHandler();

  if (zm::bus::claimProgramName("harkbox", ZM_VERSION_SHORT) != zm::bus::Claim::Owned)
    zm::logLine("harkbox: bus name not owned");

  zm::HarkboxWindow window;
  window.show();
  const int rc = app.exec();
  zm::bus::releaseProgramName("harkbox");
  zm::logLine("harkbox: quit");
  return rc;
}
