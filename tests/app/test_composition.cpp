// The program as main builds it: the main window opens with its menus and panels, the catalogue reaches the views placed, and the shut-down runs once.

#include "app/Composition.h"
#include "app/ui/MainWindow.h"
#include "orbit/ui/ModesEditorView.h"
#include "orbit/ui/OrbitToolWindows.h"
#include "orbit/ui/PassPredictionsWindow.h"
#include "orbit/ui/SatelliteTableController.h"
#include "platform/dispatch/MainQueue.h"
#include "tests/support/FixtureFiles.h"
#include "tests/support/TempHome.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace zm {
namespace {

TEST(CompositionTest, TheProgramOpensItsWindowWithItsMenusAndShutsDownTwice) {
  test::TempHome home;
  Composition program;
  ASSERT_TRUE(program.launch({}));
  program.openWindows();
  ASSERT_NE(program.window(), nullptr);
  EXPECT_TRUE(program.window()->isVisible());
  QStringList menus;
  for (QAction* a : program.window()->menuBar()->actions()) menus << a->text().remove('&');
  EXPECT_TRUE(menus.contains("Station")) << menus.join(",").toStdString();
  EXPECT_TRUE(menus.contains("Log")) << menus.join(",").toStdString();
  // The subsystems' menus go before Help, which stays last.
  EXPECT_EQ(menus, (QStringList{"File", "View", "Satellite", "Map", "Station", "Log", "Help"}));
  program.shutDown();
  program.shutDown();
}

}  // namespace
}  // namespace zm

namespace zm {
namespace {

// The radio switch on the radio tab and its Station-menu item open and close the radio, and both
// show what the controller did.
TEST(CompositionTest, TheRadioSwitchAndItsMenuItemOpenAndCloseTheRadio) {
  test::TempHome home;
  Composition program;
  program.shell().defaults.setValue("radio_name", "UDP Radio");
  ASSERT_TRUE(program.launch({}));
  program.openWindows();
  QCheckBox* radio = program.vfoPanel()->radioSwitch();
  QAction* item = program.vfoPanel()->radioMenuItem();
  ASSERT_FALSE(radio->isChecked());
  // The opening and closing run on the radio queue; the panel shows their outcome afterwards.
  const auto switched = [&program] {
    program.shell().app.queue(AppController::Queue::tuneRadio).drain();
    mainQueue().pump();
  };
  item->trigger();
  switched();
  EXPECT_TRUE(program.shell().state.getSiteRec().vfo_enabled);
  EXPECT_TRUE(radio->isChecked());
  EXPECT_TRUE(item->isChecked());
  EXPECT_TRUE(program.shell().defaults.boolForKey("vfo_enabled"));
  radio->click();
  switched();
  EXPECT_FALSE(program.shell().state.getSiteRec().vfo_enabled);
  EXPECT_FALSE(item->isChecked());
  EXPECT_FALSE(program.shell().defaults.boolForKey("vfo_enabled"));
  program.shutDown();
}

}  // namespace
}  // namespace zm

namespace zm {
namespace {

// The catalogue reaches the views the composition placed: a merge of elements refills the Track
// List's satellite pop-up, a merge of modes the modes editor's list. Once shut down, the composition
// has forgotten them: the windows still stand until it is destroyed, but a reload no longer reaches
// them.
TEST(CompositionTest, TheCatalogueReachesItsViewsUntilShutDown) {
  test::TempHome home;
  Composition program;
  program.shell().defaults.setValue("check_for_updates", false);
  ASSERT_TRUE(program.launch({}));
  program.openWindows();
  mainQueue().pump();
  QComboBox* popUp = program.trackList()->table().satellitePopUp();
  ModesTreeModel* modes = program.orbitTools()->modesEditor->model();
  const auto modeRows = [modes] { return modes->rowCount(modes->index(0, 0)); };
  const auto modeLists = [&program] { return int(program.shell().app.satelliteModes().satelliteModes().size()); };
  const int shownSatellites = popUp->count();
  const int shownModes = modeRows();
  ASSERT_GT(shownSatellites, 1);

  // Sets of the fixture that the shipped catalogue lacks, and a mode list of a name of its own.
  const auto merge = [&](int skip, const QString& mode) {
    const QString keps = home.file(mode + ".keps");
    const QString modesFile = home.file(mode + ".modes");
    test::writeFile(keps, test::catalogueSets(3, skip));
    test::writeFile(modesFile, "Satellite:\t" + mode.toUtf8() + "\nChannel: \tVoice\nUplink:  \t145.2\n");
    program.orbit().loadKeps(keps, false);
    program.orbit().mergeModes(modesFile);
    mainQueue().pump();
  };
  merge(300, "MERGED-1");
  const int merged = popUp->count();
  EXPECT_GT(merged, shownSatellites);
  EXPECT_EQ(merged, program.orbit().satellitePopUpItems().size());
  const int mergedModes = modeRows();
  EXPECT_GT(mergedModes, shownModes);
  EXPECT_EQ(mergedModes, modeLists());

  program.shutDown();
  merge(310, "MERGED-2");
  EXPECT_GT(program.orbit().satellitePopUpItems().size(), merged);
  EXPECT_EQ(popUp->count(), merged);
  EXPECT_GT(modeLists(), mergedModes);
  EXPECT_EQ(modeRows(), mergedModes);
}

}  // namespace
}  // namespace zm

namespace zm {
namespace {

// The predictions' second observer reaches the globe's marker of the other station once the maps are
// placed, and nothing once the composition has shut down and destroyed them.
TEST(CompositionTest, TheSecondObserverReachesTheGlobeUntilShutDown) {
  test::TempHome home;
  Composition program;
  program.shell().defaults.setValue("check_for_updates", false);
  ASSERT_TRUE(program.launch({}));
  program.openWindows();
  mainQueue().pump();
  QStringList saved;
  for (const Location& location : program.services().locations.mLocations()) saved << location.key;
  ASSERT_GT(saved.size(), 2);
  ASSERT_NE(program.maps(), nullptr);
  PredictionsController& predictions = program.orbitTools()->predictions;
  const auto& record = program.maps()->controller->globeScene().record();

  predictions.prefsChanged(saved[2], true);
  EXPECT_TRUE(record.showCityOtherObserver);
  EXPECT_EQ(record.otherObserverIndex, 2);
  predictions.prefsChanged(saved[2], false);
  EXPECT_FALSE(record.showCityOtherObserver);

  // The shut-down destroys the maps; the predictions' change reaches nothing.
  program.shutDown();
  EXPECT_EQ(program.maps(), nullptr);
  predictions.prefsChanged(saved[1], true);
  EXPECT_TRUE(predictions.showCityOtherObserver());
}

}  // namespace
}  // namespace zm

namespace zm {
namespace {

// Whether a descriptor of this process names the file.
bool descriptorOpenOn(const QString& path) {
  const QString target = QFileInfo(path).canonicalFilePath();
  for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
    if (fd.symLinkTarget() == target) return true;
  return false;
}

// The predictions window's Stop ends the run as a finished run ends: the file closed and opened.
TEST(CompositionTest, PredictionsStopClosesTheFileAndOpensIt) {
  test::TempHome home;
  Composition program;
  ASSERT_TRUE(program.launch({}));
  program.openWindows();
  OrbitToolWindows* tools = program.orbitTools();
  ASSERT_NE(tools, nullptr);
  AppController& app = program.shell().app;
  if (!app.mainSatObj()) {
    const auto all = app.allSatellitesArray("test");
    ASSERT_TRUE(all && !all->empty());
    app.setMainSatObj(all->front());
  }
  QStringList opened;
  tools->predictions.openFile = [&opened](const QString& p) { opened << p; };
  const QString path = home.file("predictions.txt");
  PassPredictionsWindow::setSavePanelResponder([&path](const QString&) { return path; });

  tools->predictionsAction->trigger();
  PassPredictionsWindow* window = tools->predictionsWindow.get();
  window->pWin_calculateButton->click();
  ASSERT_TRUE(tools->predictions.isRunning());
  EXPECT_TRUE(descriptorOpenOn(path));
  mainQueue().pumpUntil([] { return false; }, 0.3);  // a few slices

  window->stopButton->click();
  EXPECT_FALSE(tools->predictions.isRunning());
  EXPECT_FALSE(descriptorOpenOn(path)) << "the file is closed";
  EXPECT_EQ(opened, QStringList{path});
  EXPECT_GT(QFileInfo(path).size(), 0);
  PassPredictionsWindow::setSavePanelResponder(nullptr);
  program.shutDown();
}

}  // namespace
}  // namespace zm
