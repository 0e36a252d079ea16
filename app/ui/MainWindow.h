#pragma once
// The main program's window: the main satellite's name and channel pop-up, the clock line, the
// version line, the map's status text, the Track List switch and the time slider. The shell reaches
// its status display through the composition's StatusDisplayHost; the rest of the window comes with
// the maps, the Track List and the radio panel, which it places or lets the subsystems place through
// its window host.

#include "foundation/ui/WindowHost.h"

#include <QMainWindow>
#include <QStringList>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QTabWidget;
class QToolButton;

class QMenu;

namespace zm {

namespace ui {
class DoubleSlider;
}

class AppShell;
class PreferencesWindow;
class SatelliteObject;

class MainWindow : public QMainWindow, public ui::WindowHost {
  Q_OBJECT
 public:
  explicit MainWindow(AppShell* shell = nullptr, QWidget* parent = nullptr);
  ~MainWindow() override;

  // displayMainStatusLine and displayVersionLine: the texts the heartbeat refreshes.
  QString clockText() const;
  QLabel* satNameLabel() const { return satName_; }
  QComboBox* channelPopup() const { return channels_; }
  QLabel* statusLine() const { return statusLine_; }
  QLabel* versionLine() const { return versionLine_; }
  QLabel* mapStatus() const { return mapStatus_; }
  // The virtual-time slider: -720 to 720 units, a drag, the wheel and the keys all move program time.
  ui::DoubleSlider* timeSlider() const { return timeSlider_; }
  PreferencesWindow* preferences() const { return prefs_; }
  // "map2D_3D": tab 0 the 2D map, tab 1 the globe. "trackList_Horizon": tab 0 the Track List, tab 1
  // the pass chart. Empty until the maps and the Track List attach.
  QCheckBox* trackListCheckBox() const override { return trackList_; }
  QTabWidget* mapTabs() const override { return mapTabs_; }
  QTabWidget* trackListHorizonTabs() const override { return trackListHorizon_; }
  QWidget* hostWindow() override { return this; }
  QMenu* topMenu(const QString& title) override;
  ui::PreferencesHost* preferencesHost() override;
  // Selects the tabs saved at the last quit; call once the subsystems have filled the tab views.
  void restoreSelectedTabs();
  // toggleFullScreen: the main window into or out of full screen ("Enter Full Screen" / "Exit Full
  // Screen" in the View menu; stored under "macos_full_screen" and restored at the next start).
  void toggleFullScreen();
  QAction* fullScreenMenuItem() const { return fullScreenItem_; }
  // The Satellite menu, which the orbit windows and the element commands fill.
  QMenu* satelliteMenu() const { return satelliteMenu_; }
  // disclosureClicked: shows or hides the lower half (the Track List tabs and the time slider); the
  // window grows or shrinks by its height, within the screen's height.
  void disclosureClicked(bool show);
  QToolButton* disclosureTriangle() const { return disclosure_; }

  // The status display, as the shell's StatusDisplayPort names it.
  void fillChannelPopup(const QStringList& titles, int selected);
  void displayStatus(SatelliteObject* mainSat, bool prefsWork);
  void displaySatName(SatelliteObject* sat);
  void showMapStatus(const QString& text, bool arrowRed, bool arrowGreen);
  static bool leftMouseButtonDown();

 protected:
  // windowDidResize: one map task.
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QMenu* satelliteMenu_ = nullptr;
  void attach();
  void displayStatusLines(SatelliteObject* mainSat);
  void displayPrefsStatus();
  void tabSelected(QTabWidget* tabs, int index);
  void launchWebPage(const char* action, const QString& page);
  void modeChanged(int index);
  void sliderAction(int event);  // 0 press, 1 drag, 2 release, 3 wheel or keys

  AppShell* shell_;
  QLabel* satName_ = nullptr;
  QComboBox* channels_ = nullptr;
  QLabel* statusLine_ = nullptr;
  QLabel* versionLine_ = nullptr;
  QLabel* mapStatus_ = nullptr;
  ui::DoubleSlider* timeSlider_ = nullptr;
  QCheckBox* trackList_ = nullptr;
  QTabWidget* mapTabs_ = nullptr;
  QTabWidget* trackListHorizon_ = nullptr;
  PreferencesWindow* prefs_ = nullptr;
  QAction* fullScreenItem_ = nullptr;
  QToolButton* disclosure_ = nullptr;
  QSize disclosedMinimumSize_;
  int additionsHeight_ = 0;
  bool shownOnce_ = false;
  bool fullScreenStored_ = false;
  bool filling_ = false;
};

}  // namespace zm
