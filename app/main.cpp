// zelmora: the satellite station program.

#include "app/Composition.h"
#include "foundation/ui/Alerts.h"
#include "platform/bus.h"
#include "platform/log.h"
#include "platform/program.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Standard error as the program found it: the debug log takes standard error over during start-up,
// and the few lines that tell a terminal or a service manager how the program runs still go here.
int gConsole = -1;

void consoleLine(const std::string& line) {
  zm::logLine(line);
  if (gConsole < 0) return;
  const std::string text = "zelmora: " + line.substr(line.rfind("zelmora: ", 0) == 0 ? 9 : 0) + "\n";
  [[maybe_unused]] const ssize_t n = ::write(gConsole, text.data(), text.size());
}

const char* const kUsage =
    "Usage: zelmora [option]\n"
    "The satellite station program.\n"
    "\n"
    "Options:\n"
    "  --empty-track-list  offer to empty the saved Track List, then quit\n"
    "  --reset-settings    offer to remove every setting, then quit\n"
    "  --help              show these options and quit\n"
    "  --version           show the version and quit\n";

// Runs the steps in order, one per turn of the event loop, and logs how long each took; `finished` gets
// true after the last, false as soon as one ends the start. A loop that ends first runs no more: the run
// lives only in the turn that waits for it.
struct StartRun : std::enable_shared_from_this<StartRun> {
  std::vector<zm::Composition::StartStep> steps;
  std::function<void(bool)> finished;
  std::size_t index = 0;

  void nextTurn() {
    QTimer::singleShot(0, [self = shared_from_this()] { self->runStep(); });
  }
  void runStep() {
    const zm::Composition::StartStep& step = steps[index];
    QElapsedTimer took;
    took.start();
    const bool goOn = step.run();
    zm::logf("start-up: %s took %lld ms", step.name, static_cast<long long>(took.elapsed()));
    if (!goOn || ++index == steps.size()) {
      finished(goOn);
      return;
    }
    nextTurn();
  }
};

void runStartSteps(std::vector<zm::Composition::StartStep> steps, std::function<void(bool)> finished) {
  auto run = std::make_shared<StartRun>();
  run->steps = std::move(steps);
  run->finished = std::move(finished);
  run->nextTurn();
}

}  // namespace

int main(int argc, char* argv[]) {
  zm::setLogProgramName("zelmora");
  // Asked for help or the version, the program answers and starts nothing (no display, no bus).
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::fputs("zelmora " ZM_VERSION_SHORT "\n", stdout);
      return 0;
    }
  }
  if (!zm::program::displayAvailable("zelmora")) return 1;

  QApplication app(argc, argv);
  QApplication::setApplicationName("Zelmora");
  QApplication::setApplicationVersion(ZM_VERSION_SHORT);
  QApplication::setOrganizationDomain("com.brambleworks");
  zm::program::initialiseAfterApplication();
  zm::program::installTerminationHandler();

  zm::LaunchOptions options;
  const QStringList args = QApplication::arguments();
  options.emptyTrackList = args.contains("--empty-track-list");
  options.resetSettings = args.contains("--reset-settings");

  switch (zm::bus::claimProgramName("Zelmora", ZM_VERSION_SHORT)) {
    case zm::bus::Claim::AlreadyRunning:
      zm::logLine("Zelmora is already running. This instance will quit");
      // The event loop keeps running under the alert, so a termination signal still ends it.
      zm::ui::openAlert("Zelmora is already running.", "This instance will quit.", {}, [](int) { QApplication::quit(); });
      return zm::program::exec();
    case zm::bus::Claim::NoBus:
      zm::logLine("zelmora: no session bus; cannot tell whether another copy runs, not starting");
      return 1;
    case zm::bus::Claim::Owned:
      break;
  }

  gConsole = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  int rc = 0;
  {
    zm::Composition program;
    // The start runs from the event loop, one step a turn: the bus answers and a termination signal
    // ends the program between the steps. A start-up alert closing before the main window shows is
    // not the last window closing.
    QApplication::setQuitOnLastWindowClosed(false);
    bool quitAfterLaunch = false;
    runStartSteps(program.startSteps(options), [&program, &quitAfterLaunch](bool started) {
      if (!started) {
        quitAfterLaunch = true;
        QApplication::quit();
        return;
      }
      QApplication::setQuitOnLastWindowClosed(true);
      if (program.shell().startUp.standardErrorRedirected())
        consoleLine("debug log: " + program.shell().startUp.paths().debugLogFilePath.toStdString());
      consoleLine("zelmora: started, version " ZM_VERSION_SHORT ", window shown");
    });
    rc = zm::program::exec();
    if (quitAfterLaunch) {
      consoleLine("zelmora: quit after the launch option");
      zm::bus::releaseProgramName("Zelmora");
      return 0;
    }
    program.shutDown();
  }
  zm::bus::releaseProgramName("Zelmora");
  consoleLine("zelmora: quit");
  return rc;
}
