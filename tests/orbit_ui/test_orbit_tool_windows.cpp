// The predictions window and the modes editor attached to a real shell and main window (offscreen):
// the "Satellite" menu, the editor's preferences tab, the outline's rows and cells, the Track List's
// way into the editor, and a predictions run driven through the window's controls.

#include "shell/Locations.h"
#include "app/ui/MainWindow.h"
#include "app/ui/PreferencesWindow.h"
#include "foundation/ui/Alerts.h"
#include "orbit/control/OrbitController.h"
#include "orbit/catalogue/ElementSets.h"
#include "orbit/ui/ModesEditorView.h"
#include "orbit/ui/OrbitToolWindows.h"
#include "orbit/ui/PassPredictionsWindow.h"
#include "orbit/ui/TrackListAttach.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/app/ShellFixture.h"
#include "tests/support/FakeSecondObserver.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>

namespace zm::test {
namespace {

QAction* menuAction(MainWindow& window, const QString& menuTitle, const QString& objectName) {
  for (QAction* top : window.menuBar()->actions()) {
    if (!top->menu() || top->menu()->title().remove('&') != menuTitle) continue;
    for (QAction* a : top->menu()->actions())
      if (a->objectName() == objectName) return a;
  }
  return nullptr;
}

class OrbitToolWindowsTest : public ShellTest {
 protected:
  void SetUp() override {
    auto ao7 = std::make_shared<ModeObject>("AO-7");
    shell->app.satelliteModes().add(ao7);
    shell->app.satelliteModes().add(std::make_shared<ModeObject>("OnExit"));
    sat = satWithChannel("AO-7", 145.95, 432.15);
    KepObject& k = sat->satKep;
    // ISS elements under this name: a satellite that passes over the site several times a day.
    ASSERT_TRUE(decodeTLE("1 25544U 98067A   22053.88147859  .00006978  00000-0  13056-3 0  9990",
                          "2 25544  51.6413 182.6542 0005405 155.4563 353.8725 15.49902234327456", k));
    k.inclination *= 0.017453292519943295;
    k.epochRAAN *= 0.017453292519943295;
    k.epochArgPerigee *= 0.017453292519943295;
    k.epochMeanAnomaly *= 0.017453292519943295;
    auto onExit = std::make_shared<SatelliteObject>("OnExit");
    shell->state.setCatalogue({sat, onExit});
    shell->app.getSiteRec().setPosition(40.0, 75.0, 0.0);
    orbitController().setSatObjectWithModes(*sat);
    // Start-up makes the settings folder that holds the user's modes file.
    QDir().mkpath(QFileInfo(shell->app.paths().userModesPath).path());
    window = makeMainWindow(*shell, statusHost);
    attachTools();
    mainQueue().pump();
  }
  void TearDown() override {
    PassPredictionsWindow::setSavePanelResponder(nullptr);
    mainQueue().pump();
    dropTools();
    window.reset();
  }
  // The tool windows, placed where the catalogue's calls reach them, as the composition places them.
  void attachTools(const Locations* locations = nullptr) {
    dropTools();
    tools = attachOrbitToolWindows(*shell, orbitController(), *window, secondObserver, locations);
    catalogueHost.orbitTools = tools.get();
  }
  void dropTools() {
    catalogueHost.orbitTools = nullptr;
    tools.reset();
  }

  SatellitePtr sat;
  FakeSecondObserverListener secondObserver{&calls};
  std::unique_ptr<MainWindow> window;
  std::unique_ptr<OrbitToolWindows> tools;
};

TEST_F(OrbitToolWindowsTest, ModesEditorInThePreferencesFromTheMenuAndTheTrackList) {
  // As the program joins them: the editor's edits go through the Track List's operations.
  auto trackList = attachTrackList(*shell, orbitController(), *window);
  connectTrackList(*tools, *trackList);
  mainQueue().pump();
  QAction* editorAction = menuAction(*window, "Satellite", "modesEditorAction");
  ASSERT_TRUE(editorAction);
  ASSERT_TRUE(tools->modesEditor);
  QTabWidget* tabs = window->preferences()->tabs();
  EXPECT_EQ(tabs->tabText(tabs->indexOf(tools->modesEditor)), "Modes");
  editorAction->trigger();
  EXPECT_TRUE(window->preferences()->isVisible());
  EXPECT_EQ(tabs->currentWidget(), tools->modesEditor.data());

  // The outline: the root row, a satellite row per mode list, channel rows below.
  ModesTreeModel* model = tools->modesEditor->model();
  QTreeView* outline = tools->modesEditor->outlineView();
  EXPECT_EQ(model->rowCount(), 1);
  const QModelIndex root = model->index(0, 0);
  EXPECT_TRUE(outline->isExpanded(root));
  ASSERT_EQ(model->rowCount(root), 2);
  const QModelIndex ao7 = model->index(0, 0, root);
  EXPECT_EQ(model->data(ao7).toString(), "AO-7");
  EXPECT_EQ(model->data(ao7.siblingAtColumn(ModesTreeModel::columnOf("catalog_number"))).toString(), "25544");
  EXPECT_EQ(model->data(model->index(1, ModesTreeModel::columnOf("catalog_number"), root)).toString(), "No Keps");
  const QModelIndex enabled = ao7.siblingAtColumn(ModesTreeModel::columnOf("satenabled"));
  EXPECT_EQ(model->data(enabled, Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(model->data(enabled, Qt::ToolTipRole).toString(), "Enable Satellite");
  EXPECT_TRUE(model->flags(enabled) & Qt::ItemIsUserCheckable);
  EXPECT_FALSE(model->flags(root.siblingAtColumn(ModesTreeModel::columnOf("trackhours"))) & Qt::ItemIsEditable);
  const QModelIndex channel = model->index(0, 0, ao7);
  const QModelIndex mode = channel.siblingAtColumn(ModesTreeModel::columnOf("comMode"));
  EXPECT_EQ(model->data(mode).toString(), "B FM");
  EXPECT_FALSE(model->data(channel.siblingAtColumn(ModesTreeModel::columnOf("satenabled")), Qt::CheckStateRole).isValid());

  // An edit through the outline reaches the channel, re-applies the mode list, redraws the pass
  // chart and rewrites the modes file.
  calls.clear();
  ASSERT_TRUE(model->setData(channel.siblingAtColumn(ModesTreeModel::columnOf("uplink")), "435.1"));
  EXPECT_DOUBLE_EQ(sat->selectedChannel()->uplink, 435.1);
  EXPECT_TRUE(calls.has("updateHorizonView"));
  QFile modesFile(shell->app.paths().userModesPath);
  ASSERT_TRUE(modesFile.open(QIODevice::ReadOnly));
  EXPECT_TRUE(modesFile.readAll().contains("435.1"));
  ASSERT_TRUE(model->setData(enabled, Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_EQ(int(sat->enabled), 0);

  // The Track List's double click: the satellite's row alone is selected and expanded.
  outline->collapse(ao7);
  tools->selectSatelliteInModeTable("AO-7");
  mainQueue().pump();
  EXPECT_EQ(tools->modesEditor->selectedNode(), model->nodeAt(ao7));
  EXPECT_TRUE(outline->isExpanded(ao7));

  // The buttons act on the selection: add a channel, then delete the mode list after the alert.
  tools->modesEditor->addButton()->click();
  EXPECT_EQ(shell->app.satelliteModes().findSatMode("AO-7")->channels.size(), 2u);
  EXPECT_TRUE(outline->isExpanded(model->index(0, 0, model->index(0, 0)))) << "the rows stay open after a reload";
  tools->selectSatelliteInModeTable("AO-7");
  mainQueue().pump();
  ui::setAlertResponder([](const QString&, const QString&) { return 0; });
  tools->modesEditor->removeButton()->click();
  ui::setAlertResponder(nullptr);
  mainQueue().pump();
  EXPECT_FALSE(shell->app.satelliteModes().findSatMode("AO-7"));
  EXPECT_EQ(model->rowCount(model->index(0, 0)), 1);
  dropTools();
  trackList.reset();
}

TEST_F(OrbitToolWindowsTest, PredictionsFromTheMenuThroughTheWindow) {
  QAction* action = menuAction(*window, "Satellite", "predictionsAction");
  ASSERT_TRUE(action);
  PassPredictionsWindow& w = *tools->predictionsWindow;
  // Without a main satellite nothing is chosen and Calculate only beeps.
  int beeps = 0;
  w.beep = [&beeps] { ++beeps; };
  action->trigger();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w._predictWinSatellitesPopup->count(), 1) << "OnExit and BetweenPasses are not offered";
  EXPECT_EQ(w._predictWinSatellitesPopup->itemText(0), "AO-7");
  w.predictWin_calculate();
  EXPECT_EQ(beeps, 1);

  shell->app.getSiteRec().displayUTC = true;
  shell->app.setMainSatObj(sat);
  action->trigger();
  EXPECT_EQ(w._predictWinSatellitesPopup->currentText(), "AO-7");
  EXPECT_EQ(w.predictWin_satellite->text(), "UTC");
  EXPECT_EQ(w.predictWin_date->dateTime().toSecsSinceEpoch(), qint64(clock.wallNow()));
  EXPECT_TRUE(w.pWin_calculateButton->isEnabled());

  const QString path = home.file("ao7.txt");
  QString proposed;
  PassPredictionsWindow::setSavePanelResponder([&](const QString& name) {
    proposed = name;
    return path;
  });
  QStringList opened;
  tools->predictions.openFile = [&opened](const QString& p) { opened << p; };
  w.predictWin_date->setDateTime(QDateTime(QDate(2022, 2, 23), QTime(0, 0), Qt::UTC));
  w.pWin_calculateButton->click();
  EXPECT_EQ(proposed, "Zelmora AO-7 Predictions.txt");
  EXPECT_TRUE(tools->predictions.isRunning());
  EXPECT_FALSE(w.pWin_calculateButton->isEnabled());
  clock.runDue();
  clock.advance(3.0);
  mainQueue().pump();
  EXPECT_EQ(w.predictWin_date->dateTime(), QDateTime(QDate(2022, 2, 23), QTime(0, 0), Qt::UTC).addSecs(31000))
      << "the picker shows the run's progress";

  w.stopButton->click();
  EXPECT_FALSE(tools->predictions.isRunning());
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(opened, QStringList{path});
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  EXPECT_TRUE(text.startsWith("Zelmora Predictions:\tAO-7 (25544)\n"));
  EXPECT_TRUE(text.contains("Rise: 2022/02/23 ")) << text.toStdString();

  // The title bar's close button stops a run as Stop does: no slice after it, the file opened.
  action->trigger();
  const QString second = home.file("ao7-closed.txt");
  PassPredictionsWindow::setSavePanelResponder([&](const QString&) { return second; });
  w.pWin_calculateButton->click();
  ASSERT_TRUE(tools->predictions.isRunning());
  clock.advance(1.0);
  EXPECT_TRUE(w.close());
  EXPECT_FALSE(tools->predictions.isRunning());
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(opened, QStringList({path, second}));
  const qint64 size = QFileInfo(second).size();
  clock.advance(5.0);
  mainQueue().pump();
  EXPECT_EQ(QFileInfo(second).size(), size) << "the file no longer grows";
  EXPECT_TRUE(w.pWin_calculateButton->isEnabled());
}

TEST_F(OrbitToolWindowsTest, SecondStationChoiceInTheWindow) {
  const QString data = home.file("data");
  QDir().mkpath(data);
  QFile f(data + "/user_locations.dat");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("Near\tPA\tUSA\t40.5\t-75.5\n"
          "Far\t\tChile\t-40.0\t105.0\n");
  f.close();
  Locations locations(data, home.file("none"), *defaults, shell->app.getSiteRec());
  ASSERT_TRUE(locations.loadLocations());
  attachTools(&locations);
  defaults->setValue("secondary_location", "far, chile");
  defaults->setValue("use_secondary_location", true);
  // Start-up's step sets the observer up from the saved choice.
  tools->predictions.setUpSecondaryObserver();
  EXPECT_TRUE(tools->predictions.showCityOtherObserver());
  EXPECT_EQ(tools->predictions.otherObserverIndex(), 1);
  EXPECT_EQ(secondObserver.marker.back(), std::make_pair(true, 1)) << "the maps' marker follows";

  PassPredictionsWindow& w = *tools->predictionsWindow;
  w.predictWin_activate();
  ASSERT_EQ(w._secondLocationPopUp->count(), 2);
  EXPECT_EQ(w._secondLocationPopUp->currentText(), "Far, Chile");
  EXPECT_TRUE(w._useSecondLocation->isChecked());
  // Each change of the two controls is saved and moves the observer.
  w._secondLocationPopUp->setCurrentIndex(0);
  EXPECT_EQ(defaults->stringForKey("secondary_location"), "Near, PA, USA");
  EXPECT_EQ(tools->predictions.otherObserverIndex(), 0);
  w._useSecondLocation->setChecked(false);
  EXPECT_FALSE(defaults->boolForKey("use_secondary_location"));
  EXPECT_FALSE(tools->predictions.showCityOtherObserver());
  dropTools();
}

TEST_F(OrbitToolWindowsTest, JoinedWithTheTrackList) {
  dropTools();
  auto trackList = attachTrackList(*shell, orbitController(), *window);
  attachTools();
  connectTrackList(*tools, *trackList);
  mainQueue().pump();
  ModesTreeModel* model = tools->modesEditor->model();
  const QModelIndex ao7 = model->index(0, 0, model->index(0, 0));
  ASSERT_EQ(model->data(ao7).toString(), "AO-7");

  // An edit goes through the Track List's update: the satellite takes the mode list again and the
  // modes file is rewritten.
  const QModelIndex priority = ao7.siblingAtColumn(ModesTreeModel::columnOf("priority"));
  ASSERT_TRUE(model->setData(priority, 2));
  EXPECT_EQ(int(sat->priority), 2);
  QFile modesFile(shell->app.paths().userModesPath);
  EXPECT_TRUE(modesFile.exists());

  // The Track List's double click: the preferences at the editor, then the row selected.
  trackList->table().openModesEditorFor("AO-7");
  mainQueue().pump();
  EXPECT_EQ(window->preferences()->tabs()->currentWidget(), tools->modesEditor.data());
  EXPECT_EQ(tools->modesEditor->selectedNode(), model->nodeAt(ao7));

  // Deleting the mode list goes through the Track List, which has the editor reload.
  ui::setAlertResponder([](const QString&, const QString&) { return 0; });
  tools->modesEditor->removeButton()->click();
  ui::setAlertResponder(nullptr);
  mainQueue().pump();
  EXPECT_FALSE(shell->app.satelliteModes().findSatMode("AO-7"));
  EXPECT_EQ(model->rowCount(model->index(0, 0)), 1);

  dropTools();
  EXPECT_FALSE(trackList->modesEditorSelect) << "the Track List no longer reaches the editor";
  trackList.reset();
}

TEST_F(OrbitToolWindowsTest, OneSatelliteMenuForASecondAttach) {
  // A second attach reuses the "Satellite" menu.
  auto second = attachOrbitToolWindows(*shell, orbitController(), *window, secondObserver);
  int menus = 0;
  for (QAction* top : window->menuBar()->actions())
    if (top->menu() && top->menu()->title().remove('&') == "Satellite") ++menus;
  EXPECT_EQ(menus, 1);
  second.reset();
}

}  // namespace
}  // namespace zm::test
