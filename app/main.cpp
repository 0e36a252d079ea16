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
      // The event loop keeps running under the alert, so a termination signal still ends it.
      zm::ui::openAlert("Zelmora is already running.", {}, {}, [](int) { QApplication::quit(); });
      return app.exec();
    case zm::bus::Claim::NoBus:
      zm::logLine("zelmora: no session bus; cannot tell whether another copy runs, not starting");
      return 1;
    case zm::bus::Claim::Owned:
      break;
  }

  zm::MainWindow window;
  window.show();
  zm::logLine("zelmora: started, version " ZM_VERSION_SHORT ", window shown");
  const int rc = app.exec();
  zm::bus::releaseProgramName("Zelmora");
  zm::logLine("zelmora: quit");
  return rc;
}
