/*
 * Runs the moon companion from start to quit and hands back the event loop's exit code; a bus name
 * that is not owned is logged and the run goes on.
 */
#include "selenar/ui/SelenarProgram.h"

#include "platform/bus.h"
#include "platform/log.h"
#include "platform/program.h"
#include "selenar/ui/SelenarController.h"
#include "selenar/ui/SelenarWindow.h"

namespace zm {

int runSelenar(const std::function<void(SelenarController&)>& shown) {
  if (bus::claimProgramName("Selenar", ZM_VERSION_SHORT) != bus::Claim::Owned)
    logLine("selenar: bus name not owned; the main program will not see this copy");

  int rc = 0;
  {
    // The inner block destroys the controller before the bus name is given up.
    SelenarController controller;
    controller.applicationDidFinishLaunching();
    controller.window()->show();
    logLine("selenar: started, version " ZM_VERSION_SHORT ", window shown");
    if (shown) shown(controller);
    rc = program::exec();
    controller.applicationWillTerminate();
  }
  bus::releaseProgramName("Selenar");
  logLine("selenar: quit");
  return rc;
}

}  // namespace zm
