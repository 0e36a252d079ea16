// zelmora: the satellite station program.

#include "app/ui/MainWindow.h"
#include "foundation/ui/Alerts.h"
#include "platform/bus.h"
#include "platform/log.h"
#include "platform/program.h"

#include <QApplication>

int main(int argc, char* argv[]) {
  zm::setLogProgramName("zelmora");
  if (!zm::program::displayAvailable("zelmora")) return 1;

  QApplication app(argc, argv);
  QApplication::setApplicationName("Zelmora");
  QApplication::setApplicationVersion(ZM_VERSION_SHORT);
  QApplication::setOrganizationDomain("com.brambleworks");
  zm::program::initialiseAfterApplication();
  zm::program::installTerminationHandler();

  switch (zm::bus::claimProgramName("Zelmora", ZM_VERSION_SHORT)) {
    case zm::bus::Claim::AlreadyRunning:
      zm::ui::runAlert("Zelmora is already running.");
      return 0;
    case zm::bus::Claim::NoBus:
      zm::logLine("zelmora: no session bus; cannot tell whether another copy runs, not starting");
      return 1;
    case zm::bus::Claim::Owned:
      break;
  }

  zm::MainWindow window;
  window.show();
  const int rc = app.exec();
  zm::bus::releaseProgramName("Zelmora");
  zm::logLine("zelmora: quit");
  return rc;
}
