#include "orbit/ui/OrbitToolWindows.h"

#include "shell/AppShell.h"
#include "foundation/TimedLock.h"
#include "foundation/ui/WindowHost.h"
#include "orbit/control/OrbitController.h"
#include "orbit/ui/ModesEditorView.h"
#include "orbit/ui/PassPredictionsWindow.h"
#include "orbit/ui/TrackListAttach.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/Scheduler.h"
#include "platform/log.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>

namespace zm {

OrbitToolWindows::OrbitToolWindows(AppShell& s, OrbitController& o, ui::WindowHost& window, const Locations* locations)
    : shell(s), orbit(o), predictions(s), modesTable(s.app), window_(window) {
  auto beep = [] { QApplication::beep(); };
  modesTable.beep = beep;
  // The Track List's operations (updateSatelliteRecord:, deleteSatelliteMode:) fill the editor's
  // slots when the two are joined (connectTrackList).

  predictions.setLocations(locations);
  predictionsWindow = std::make_unique<PassPredictionsWindow>(shell, predictions);
  predictionsWindow->setLocations(locations);

  if (ui::PreferencesHost* prefs = window.preferencesHost()) {
    modesEditor = new ModesEditorView(modesTable);
    prefs->addPreferencesPage(modesEditor, QObject::tr("Modes"));
  } else {
    logLine("attachOrbitToolWindows:no preferences window for the modes editor");
  }

  QMenu* menu = window.topMenu(QObject::tr("&Satellite"));
  predictionsAction = menu->addAction(QObject::tr("Predictions…"));
  predictionsAction->setObjectName("predictionsAction");
  QObject::connect(predictionsAction, &QAction::triggered, predictionsWindow.get(), [this] { showPredictions(); });
  modesEditorAction = menu->addAction(QObject::tr("Modes Editor…"));
  modesEditorAction->setObjectName("modesEditorAction");
  QObject::connect(modesEditorAction, &QAction::triggered, predictionsWindow.get(), [this] { showModesEditor(); });

  // The modes may already be loaded.
  modesTable.updateModeList();
}

OrbitToolWindows::~OrbitToolWindows() {
  if (trackList_) trackList_->modesEditorSelect = nullptr;
  predictions.stop(false);
  predictions.clockShown = nullptr;
  // The editor belongs to the preferences; it must not outlive the table it shows.
  delete modesEditor.data();
}

void OrbitToolWindows::showPredictions() { predictionsWindow->predictWin_activate(); }

void OrbitToolWindows::showModesEditor() {
  ui::PreferencesHost* prefs = window_.preferencesHost();
  if (!prefs || !modesEditor) return;
  prefs->showPreferencesPage(modesEditor);
}

void OrbitToolWindows::selectSatelliteInModeTable(const QString& satelliteName) {
  showModesEditor();
  QPointer<ModesEditorView> editor = modesEditor;
  mainQueue().post([editor, satelliteName] {
    if (editor) editor->selectSatelliteInModeTable(satelliteName);
  });
}

std::unique_ptr<OrbitToolWindows> attachOrbitToolWindows(AppShell& shell, OrbitController& orbit, ui::WindowHost& window,
                                                         const Locations* locations) {
  return std::make_unique<OrbitToolWindows>(shell, orbit, window, locations);
}

void connectTrackList(OrbitToolWindows& tools, TrackListSubsystem& trackList) {
  tools.trackList_ = &trackList;
  tools.modesTable.updateSatelliteRecord = [&trackList](const QString& name) { trackList.updateSatelliteRecord(name); };
  tools.modesTable.deleteSatelliteMode = [&trackList](const QString& name) { trackList.deleteSatelliteMode(name); };
  // The Track List shows the preferences at the editor's tab itself, then asks for the row.
  QPointer<ModesEditorView> editor = tools.modesEditor;
  trackList.modesEditorPage = editor.data();
  trackList.modesEditorSelect = [editor](const QString& name) {
    if (editor) editor->selectSatelliteInModeTable(name);
  };
}

}  // namespace zm
