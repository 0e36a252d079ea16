#pragma once
// The orbit subsystem's tool windows attached to the shell: the pass-predictions window and the
// modes editor (a tab of the preferences), reached from the main window's "Satellite" menu; placed
// through the main window's host.

#include "orbit/control/ModesTableController.h"
#include "orbit/control/PredictionsController.h"
#include "orbit/ui/ModesEditorView.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QAction;

namespace zm {

namespace ui {
class WindowHost;
}

class AppShell;
class OrbitController;
class Locations;
class PassPredictionsWindow;
class TrackListSubsystem;

// The modes table reaches the Track List (once joined) and the editor (when the preferences hold
// one), and the predictions their window's date picker, through the tool windows.
class OrbitToolWindows : private ModesTrackList, private ModesTreeView, private PredictionsClock {
 public:
  // secondObserver: where the second observer shows besides the predictions (the maps).
  OrbitToolWindows(AppShell& shell, OrbitController& orbit, ui::WindowHost& window, const Locations* locations,
                   SecondObserverListener& secondObserver);
  ~OrbitToolWindows();
  OrbitToolWindows(const OrbitToolWindows&) = delete;
  OrbitToolWindows& operator=(const OrbitToolWindows&) = delete;

  // The Track List's entry into the editor (its double click): shows the preferences at the modes
  // editor and selects the satellite's row there, on the main queue.
  void selectSatelliteInModeTable(const QString& satelliteName);
  // modesUpdated: the editor reloads its list.
  void modesUpdated() { modesTable.updateModeList(); }
  void showModesEditor();
  void showPredictions();

  AppShell& shell;
  OrbitController& orbit;
  PredictionsController predictions;
  ModesTableController modesTable;
  std::unique_ptr<PassPredictionsWindow> predictionsWindow;
  QPointer<ModesEditorView> modesEditor;  // owned by the preferences' tabs
  QAction* predictionsAction = nullptr;
  QAction* modesEditorAction = nullptr;

 private:
  void updateSatelliteRecord(const QString& satelliteName) override;
  bool deleteSatelliteMode(const QString& satelliteName) override;
  void treeAboutToChange() override;
  void treeChanged() override;
  void rowChanged(modes::Node* node) override;
  void beep() override;
  void clockShown(const QDateTime& loopDate) override;

  ui::WindowHost& window_;
  TrackListSubsystem* trackList_ = nullptr;  // set by connectTrackList
  friend void connectTrackList(OrbitToolWindows&, TrackListSubsystem&);
};

// Creates the predictions window and the modes editor, adds "Predictions…" and "Modes Editor…" to the
// main window's "Satellite" menu (made when missing) and the editor as the "Modes" tab of the
// preferences; the composition places it where the catalogue's updateModeList and the start-up's
// second-observer step reach it.
// locations: the saved locations for the second station (none: no second station).
std::unique_ptr<OrbitToolWindows> attachOrbitToolWindows(AppShell& shell, OrbitController& orbit, ui::WindowHost& window,
                                                         SecondObserverListener& secondObserver,
                                                         const Locations* locations = nullptr);

// Joins the modes editor and the Track List: the editor's edits and deletions go through the Track
// List's updateSatelliteRecord: and deleteSatelliteMode:, and the Track List's double click selects
// the satellite's row in the editor. Attach the Track List first, so that the tools go first at the end.
void connectTrackList(OrbitToolWindows& tools, TrackListSubsystem& trackList);

}  // namespace zm
