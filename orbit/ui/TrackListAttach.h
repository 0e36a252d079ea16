#pragma once
// Attaches the Track List to the shell and the main window's host: the table in tab 0 of the Track List /
// pass chart tab view, the rebuild after a catalogue or modes reload, its start-up steps, the detach
// item of the View menu, and the controller's operations on a satellite's modes that the modes editor
// calls. The shell's once-a-second refresh reaches the table through the composition's status host.

#include "orbit/ui/SatelliteTableController.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace zm {

namespace ui {
class WindowHost;
}

class AppShell;
class OrbitController;

class TrackListSubsystem {
 public:
  TrackListSubsystem(AppShell& shell, OrbitController& orbit, ui::WindowHost& window);
  ~TrackListSubsystem();
  TrackListSubsystem(const TrackListSubsystem&) = delete;
  TrackListSubsystem& operator=(const TrackListSubsystem&) = delete;

  SatelliteTableController& table() { return *table_; }

  // updateSatelliteRecord: after a modes edit, the satellite takes its modes again and the list and
  // pass chart are redrawn (main thread).
  void updateSatelliteRecord(const QString& name);
  // deleteSatelliteMode: removes the satellite's mode entry and rewrites the modes file; a beep when
  // there is none.
  void deleteSatelliteMode(const QString& name);
  // modesUpdated: the modes editor reloads its list (through the catalogue's views).
  void modesUpdated();
  // selectSatelliteInModeTable: forwarded to the modes editor.
  void selectSatelliteInModeTable(const QString& name);
  // Start-up: the rows from the saved names after the catalogue (the start-up rebuilds the tracked
  // list itself), then the table shown, detached when it was left so.
  void loadTrackList();
  void startUp();
  // The rows rebuilt from the saved names, then the tracked list; from another thread, on the main
  // queue.
  void reloadTrackList();
  // The catalogue's pop-up items changed: the satellite pop-up is filled again, on the main queue.
  void satellitePopUpChanged();

  // Filled by the modes editor: its selectSatelliteInModeTable:. Until then a log line.
  std::function<void(const QString& name)> modesEditorSelect;
  // The modes editor's preferences page, which the double click shows; until then the preferences as
  // they were.
  QPointer<QWidget> modesEditorPage;
  // The system beep (tests replace it).
  std::function<void()> beep;

 private:
  void openModesEditorFor(const QString& name);
  void doBeep();

  AppShell& shell_;
  OrbitController& orbit_;
  ui::WindowHost& window_;
  std::unique_ptr<SatelliteTableController> table_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Creates the Track List and fills the orbit controller's Track List slots. Call after the main window exists
// and before start-up's second phase.
std::unique_ptr<TrackListSubsystem> attachTrackList(AppShell& shell, OrbitController& orbit, ui::WindowHost& window);

}  // namespace zm
