// harkbox: shows the UDP reports that the station programs broadcast.

#include "harkbox/ReportParser.h"
#include "foundation/ui/ExitWindows.h"
#include "harkbox/ui/HarkboxWindow.h"
#include "platform/bus.h"
#include "platform/log.h"
#include "platform/program.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char* argv[]) {
  zm::setLogProgramName("harkbox");
  // Must come before the QApplication is built, because Qt aborts the process when it cannot reach
  // a display; this way the program ends with code 1.
  if (!zm::program::displayAvailable("harkbox")) return 1;

  QApplication app(argc, argv);
  QApplication::setApplicationName("harkbox");
  QApplication::setApplicationVersion(ZM_VERSION_SHORT);
  zm::program::initialiseAfterApplication();
  zm::program::installTerminationHandler();

  QCommandLineParser options;
  options.setApplicationDescription("Shows the report datagrams that the station programs broadcast.");
  options.addHelpOption();
  options.addVersionOption();
  const QCommandLineOption portOption("port", "UDP port to listen on (default 9932).", "port",
                                      QString::number(zm::kReportPort));
  options.addOption(portOption);
  options.process(app);
  bool portOk = false;
  const int port = options.value(portOption).toInt(&portOk);
  // Text that is no number leaves portOk false. Port 0 is refused too, since binding to it would
  // mean "pick any port".
  if (!portOk || port < 1 || port > 65535) {
    zm::logf("harkbox: invalid port [%s]", qPrintable(options.value(portOption)));
    return 2;
  }

  // Not owning the name is only logged; the window still opens.
  if (zm::bus::claimProgramName("harkbox", ZM_VERSION_SHORT) != zm::bus::Claim::Owned)
    zm::logLine("harkbox: bus name not owned");

  // Declared after app and so destroyed before it, as Qt requires of widgets.
  zm::HarkboxWindow window(port);
  window.show();
  zm::logLine("harkbox: started, version " ZM_VERSION_SHORT ", window shown");
  window.startListeningForPacket();
  const int rc = zm::program::exec();
  // Runs once the event loop has ended, while the window object is still alive; listening stops
  // before the bus name is released.
  zm::ui::putAwayWindowsForExit();
  window.stopListeningForPacket();
  zm::bus::releaseProgramName("harkbox");
  zm::logLine("harkbox: quit");
  return rc;
}
