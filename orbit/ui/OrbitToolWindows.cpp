/*
 * Connects the modes table, the pass predictions and the Track List by passing each one's
 * callbacks on to the view that shows them. The constructor gives this object to both controllers
 * as their listener, so a table edit arrives here and goes on to the Track List or to the editor.
 * Either target may be absent: the Track List until connectTrackList has run, the editor when the
 * window has no preferences host. The forwarders to those two therefore test their pointer first.
 */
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

OrbitToolWindows::OrbitToolWindows(AppShell& s, OrbitController& o, ui::WindowHost& window, const Locations* locations,
                                   SecondObserverListener& secondObserver)
    : shell(s), orbit(o), predictions(s, *this, secondObserver), modesTable(s.app, *this, *this), window_(window) {
  // The Track List's operations (updateSatelliteRecord:, deleteSatelliteMode:) reach it once the two
  // are joined (connectTrackList).

  predictions.setLocations(locations);
  // clockShown and showPredictions use this window without a null check, so it has to exist before
  // a run can report a date or a menu action can fire.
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
  // The action belongs to the menu and may outlive this object. With the predictions window as
  // context, the connection ends when that window is destroyed, so the captured this is not used
  // afterwards.
  QObject::connect(predictionsAction, &QAction::triggered, predictionsWindow.get(), [this] { showPredictions(); });
  modesEditorAction = menu->addAction(QObject::tr("Modes Editor…"));
  modesEditorAction->setObjectName("modesEditorAction");
  QObject::connect(modesEditorAction, &QAction::triggered, predictionsWindow.get(), [this] { showModesEditor(); });

  // The modes may already be loaded.
  modesTable.updateModeList();
}

OrbitToolWindows::~OrbitToolWindows() {
  // This writes into the Track List, so the Track List must still exist when the tools are
  // destroyed.
  if (trackList_) trackList_->modesEditorSelect = nullptr;
  // A running prediction reports through clockShown to the window, and members are destroyed in
  // reverse order, the window before the controller. The run therefore has to end here.
  predictions.stop(false);
  // The editor belongs to the preferences; it must not outlive the table it shows.
  delete modesEditor.data();
}

void OrbitToolWindows::updateSatelliteRecord(const QString& satelliteName) {
  if (trackList_) trackList_->updateSatelliteRecord(satelliteName);
  else logLine(QStringLiteral("modes editor:no Track List to update %1").arg(satelliteName));
}

bool OrbitToolWindows::deleteSatelliteMode(const QString& satelliteName) {
  if (!trackList_) {
    logLine(QStringLiteral("modes editor:no Track List to delete %1").arg(satelliteName));
    return false;
  }
  trackList_->deleteSatelliteMode(satelliteName);
  // True says only that the request was handed on, not that a row was removed.
  return true;
}

void OrbitToolWindows::treeAboutToChange() {
  if (modesEditor) modesEditor->treeAboutToChange();
}

void OrbitToolWindows::treeChanged() {
  if (modesEditor) modesEditor->treeChanged();
}

void OrbitToolWindows::rowChanged(modes::Node* node) {
  if (modesEditor) modesEditor->rowChanged(node);
}

void OrbitToolWindows::beep() { QApplication::beep(); }

void OrbitToolWindows::clockShown(const QDateTime& loopDate) { predictionsWindow->clockShown(loopDate); }

void OrbitToolWindows::showPredictions() { predictionsWindow->predictWin_activate(); }

void OrbitToolWindows::showModesEditor() {
  ui::PreferencesHost* prefs = window_.preferencesHost();
  if (!prefs || !modesEditor) return;
  prefs->showPreferencesPage(modesEditor);
}

void OrbitToolWindows::selectSatelliteInModeTable(const QString& satelliteName) {
  showModesEditor();
  QPointer<ModesEditorView> editor = modesEditor;
  // The posted call holds a guarded pointer instead of this, so it does nothing if the editor is
  // gone by the time the queue reaches it.
  mainQueue().post([editor, satelliteName] {
    if (editor) editor->selectSatelliteInModeTable(satelliteName);
  });
}

std::unique_ptr<OrbitToolWindows> attachOrbitToolWindows(AppShell& shell, OrbitController& orbit, ui::WindowHost& window,
                                                         SecondObserverListener& secondObserver,
                                                         const Locations* locations) {
  // The constructor takes the locations before the second observer, the reverse of this function's
  // order.
  return std::make_unique<OrbitToolWindows>(shell, orbit, window, locations, secondObserver);
}

void connectTrackList(OrbitToolWindows& tools, TrackListSubsystem& trackList) {
  tools.trackList_ = &trackList;
  // The Track List shows the preferences at the editor's tab itself, then asks for the row.
  QPointer<ModesEditorView> editor = tools.modesEditor;
  trackList.modesEditorPage = editor.data();
  trackList.modesEditorSelect = [editor](const QString& name) {
    if (editor) editor->selectSatelliteInModeTable(name);
  };
}

}  // namespace zm
