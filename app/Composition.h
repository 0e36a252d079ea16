#pragma once
// The whole zelmora program, built the one way main builds it: the shell, every subsystem attached to
// it, the main window with its panels and menus. Tests that need the real program build this too, so
// a wiring that main lacks is a wiring the tests lack.

#include "app/CatalogueHost.h"
#include "app/ElementDownloadsHost.h"
#include "app/MapsHost.h"
#include "app/SecondObserverHost.h"
#include "app/ServiceViewsHost.h"
#include "app/SettingsHost.h"
#include "app/StartUpHosts.h"
#include "app/StationAnnouncerHost.h"
#include "app/StationViewsHost.h"
#include "app/StatusDisplayHost.h"
#include "shell/AppShell.h"
#include "shell/ShellServices.h"
#include "contacts/ui/ContactsAttach.h"
#include "maps/ui/MapsAttach.h"
#include "orbit/control/ElementDownloadController.h"
#include "orbit/control/OrbitController.h"
#include "orbit/ui/ElementCommands.h"
#include "orbit/ui/OrbitToolWindows.h"
#include "orbit/ui/TrackListAttach.h"
#include "station/control/StationController.h"
#include "station/ui/BearingPanel.h"
#include "station/ui/RotorPanel.h"
#include "station/ui/StationPanelViews.h"
#include "station/ui/StationPreferences.h"
#include "station/ui/VFOPanel.h"

#include <functional>
#include <memory>
#include <vector>

namespace zm {

class MainWindow;

class Composition {
 public:
  // Builds the shared core, the providers on it (the catalogue, the station, the services with the
  // announcements, the element downloads), the shell with their ports, and attaches the subsystems'
  // slots; nothing runs yet.
  explicit Composition(AppPaths paths = AppPaths::standard());
  ~Composition();
  Composition(const Composition&) = delete;
  Composition& operator=(const Composition&) = delete;

  // The launch: start-up up to the main window (awakeFromNib). False when the launch option asked
  // the program to quit.
  bool launch(const LaunchOptions& options);
  // The main window with its tabs, panels, menus and docks, then the end of the launch; the window
  // is shown.
  void openWindows();
  // The launch and the window opening as steps, in order, for main to run one per turn of the event
  // loop, so that the bus and a termination signal are served between them. A step that returns
  // false ends the start (the launch option asked the program to quit).
  struct StartStep {
    const char* name;
    std::function<bool()> run;
  };
  std::vector<StartStep> startSteps(const LaunchOptions& options);
  // After the event loop: the rotor, the exit channel and the devices shut down, the timers stop.
  // Safe to call more than once; the destructor calls it.
  void shutDown();

  AppShell& shell() { return shell_; }
  OrbitController& orbit() { return orbit_; }
  StationController& station() { return station_; }
  StationViewsHost& stationViews() { return stationViews_; }
  ShellServices& services() { return services_; }
  ElementDownloadController& downloads() { return downloads_; }
  MainWindow* window() { return window_.get(); }
  TrackListSubsystem* trackList() { return trackList_.get(); }
  OrbitToolWindows* orbitTools() { return orbitTools_.get(); }
  ElementCommands* elementCommands() { return elementCommands_.get(); }
  MapsSubsystem* maps() { return maps_.get(); }
  ContactsSubsystem* contacts() { return contacts_.get(); }
  VFOPanel* vfoPanel() { return vfoPanel_.get(); }
  RotorPanel* rotorPanel() { return rotorPanel_.get(); }
  BearingPanel* bearingPanel() { return bearing_.get(); }
  const StationPreferencePages& stationPreferences() const { return stationPrefs_; }

 private:
  std::vector<StartStep> windowSteps();
  void openMainWindow();
  void openOrbitWindows();
  void openMaps();
  void openStationPanels();
  void finishLaunching();
  void attachSubsystems();
  void addStationMenu();
  void addDocks();
  void addLogMenu();

  // In the order they depend on each other; destroyed the other way round. The services (with the
  // announcements) and the element downloads need only the core and provide the shell's speech and
  // element-updates ports, so they come before the shell; what they ask of the built shell is handed
  // to them by attachSubsystems.
  ShellCore core_;
  CatalogueHost catalogueHost_;  // the shell, the downloads and the views are placed in it as they are built
  OrbitController orbit_;
  StationViewsHost stationViews_;  // the station's windows are placed in it, and forgotten at shut-down
  StationAnnouncerHost stationAnnouncer_;  // calls the services, built after the station, only once all is built
  StationController station_;
  StationPanelViews stationPanelViews_{station_};
  MapsHost mapsHost_;  // the maps are placed in it once built, and forgotten first at shut-down
  StationStartHost stationStart_;
  WindowsStartHost windowsStart_;
  ContactsStartHost contactsStart_;
  SettingsHost settingsHost_;
  ServiceViewsHost serviceViews_;  // the preferences' pages are placed in it, and forgotten at shut-down
  StatusDisplayHost statusHost_;  // the main window, the Track List and the station's tabs, once placed
  ShellServices services_;
  ElementDownloadsHost downloadsHost_;  // the shell and the downloads' fields are placed in it as they are built
  ElementDownloadController downloads_;
  AppShell shell_;
  SecondObserverHost secondObserver_;  // the predictions and the maps are placed in it as they are built
  std::unique_ptr<ContactsSubsystem> contacts_;
  StationPreferencePages stationPrefs_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<TrackListSubsystem> trackList_;
  std::unique_ptr<OrbitToolWindows> orbitTools_;
  std::unique_ptr<ElementCommands> elementCommands_;
  std::unique_ptr<MapsSubsystem> maps_;
  std::unique_ptr<VFOPanel> vfoPanel_;
  std::unique_ptr<RotorPanel> rotorPanel_;
  std::unique_ptr<BearingPanel> bearing_;
  bool shutDown_ = false;
  // The main window's frame was taken from the settings: only then is it saved at quit.
  bool framePlaced_ = false;
};

}  // namespace zm
