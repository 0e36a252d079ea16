#pragma once
// Plugs the maps into the main program through the main window's host: the map controller over the
// shell, the 2D map and the globe in the map tabs, the pass chart beside the Track List, the map
// options under each map, the Map menu (full screen, normal screen, snapshots), the follow view's
// preferences, the start-up steps, and what the shell asks of the maps (MapsPort: the map task, time
// sliding, the pass chart and sun updates, the full-screen globe). The composition places them where
// the shell reaches them, and forgets them there (stopping the map timer) before they go.

#include "maps/control/MapController.h"
#include "maps/ui/FullScreenMap.h"
#include "shell/ports/MapsPort.h"

#include <QByteArray>
#include <QPointer>

#include <atomic>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QObject;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSlider;
class QWidget;

namespace zm {

namespace ui {
class WindowHost;
}

class AppShell;
class Quesa3DView;
class horizon_view;
class map_2D_view;

struct MapsSubsystem : MapsPort, private MapViews {
  MapsSubsystem(AppShell& shell, ui::WindowHost& window);
  ~MapsSubsystem() override;
  MapsSubsystem(const MapsSubsystem&) = delete;
  MapsSubsystem& operator=(const MapsSubsystem&) = delete;

  // What the start-up step does: the 2D map, the 3D view, the zoom limits, the major-update flag.
  void start();
  // The shown map's PNG for the gateway's screenshot upload, handed to `done` on the main queue (at
  // once when asked there and no globe's images are still being read); empty when no map could be
  // drawn. From any thread.
  void gatewayPngData(double compression, std::function<void(const QByteArray& png)> done) override;
  // The menu's and Escape's actions.
  void wantsFullScreen();
  void wantsNormalScreen() override;
  bool fullScreenWindowVisible() const;

  // MapsPort.
  void mapTask() override;
  void timeSlidingStarted() override;
  void timeSlidingDone() override;
  void updateHorizonView() override;
  void sunCalculated() override;
  bool fullScreenGlobeVisible() override { return fullScreenWindowVisible(); }

  AppShell& shell;
  std::unique_ptr<MapController> controller;

 private:
  // The constructor's parts, by control group, in this order.
  void build2DTab(MapController& ctl);
  void build3DTab(MapController& ctl);
  void placeInWindow(ui::WindowHost& window, MapController& ctl);
  void buildMapMenu(ui::WindowHost& window);
  void buildFollowPrefs(ui::WindowHost& window, MapController& ctl);
  void connectControls(ui::WindowHost& window, MapController& ctl);
  void fillStartUpSlots(ui::WindowHost& window);

  // MapViews: the controller's view of these windows.
  void zoomLimitsChanged(bool canZoomIn, bool canZoomOut) override;
  void mapProgress(bool animate) override;
  void preCalcTextChanged(const QString& text) override;
  bool fullScreenVisible() override { return fullScreenWindowVisible(); }
  double backingScaleFactor() override;
  bool mainWindowVisible() override;
  QPointer<QWidget> hostWindow_;  // the main window

 public:
  std::unique_ptr<FullScreenMap> fullScreen;

  // Widgets (owned by the main window's tabs; deleted here first so none outlives the controller).
  QPointer<QWidget> page2D, page3D;
  QPointer<QScrollArea> mapScrollView;
  QPointer<map_2D_view> map2D;
  QPointer<QWidget> globeHolder;  // the globe's place in the 3D tab
  QPointer<Quesa3DView> globe;     // made when first shown or asked for a picture (controller's maker)
  QPointer<horizon_view> passChart;
  QPointer<QWidget> followPrefs;
  QPointer<QMenu> mapMenu;
  QPointer<QObject> resizeWatcher;
  QPointer<QAction> fullScreenAction, normalScreenAction, snapshot2DAction, snapshot3DAction;
  // Map option controls (also found by object name).
  QPointer<QComboBox> numOrbitsPopUp, numOrbitsPopUp3D, label2DFontPopup, mapSetPopup, follow_sat_popup;
  QPointer<QCheckBox> display2DTrackList, map2DBoundaries;
  QPointer<QPushButton> zoomInButton, zoomOutButton;
  QPointer<QProgressBar> map2D_progress;
  QPointer<QComboBox> povPopUp, label3DFontPopup, resolutionPopUp, fontScaling;
  QPointer<QCheckBox> sun_3D_enabled, mipmaps_enabled;
  QPointer<QCheckBox> ge_enabledCB;
  QPointer<QLineEdit> ge_distanceTF, ge_tiltTF, ge_update_secondsTF;

  QPointer<QSlider> cameraZslider, cameraAmbientSlider;
  QPointer<QLabel> preCalcLabel;


 private:
  // Cleared when the maps go: the start-up's and the settings' steps they added, and a gateway
  // picture asked for off the main thread, outlive them and then do nothing.
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

// Creates the map controller and the map widgets, fills the start-up's map steps and puts the views
// into the window. Call after the main window exists and before the start-up's second phase.
std::unique_ptr<MapsSubsystem> attachMaps(AppShell& shell, ui::WindowHost& window);

}  // namespace zm
