#pragma once
// The two start-up phases. The first makes the folders and the debug log, reads the early settings,
// sets the site defaults and registers the observers; the second writes a system report, applies the
// settings, loads the catalogue, selects the main satellite, creates the timers of the main loop and
// marks start-up complete. The station's, the windows' and the contacts' steps go through their start
// ports; the steps of subsystems still attached later go through slots, an empty one is one log line.

#include "shell/MainLoop.h"
#include "shell/SatelliteSelection.h"
#include "shell/Settings.h"
#include "shell/ShellContext.h"
#include "shell/SystemServices.h"
#include "shell/ports/CataloguePort.h"
#include "shell/ports/ContactsStartPort.h"
#include "shell/ports/ElementUpdatesPort.h"
#include "shell/ports/RadioPort.h"
#include "shell/ports/StationStartPort.h"
#include "shell/ports/WindowsStartPort.h"
#include "shell/TrackingTick.h"
#include "platform/dispatch/Executor.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace zm {

class Defaults;

// The launch flags that stand for the modifier keys held at launch.
struct LaunchOptions {
  bool emptyTrackList = false;  // --empty-track-list
  bool resetSettings = false;   // --reset-settings
};

// The folders of the program (absolute, without a trailing slash).
struct ShellPaths {
  QString dataPath, debugPath, scriptsPath, logPath, snapShotPath;
  QString qrzXMLPath, qk2qXMLPath, hamQTHXMLPath, hamCallPath, qrzCQXMLPath, picPath, dataCachePath;
  QString userKepsPath, userModesPath;
  QString debugLogFilePath;
};

// The providers' start-up steps: the station's, the windows' and the contacts'.
struct StartUpPorts {
  StationStartPort& station;
  WindowsStartPort& windows;
  ContactsStartPort& contacts;
};

class StartUp {
 public:
  StartUp(ShellContext& context, RadioPort& radio, CataloguePort& catalogue,
          ElementUpdatesPort& elementUpdates, StartUpPorts ports, Settings& settings, MainLoop& loop,
          TrackingTick& tick, SatelliteSelection& selection, Defaults& defaults, Executor& reportQueue);
  ~StartUp();  // the delayed steps still on their way do nothing
  StartUp(const StartUp&) = delete;
  StartUp& operator=(const StartUp&) = delete;

  // awakeFromNib: phase 1. False when the program is to quit at once (a launch flag was handled).
  bool awakeFromNib(const LaunchOptions& options = {});
  // applicationDidFinishLaunching: phase 2.
  void applicationDidFinishLaunching();

  const ShellPaths& paths() const { return paths_; }
  const QDateTime& startupTime() const { return startupTime_; }
  QString versionString() const { return versionString_; }
  int mapWidth() const { return mapWidth_; }
  bool satTableForceLayout() const { return satTableForceLayout_; }
  // Whether standard error now goes into this run's debug log.
  bool standardErrorRedirected() const { return redirected_; }

  // Steps of subsystems attached later.
  std::function<void()> loadLocations;
  std::function<void()> startDataFileUpdates;
  std::function<void()> startSpeechQueue;
  std::function<void()> checkForUpdates;
  std::function<void()> openGateway;
  std::function<void()> siteCalculations;
  std::function<void()> setupSpeechAndSounds;
  std::function<void()> startNetNotifications;              // the network watch and the addresses
  std::function<void()> observeSleepAndWake;
  std::function<void()> observeAppearance;                  // the desktop's dark preference, followed

 private:
  void setupFolders();
  void setupCache();
  void systemReport();
  void removeLeftovers();
  void step(const char* name, const std::function<void()>& slot);
  AlertRunner alerts();

  ShellContext& context_;
  RadioPort& radio_;
  CataloguePort& catalogue_;
  StartUpPorts ports_;
  ElementUpdatesPort& elementUpdates_;
  Settings& settings_;
  MainLoop& loop_;
  TrackingTick& tick_;
  SatelliteSelection& selection_;
  Defaults& defaults_;
  Executor& reportQueue_;

  ShellPaths paths_;
  QDateTime startupTime_;
  QString versionString_ = QStringLiteral("v" ZM_VERSION_SHORT);
  int mapWidth_ = 1024;
  bool satTableForceLayout_ = true;
  bool redirected_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // main thread only
};

}  // namespace zm
