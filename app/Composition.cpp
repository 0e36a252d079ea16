#include "app/Composition.h"

#include "app/ui/GatewayPreferences.h"
#include "app/ui/MainWindow.h"
#include "app/ui/PreferencesWindow.h"
#include "app/ui/ServicePreferences.h"
#include "app/ui/ShellMenus.h"
#include "app/ui/WindowFrame.h"
#include "contacts/control/LogWindowController.h"
#include "foundation/ui/Alerts.h"
#include "foundation/ui/ExitWindows.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/log.h"
#include "station/ui/RadioPreferences.h"
#include "station/ui/RotorPreferences.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>


namespace zm {

namespace {
// How long the end of the program may spend on the main queue's last tasks.
constexpr double kExitSettleSeconds = 1.0;
}  // namespace

Composition::Composition(AppPaths paths)
    : core_(std::move(paths)),
      orbit_(core_.app, catalogueHost_, catalogueHost_),
      stationAnnouncer_(services_),
      station_(core_, orbit_, stationViews_, stationAnnouncer_),
      stationStart_(station_, core_.defaults),
      contactsStart_(contacts_, windowsStart_),
      settingsHost_(orbit_),
      services_(core_, ServicesPorts{mapsHost_, station_.rotorPort(), serviceViews_}),
      downloads_(core_, orbit_, services_.speechPort(), downloadsHost_, downloadsHost_),
      shell_(core_, ShellPorts{station_.radioPort(), station_.rotorPort(), orbit_.cataloguePort(), mapsHost_,
                               stationStart_, windowsStart_, contactsStart_, settingsHost_, services_.speechPort(),
                               downloads_.updatesPort(), statusHost_}) {
  attachSubsystems();
}

Composition::~Composition() {
  shutDown();
  // The background queues are drained now, but what they handed to the main queue on their way out
  // names this program's parts: it runs while they are all still here, and nothing of it is left for
  // a later turn of the loop.
  if (const size_t dropped = mainQueue().settle(kExitSettleSeconds))
    logLine(QStringLiteral("exit: %1 main-queue tasks left unrun").arg(dropped));
}

void Composition::attachSubsystems() {
  // What the providers ask of the built shell is placed in their hosts before start-up runs.
  contactsStart_.shell = &shell_;
  catalogueHost_.shell = &shell_;
  catalogueHost_.downloads = &downloads_;
  station_.observeNotifications();
  attachShellServices(shell_, services_);
  downloadsHost_.shell = &shell_;
  // The Moon's month is checked after every UTC midnight.
  orbit_.scheduleMoonMonthCheck();
}

bool Composition::launch(const LaunchOptions& options) { return shell_.startUp.awakeFromNib(options); }

std::vector<Composition::StartStep> Composition::startSteps(const LaunchOptions& options) {
  std::vector<StartStep> steps;
  steps.push_back({"launch", [this, options] { return launch(options); }});
  for (StartStep& step : windowSteps()) steps.push_back(std::move(step));
  return steps;
}

std::vector<Composition::StartStep> Composition::windowSteps() {
  auto always = [this](void (Composition::*part)()) {
    return [this, part] {
      (this->*part)();
      return true;
    };
  };
  return {{"main window", always(&Composition::openMainWindow)},
          {"orbit windows", always(&Composition::openOrbitWindows)},
          {"maps", always(&Composition::openMaps)},
          {"station panels", always(&Composition::openStationPanels)},
          {"finish launching", always(&Composition::finishLaunching)}};
}

void Composition::openWindows() {
  for (StartStep& step : windowSteps()) step.run();
}

void Composition::openMainWindow() {
  window_ = std::make_unique<MainWindow>(&shell_);
  MainWindow& window = *window_;
  // From here on the station shows what it does (the beep first), its windows as they come.
  stationViews_.place(&stationPanelViews_);
  stationPrefs_ = attachStationPreferences(shell_, station_, *window.preferences());
  stationPanelViews_.placePreferences(stationPrefs_);
  windowsStart_.window = &window;
  statusHost_.window = &window;
  stationStart_.pages = &stationPrefs_;
  settingsHost_.window = window.preferences();
  settingsHost_.stationPages = &stationPrefs_;
  const ServicePreferencePages servicePages = attachServicePreferences(shell_, services_, *window.preferences());
  settingsHost_.gateway = servicePages.gateway;
  serviceViews_.place(shell_, *window.preferences(), servicePages);
  // The automatic element update's "Updating" shows in the preferences' update field.
  downloadsHost_.preferences = window.preferences();
  // The gateway's port menu follows serial devices coming and going like the station's.
  *stationPrefs_.gatewayPortsChanged = [gateway = QPointer<GatewayPreferences>(
                                            window.preferences()->findChild<GatewayPreferences*>("gatewayPreferences"))] {
    if (!gateway) return QString();
    gateway->refreshPorts();
    return gateway->gatewayPortPopUp()->currentText();
  };
  settingsHost_.speechItem = attachShellMenus(shell_, services_, window).speech;
}

void Composition::openOrbitWindows() {
  MainWindow& window = *window_;
  // The Track List takes the first lower tab, the pass chart (with the maps) the second.
  trackList_ = attachTrackList(shell_, orbit_, window);
  orbitTools_ = attachOrbitToolWindows(shell_, orbit_, window, secondObserver_, &services_.locations);
  secondObserver_.predictions = &orbitTools_->predictions;
  connectTrackList(*orbitTools_, *trackList_);
  windowsStart_.trackList = trackList_.get();
  statusHost_.trackList = trackList_.get();
  windowsStart_.orbitTools = orbitTools_.get();
  catalogueHost_.trackList = trackList_.get();
  catalogueHost_.orbitTools = orbitTools_.get();
  // The element commands follow the tool windows in the Satellite menu; their date field goes to the
  // status bar.
  elementCommands_ = attachElementCommands(shell_, &window, downloads_);
  window.satelliteMenu()->addActions(elementCommands_->menuActions());
  window.statusBar()->addPermanentWidget(elementCommands_->keps_date());
  downloadsHost_.kepsDate = elementCommands_->keps_date();
}

void Composition::openMaps() {
  maps_ = attachMaps(shell_, *window_);
  // From here on the shell reaches the maps, and the map timer runs.
  mapsHost_.place(maps_.get());
  shell_.loop.mapsPlaced(true);
  windowsStart_.maps = maps_.get();
  settingsHost_.maps = maps_.get();
  maps_->controller->setLocations(&services_.locations);
  maps_->controller->setCountryLabelSource([this]() -> MapController::CountryRowsPtr {
    return contacts_ && contacts_->dxcc ? contacts_->dxcc->countryArray() : nullptr;
  });
  secondObserver_.maps = maps_.get();
}

void Composition::openStationPanels() {
  MainWindow& window = *window_;
  vfoPanel_ = std::make_unique<VFOPanel>();
  rotorPanel_ = std::make_unique<RotorPanel>();
  attachVFOPanel(station_, *vfoPanel_);
  attachRotorPanel(station_, *rotorPanel_);
  stationPanelViews_.placePanels(vfoPanel_.get(), rotorPanel_.get());
  // The station's tabs show the main satellite's name after the main window.
  statusHost_.vfoPanel = vfoPanel_.get();
  statusHost_.rotorPanel = rotorPanel_.get();
  addStationMenu();
  // The bearing window follows the rotor tab's updates.
  bearing_ = std::make_unique<BearingPanel>(shell_.defaults, &window);
  attachBearingPanel(station_, *bearing_, stationPrefs_.rotor);
  stationPanelViews_.placeBearing(bearing_.get());
  stationStart_.bearing = bearing_.get();
  for (QAction* menu : window.menuBar()->actions()) {
    if (!menu->menu() || menu->text().remove('&') != QLatin1String("View")) continue;
    QAction* open = menu->menu()->addAction(QObject::tr("Bearing"));
    open->setObjectName("openBearingHUDAction");
    QObject::connect(open, &QAction::triggered, bearing_.get(), [this] { bearing_->openBearingHUD(); });
    break;
  }
  addDocks();
  addLogMenu();
  window.restoreSelectedTabs();
  restoreWindowFrame(window, shell_.defaults);
  framePlaced_ = true;
}

void Composition::finishLaunching() {
  shell_.startUp.applicationDidFinishLaunching();
  window_->show();
}

void Composition::addStationMenu() {
  // The radio and rotor tabs' menu commands.
  QMenu* stationMenu = window_->topMenu(QObject::tr("&Station"));
  stationMenu->addAction(vfoPanel_->radioMenuItem());
  stationMenu->addAction(vfoPanel_->vfoLockedMenuItem());
  stationMenu->addAction(vfoPanel_->focusUplinkAction());
  stationMenu->addAction(vfoPanel_->focusDownlinkAction());
  stationMenu->addSeparator();
  stationMenu->addAction(rotorPanel_->rotorMenuItem());
  stationMenu->addAction(rotorPanel_->parkMenuItem());
}

void Composition::addDocks() {
  auto addDock = [this](QWidget* panel, const QString& title, const QString& name) {
    auto* dock = new QDockWidget(title, window_.get());
    dock->setObjectName(name);
    dock->setWidget(panel);
    window_->addDockWidget(Qt::RightDockWidgetArea, dock);
  };
  addDock(vfoPanel_.get(), QObject::tr("Radio"), "radioDock");
  addDock(rotorPanel_.get(), QObject::tr("Rotor"), "rotorDock");
}

void Composition::addLogMenu() {
  QAction* logAction = window_->topMenu(QObject::tr("&Log"))->addAction(QObject::tr("Log Window"));
  logAction->setObjectName("logWindowAction");
  QObject::connect(logAction, &QAction::triggered, window_.get(), [this] {
    if (contacts_ && contacts_->logWindow) contacts_->logWindow->logWindow_activate();
  });
}

void Composition::shutDown() {
  if (shutDown_) return;
  shutDown_ = true;
  // First, while everything is whole: a field being edited finishes its edit now (its value is saved
  // with the others), not when its window goes after the parts it calls.
  ui::endEditingForExit();
  // A callbook request hanging on the network holds neither the exit nor shows its answer then.
  if (contacts_ && contacts_->logWindow) contacts_->logWindow->cancelLookups();
  // Element, data-file and version downloads end too: a server that never answers holds no quit.
  downloads_.cancelDownloads();
  services_.cancelDownloads();
  // A start ended before the window took its frame leaves the stored one as it was.
  if (window_ && framePlaced_) saveWindowFrame(*window_, shell_.defaults);
  // The shut-down parks the rotor, tunes the exit channel and closes radio and rotor; their stored
  // switches stay as the operator left them.
  if (bearing_) bearing_->setQuitting(true);
  station_.stopReadBackTimer();
  shell_.quitAtExit();
  services_.gateway.stopScreenshotTimer();
  // All is saved: the windows are hidden before any part they call is forgotten or destroyed, so none
  // of them takes the focus again and gives it up into a part that is gone.
  ui::putAwayWindowsForExit();
  // What was placed later goes first: the start-up hosts forget the views before they are destroyed.
  windowsStart_ = WindowsStartHost{};
  statusHost_ = StatusDisplayHost{};
  stationStart_.pages = nullptr;
  stationStart_.bearing = nullptr;
  contactsStart_.shell = nullptr;
  settingsHost_.maps = nullptr;
  stationViews_.place(nullptr);
  downloadsHost_.preferences = nullptr;
  downloadsHost_.kepsDate = nullptr;
  serviceViews_.forget();
  catalogueHost_.trackList = nullptr;
  catalogueHost_.orbitTools = nullptr;
  secondObserver_.predictions = nullptr;
  secondObserver_.maps = nullptr;
  // The maps, built after the shell, go before it: the shell forgets them, the map timer stops and
  // what it queued has run, then they are destroyed.
  mapsHost_.place(nullptr);
  shell_.loop.mapsPlaced(false);
  maps_.reset();
}

}  // namespace zm
