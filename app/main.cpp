// zelmora: the satellite station program.

#include "app/AppShell.h"
#include "app/ShellServices.h"
#include "app/ui/MainWindow.h"
#include "app/ui/ServicePreferences.h"
#include "contacts/LogWindowController.h"
#include "contacts/ui/ContactsAttach.h"
#include "maps/ui/MapsAttach.h"
#include "orbit/ElementDownloadController.h"
#include "orbit/ui/OrbitToolWindows.h"
#include "orbit/ui/OrbitWindows.h"
#include "orbit/ui/TrackListAttach.h"
#include "station/StationController.h"
#include "station/serial/SerialDiscovery.h"
#include "station/ui/BearingPanel.h"
#include "station/ui/RadioPreferences.h"
#include "station/ui/RotorPanel.h"
#include "station/ui/RotorPreferences.h"
#include "station/ui/StationPreferences.h"
#include "station/ui/VFOPanel.h"
#include "foundation/ui/Alerts.h"
#include "platform/bus.h"
#include "platform/log.h"
#include "platform/program.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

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

}  // namespace

int main(int argc, char* argv[]) {
  zm::setLogProgramName("zelmora");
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
      return app.exec();
    case zm::bus::Claim::NoBus:
      zm::logLine("zelmora: no session bus; cannot tell whether another copy runs, not starting");
      return 1;
    case zm::bus::Claim::Owned:
      break;
  }

  gConsole = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  int rc = 0;
  {
    zm::AppShell shell;
    shell.startUp.runAlert = [](const QString& message, const QString& informative, const QStringList& buttons) {
      return zm::ui::runAlert(message, informative, buttons);
    };
    // The subsystems attach to the shell's slots before start-up runs.
    zm::StationController station(shell);
    zm::attachStationControl(shell, station);
    zm::ShellServices services(shell);
    zm::attachShellServices(shell, services);
    zm::ElementDownloadController downloads(shell);
    zm::attachOrbitWindows(shell, downloads);
    services.announcements.prepRotorTask = [&station] { station.prepRotorTask(); };
    // The radio and the rotor open as they were left: their stored switches, read by the pages.
    zm::StationPreferencePages stationPrefs;
    zm::BearingPanel* bearingPanel = nullptr;
    shell.startUp.openRadioAndRotor = [&shell, &station, &stationPrefs, &bearingPanel] {
      if (stationPrefs.radio && stationPrefs.radio->storedRadioEnabled()) station.openCloseRadio(true);
      if (stationPrefs.rotor && stationPrefs.rotor->storedRotorEnabled()) station.openCloseRotor(true);
      station.startReadBackTimer();
      if (bearingPanel && shell.defaults.boolForKey("bearing_panel_visible")) bearingPanel->openBearingHUD();
    };
    std::unique_ptr<zm::ContactsSubsystem> contacts;
    shell.startUp.startReferenceData = [&shell, &contacts] { contacts = zm::attachContacts(shell); };
    shell.startUp.refreshSerialPorts = [] {
      zm::updateSymLinks();
      zm::serialDevicePaths(true);
    };
    // The station observes the moon companion's and the SDR program's messages from its attach on.
    shell.startUp.registerDistributedNotifications = [] {
      zm::logLine("registerDistributedNotifications: moon and SDR observers in place");
    };

    if (!shell.startUp.awakeFromNib(options)) {
      consoleLine("zelmora: quit after the launch option");
      zm::bus::releaseProgramName("Zelmora");
      return 0;
    }
    zm::MainWindow window(&shell);
    stationPrefs = zm::attachStationPreferences(station, *window.preferences());
    zm::attachServicePreferences(services, *window.preferences());
    // The Track List takes the first lower tab, the pass chart (with the maps) the second.
    std::unique_ptr<zm::TrackListSubsystem> trackList = zm::attachTrackList(shell, window);
    std::unique_ptr<zm::OrbitToolWindows> orbitTools = zm::attachOrbitToolWindows(shell, window, &services.locations);
    zm::connectTrackList(*orbitTools, *trackList);
    std::unique_ptr<zm::MapsSubsystem> maps = zm::attachMaps(shell, window);
    maps->controller->setLocations(&services.locations);
    maps->controller->setCountryLabelSource([&contacts]() -> zm::MapController::CountryRowsPtr {
      return contacts && contacts->dxcc ? contacts->dxcc->countryArray() : nullptr;
    });
    services.gateway.pngData = [&maps](double compression) {
      return maps ? maps->gatewayPngData(compression) : QByteArray();
    };
    orbitTools->predictions.secondaryObserverChanged = [&maps, tools = orbitTools.get()](bool show, int index) {
      if (!maps) return;
      const auto location = tools->predictions.secondaryLocation();
      std::optional<zm::MapLocation> second;
      if (location) second = zm::MapLocation{location->key, location->latDegs, location->lonDegs};
      maps->controller->setSecondObserver(second, tools->predictions.useSecondLocation());
      auto& record = maps->controller->globeScene().record();
      record.showCityOtherObserver = show;
      record.otherObserverIndex = index;
    };
    zm::VFOPanel vfoPanel;
    zm::RotorPanel rotorPanel;
    zm::attachVFOPanel(station, vfoPanel);
    zm::attachRotorPanel(station, rotorPanel);
    // The radio and rotor tabs' menu commands.
    QMenu* stationMenu = window.menuBar()->addMenu(QObject::tr("&Station"));
    stationMenu->addAction(vfoPanel.vfoLockedMenuItem());
    stationMenu->addAction(vfoPanel.focusUplinkAction());
    stationMenu->addAction(vfoPanel.focusDownlinkAction());
    stationMenu->addSeparator();
    stationMenu->addAction(rotorPanel.rotorMenuItem());
    stationMenu->addAction(rotorPanel.parkMenuItem());
    // The bearing window follows the rotor tab's updates.
    zm::BearingPanel bearing(shell.defaults, &window);
    zm::attachBearingPanel(station, bearing, stationPrefs.rotor);
    bearingPanel = &bearing;
    for (QAction* menu : window.menuBar()->actions()) {
      if (!menu->menu() || menu->text().remove('&') != QLatin1String("View")) continue;
      QAction* open = menu->menu()->addAction(QObject::tr("Bearing"));
      open->setObjectName("openBearingHUDAction");
      QObject::connect(open, &QAction::triggered, &bearing, [&bearing] { bearing.openBearingHUD(); });
      break;
    }
    auto addDock = [&window](QWidget* panel, const QString& title, const QString& name) {
      auto* dock = new QDockWidget(title, &window);
      dock->setObjectName(name);
      dock->setWidget(panel);
      window.addDockWidget(Qt::RightDockWidgetArea, dock);
    };
    addDock(&vfoPanel, QObject::tr("Radio"), "radioDock");
    addDock(&rotorPanel, QObject::tr("Rotor"), "rotorDock");
    QAction* logAction = window.menuBar()->addMenu(QObject::tr("&Log"))->addAction(QObject::tr("Log Window"));
    logAction->setObjectName("logWindowAction");
    QObject::connect(logAction, &QAction::triggered, [&contacts] {
      if (contacts && contacts->logWindow) contacts->logWindow->logWindow_activate();
    });
    shell.startUp.bringWindowToFront = [&window] {
      window.show();
      window.raise();
    };
    window.restoreSelectedTabs();
    shell.startUp.applicationDidFinishLaunching();
    window.show();
    if (shell.startUp.standardErrorRedirected())
      consoleLine("debug log: " + shell.startUp.paths().debugLogFilePath.toStdString());
    consoleLine("zelmora: started, version " ZM_VERSION_SHORT ", window shown");
    rc = app.exec();
    // The shut-down parks the rotor, tunes the exit channel and closes radio and rotor; their
    // stored switches stay as the operator left them.
    bearing.setQuitting(true);
    station.stopReadBackTimer();
    shell.quit();
    services.gateway.stopScreenshotTimer();
    services.gateway.pngData = nullptr;
    maps.reset();
  }
  zm::bus::releaseProgramName("Zelmora");
  consoleLine("zelmora: quit");
  return rc;
}
