// The maps in a real main window (offscreen): the map tabs and the pass chart tab, the tab choice
// the map task reads, what the shell asks of them through the composition's host, the start-up steps, option controls writing their keys, the
// full-screen map in and out, and the gateway's map image.

#include "maps/ui/MapsAttach.h"

#include "maps/globe/GlobeModels.h"

#include "app/MapsHost.h"
#include "app/SettingsHost.h"
#include "app/StartUpHosts.h"
#include "app/ui/MainWindow.h"
#include "app/ui/PreferencesWindow.h"
#include "maps/ui/Quesa3DView.h"
#include "maps/ui/horizon_view.h"
#include "maps/ui/map_2D_view.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/app/ShellFixture.h"
#include "tests/support/LogCapture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <optional>
#include <thread>

using namespace zm;

namespace {

class MapsAttachTest : public test::ShellTest {
 protected:
  // The shell reaches the maps through the host, as in the program.
  void SetUp() override {
    useShell(ShellPorts{fakeRadio, fakeRotor, fakeCatalogue, host, fakeStationStart, fakeWindowsStart, fakeContactsStart,
                        fakePreferences, fakeSpeech, fakeElementUpdates, fakeStatusDisplay});
    window = test::makeMainWindow(*shell, statusHost);
  }
  void TearDown() override {
    mainQueue().pump();
    forgetMaps();
    window.reset();
  }
  void attach() {
    maps = attachMaps(*shell, *window);
    host.place(maps.get());
    shell->loop.mapsPlaced(true);
  }
  // The composition's order at shut-down.
  void forgetMaps() {
    host.place(nullptr);
    shell->loop.mapsPlaced(false);
    maps.reset();
  }
  // The gateway's picture of the shown map, as it comes on the main queue (empty when none came).
  QByteArray gatewayPng(double compression) {
    auto png = std::make_shared<std::optional<QByteArray>>();
    maps->gatewayPngData(compression, [png](const QByteArray& data) { *png = data; });
    mainQueue().pumpUntil([&] { return png->has_value(); }, 10.0);
    return png->value_or(QByteArray());
  }
  // Lets the 2D map load its image and build its composite (it waits 0.1 s for that).
  void startMaps() {
    maps->start();
    clock.advance(0.2);
    ASSERT_TRUE(mainQueue().pumpUntil([&] { return !maps->map2D->mapImageComposite().isNull(); }, 10.0));
  }
  MapsHost host;
  std::unique_ptr<MainWindow> window;
  std::unique_ptr<MapsSubsystem> maps;
};

TEST_F(MapsAttachTest, MapsFillTheirTabsAndTheTabChoiceReachesTheTask) {
  attach();
  QTabWidget* tabs = window->mapTabs();
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->widget(0), maps->page2D.data());
  EXPECT_EQ(tabs->widget(1), maps->page3D.data());
  EXPECT_EQ(maps->mapScrollView->widget(), maps->map2D.data());
  EXPECT_TRUE(maps->page3D->isAncestorOf(maps->globeHolder));
  QTabWidget* lower = window->trackListHorizonTabs();
  ASSERT_EQ(lower->count(), 1);
  EXPECT_EQ(lower->widget(0), maps->passChart.data());
  EXPECT_EQ(lower->tabText(0), "Pass Chart");
  ASSERT_NE(window->preferences()->tabs()->findChild<QWidget*>("followViewPrefs"), nullptr);

  EXPECT_EQ(shell->app._mapTab, 0);
  EXPECT_TRUE(maps->snapshot2DAction->isEnabled());
  tabs->setCurrentIndex(1);
  EXPECT_EQ(shell->app._mapTab, 1);
  EXPECT_FALSE(maps->snapshot2DAction->isEnabled());
  EXPECT_TRUE(maps->snapshot3DAction->isEnabled());
  tabs->setCurrentIndex(0);
  EXPECT_EQ(shell->app._mapTab, 0);
}

TEST_F(MapsAttachTest, PassChartGoesAfterAnExistingTrackListTab) {
  auto* trackList = new QWidget;
  window->trackListHorizonTabs()->addTab(trackList, "Track List");
  attach();
  QTabWidget* lower = window->trackListHorizonTabs();
  ASSERT_EQ(lower->count(), 2);
  EXPECT_EQ(lower->widget(0), trackList);
  EXPECT_EQ(lower->widget(1), maps->passChart.data());
}

TEST_F(MapsAttachTest, ThePortAndStartUpStepsReachTheMaps) {
  attach();
  WindowsStartHost start;  // the composition's host of the windows' start-up steps
  start.maps = maps.get();
  MapsPort& port = shell->ports.maps;
  port.timeSlidingStarted();
  EXPECT_TRUE(maps->map2D->isTimeSliding());
  port.timeSlidingDone();
  EXPECT_FALSE(maps->map2D->isTimeSliding());

  start.readCountryBoundaries();
  ASSERT_TRUE(maps->controller->countryBoundaries());
  EXPECT_FALSE(maps->controller->countryBoundaries()->empty());

  shell->app.newSatellite = false;
  start.startMapsAndTrackList();
  EXPECT_TRUE(shell->app.newSatellite);
  EXPECT_EQ(maps->map2D->frameWidth(), 1024);
  EXPECT_FALSE(maps->zoomOutButton->isEnabled());
  EXPECT_TRUE(maps->zoomInButton->isEnabled());

  // The pass chart's update copies the Track List for the views.
  auto sat = test::satWithChannel("AO-91");
  {
    std::lock_guard<Lock> lock(*shell->app.trackedSatsArrayLock());
    shell->app.trackedSatsArray() = {sat};
  }
  port.updateHorizonView();
  ASSERT_EQ(maps->controller->trackedSatsArray()->size(), 1u);

  // The settings save writes the map keys too.
  SettingsHost prefs(orbitController());  // the composition's host of the other subsystems' settings
  prefs.maps = maps.get();
  fakePreferences.real = &prefs;
  shell->settings.savePrefs();
  fakePreferences.real = nullptr;
  EXPECT_TRUE(defaults->contains("mapSet"));
  EXPECT_TRUE(defaults->contains("labelfont2d"));

  // Once the maps are forgotten and gone the port does nothing, and the globe is not up.
  forgetMaps();
  port.mapTask();
  port.updateHorizonView();
  port.wantsNormalScreen();
  EXPECT_FALSE(port.fullScreenGlobeVisible());
  start.maps = nullptr;  // the composition's host forgets them too
  start.startMapsAndTrackList();
  mainQueue().pump();
}

TEST_F(MapsAttachTest, OptionControlsRunTheirActions) {
  attach();
  maps->mapSetPopup->setCurrentIndex(1);
  emit maps->mapSetPopup->activated(1);
  EXPECT_EQ(defaults->integerForKey("mapSet", -1), 1);
  maps->map2DBoundaries->setChecked(!maps->map2DBoundaries->isChecked());
  EXPECT_EQ(defaults->boolForKey("map_2D_boundaries"), maps->map2DBoundaries->isChecked());
  maps->sun_3D_enabled->setChecked(false);
  EXPECT_FALSE(defaults->boolForKey("want_3D_sun", true));
  emit maps->numOrbitsPopUp3D->activated(4);
  EXPECT_EQ(maps->numOrbitsPopUp->currentIndex(), 4);
  EXPECT_DOUBLE_EQ(shell->app.getSiteRec().numOrbitsToTrack, 5.0);
  auto* cities = window->findChild<QCheckBox*>("cityLights_enabled");
  ASSERT_NE(cities, nullptr);
  cities->setChecked(!cities->isChecked());
  EXPECT_EQ(maps->controller->globeControls().cityLights, cities->isChecked());

  // The follow interval typed as 0.5 becomes 2 in the field and the settings.
  maps->ge_update_secondsTF->setText("0.5");
  emit maps->ge_update_secondsTF->editingFinished();
  EXPECT_EQ(maps->ge_update_secondsTF->text(), "2");
  EXPECT_DOUBLE_EQ(defaults->doubleForKey("ge_update_seconds"), 2.0);
}

TEST_F(MapsAttachTest, FullScreenTakesTheShownMapAndEscapeBringsItBack) {
  attach();
  EXPECT_FALSE(maps->fullScreenWindowVisible());
  maps->wantsNormalScreen();  // not visible: nothing happens
  EXPECT_EQ(maps->mapScrollView->parentWidget(), maps->page2D.data());
  EXPECT_TRUE(maps->fullScreenAction->isEnabled());
  EXPECT_FALSE(maps->normalScreenAction->isEnabled());

  maps->fullScreenAction->trigger();
  ASSERT_TRUE(maps->fullScreenWindowVisible());
  QWidget* full = maps->fullScreen->fullScreenWindow();
  EXPECT_TRUE(full->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(maps->mapScrollView->parentWidget(), full);
  EXPECT_TRUE(maps->controller->fullScreenWindowVisible());
  EXPECT_FALSE(maps->fullScreenAction->isEnabled());
  EXPECT_TRUE(maps->normalScreenAction->isEnabled());

  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(full, &escape);
  mainQueue().pump();
  EXPECT_FALSE(maps->fullScreenWindowVisible());
  EXPECT_EQ(maps->mapScrollView->parentWidget(), maps->page2D.data());
  EXPECT_EQ(window->mapTabs()->currentIndex(), 0);
  EXPECT_EQ(window->mapTabs()->count(), 2);
  EXPECT_TRUE(maps->fullScreenAction->isEnabled());

  // The globe from its tab, back by the menu item. Its view, made once the tab shows, takes a new
  // surface in the full-screen window (a native surface does not follow its holder there).
  window->mapTabs()->setCurrentIndex(1);
  maps->controller->assureQuesaView();
  ASSERT_NE(maps->globe, nullptr);
  maps->globe->start3DMapController();
  const QPointer<QWidget> surfaceBefore = maps->globe->findChild<QWidget*>();
  maps->wantsFullScreen();
  EXPECT_EQ(maps->globeHolder->window(), maps->fullScreen->fullScreenWindow());
  if (surfaceBefore) {
    EXPECT_TRUE(surfaceBefore.isNull()) << "the old surface went";
    EXPECT_NE(maps->globe->findChild<QWidget*>(), nullptr) << "and a new one came";
  }
  EXPECT_EQ(maps->mapScrollView->parentWidget(), maps->page2D.data());
  // A quit request sees it through the shell and only brings it back.
  EXPECT_TRUE(shell->ports.maps.fullScreenGlobeVisible());
  EXPECT_FALSE(shell->quit());
  EXPECT_FALSE(maps->fullScreenWindowVisible());
  EXPECT_FALSE(shell->state.programQuitting());
  maps->wantsFullScreen();
  ASSERT_TRUE(maps->fullScreenWindowVisible());
  maps->normalScreenAction->trigger();
  EXPECT_TRUE(maps->page3D->isAncestorOf(maps->globeHolder));
  EXPECT_EQ(window->mapTabs()->currentIndex(), 1);
  EXPECT_EQ(shell->app._mapTab, 1);

  // A refused capture leaves everything as it was.
  maps->fullScreen->captureDisplay = [](QScreen*) { return false; };
  maps->wantsFullScreen();
  EXPECT_FALSE(maps->fullScreenWindowVisible());
  EXPECT_TRUE(maps->page3D->isAncestorOf(maps->globeHolder));
}

TEST_F(MapsAttachTest, ResolutionPopUpOffersOnlyShippedDistinctImagesByTheirTableIndex) {
  attach();
  QComboBox* box = maps->resolutionPopUp;
  QStringList titles;
  for (int i = 0; i < box->count(); ++i) titles << box->itemText(i);
  // The shipped sets: the drawn map and the satellite picture at two widths; the second satellite set
  // holds the same picture and is not offered twice.
  EXPECT_EQ(titles, QStringList({"Map 1024", "Map 2048", "Blue Marble 1024", "Blue Marble 2048"}));
  for (int i = 0; i < box->count(); ++i) {
    const EarthImage image = earthImageForIndex(box->itemData(i).toInt());
    EXPECT_TRUE(QFile::exists(maps->controller->globeImagesFolder() + "/" + image.name + ".jpg")) << image.name.toStdString();
    EXPECT_TRUE(box->itemText(i).endsWith(QString::number(image.width)));
  }
  const int blue2048 = box->findText("Blue Marble 2048");
  box->setCurrentIndex(blue2048);
  emit box->activated(blue2048);
  EXPECT_EQ(maps->controller->resolutionIndex(), 4);
}

TEST_F(MapsAttachTest, MapSetPopUpOffersOnlySetsThatDifferAndAStoredCopyShowsAsItsEqual) {
  defaults->setValue("mapSet", 2);  // "No Clouds", whose pictures are those of "Blue Marble"
  attach();
  QComboBox* box = maps->mapSetPopup;
  QStringList titles;
  for (int i = 0; i < box->count(); ++i) titles << box->itemText(i);
  EXPECT_EQ(titles, QStringList({"Map", "Blue Marble"}));
  EXPECT_EQ(box->currentText(), "Blue Marble");
  EXPECT_EQ(maps->controller->mapSetIndex(), 1);
  startMaps();
  EXPECT_FALSE(maps->map2D->mapImageComposite().isNull()) << "the stored choice still draws its pictures";
  box->setCurrentIndex(0);
  emit box->activated(0);
  EXPECT_EQ(defaults->integerForKey("mapSet", -1), 0);
  EXPECT_EQ(maps->controller->mapSetIndex(), 0);
}

TEST_F(MapsAttachTest, FirstGlobeStepSetsUpTheSceneAndLaterStepsDrawIt) {
  if (!Quesa3DView::assureQD3DInit()) GTEST_SKIP() << "no OpenGL 3.3 context";
  test::LogCapture log;
  attach();
  startMaps();
  window->mapTabs()->setCurrentIndex(1);
  shell->app._startUpComplete = true;
  shell->app.setMainSatObj(test::satWithChannel("AO-91"));
  shell->ports.maps.mapTask();
  mainQueue().pump();
  ASSERT_NE(maps->globe, nullptr);
  maps->globe->resize(300, 300);
  ASSERT_TRUE(maps->controller->globeScene().record().inited);
  EXPECT_EQ(maps->controller->preCalcText(), "");
  EXPECT_NE(maps->controller->globeScene().record().fEarthModel, nullptr);
  // The images are read on the loader's thread; the textured Earth and moon follow.
  ASSERT_TRUE(mainQueue().pumpUntil([&] { return maps->controller->globeScene().textures().pending() == 0; }, 20.0));
  EXPECT_TRUE(log.contains("Created for fileName:[/moon.jpg]"));
  EXPECT_FALSE(log.contains("No NSBitmapImageRep"));
  shell->ports.maps.mapTask();
  mainQueue().pump();
  maps->globe->drawQD3D();
  EXPECT_GT(maps->globe->lastUpdate().toMSecsSinceEpoch(), 0);
  EXPECT_TRUE(gatewayPng(0.5).startsWith("\x89PNG"));
}

TEST_F(MapsAttachTest, GatewayTakesThePngOfTheShownMapFromAnyThread) {
  attach();
  startMaps();
  QByteArray png;
  maps->gatewayPngData(0.5, [&png](const QByteArray& data) { png = data; });
  ASSERT_FALSE(png.isEmpty()) << "the 2D map's picture comes at once";
  EXPECT_TRUE(png.startsWith("\x89PNG"));
  EXPECT_FALSE(maps->map2D->snapping());

  // Asked off the main thread, it comes on the main queue.
  QByteArray fromQueue;
  std::atomic<bool> onMain{false};
  std::thread gateway([&] {
    maps->gatewayPngData(0.5, [&](const QByteArray& data) {
      onMain = mainQueue().isMainThread();
      fromQueue = data;
    });
  });
  gateway.join();
  mainQueue().pumpUntil([&] { return !fromQueue.isEmpty(); }, 10.0);
  EXPECT_TRUE(onMain);
  EXPECT_TRUE(fromQueue.startsWith("\x89PNG"));
}

}  // namespace

namespace {

// The globe's view, and with it the scene library's OpenGL context, comes only once the globe is
// wanted: not for the 2D map's tasks and pictures, then on the globe's first step, set up in order
// from the library's set-up to the delegate's wake-up.
TEST_F(MapsAttachTest, TheGlobeIsMadeOnlyOnceItIsWantedAndStartsInOrder) {
  test::LogCapture log;
  attach();
  startMaps();
  shell->app._startUpComplete = true;
  shell->app.setMainSatObj(test::satWithChannel("AO-91"));
  ASSERT_EQ(shell->app._mapTab, 0);
  for (int i = 0; i < 3; ++i) {
    shell->ports.maps.mapTask();
    clock.advance(0.5);
    mainQueue().pump();
  }
  EXPECT_TRUE(gatewayPng(0.5).startsWith("\x89PNG"));
  EXPECT_EQ(maps->globe, nullptr);
  EXPECT_EQ(maps->controller->quesaView(), nullptr);
  EXPECT_FALSE(log.contains("Quesa3DViewDelegate:assureQD3DInit"));
  EXPECT_FALSE(maps->controller->globeScene().record().inited);

  window->mapTabs()->setCurrentIndex(1);
  shell->ports.maps.mapTask();
  mainQueue().pump();
  ASSERT_NE(maps->globe, nullptr);
  EXPECT_EQ(maps->controller->quesaView(), maps->globe.data());
  EXPECT_TRUE(maps->globeHolder->isAncestorOf(maps->globe));
  if (!maps->globe->quesaAvailable()) GTEST_SKIP() << "no OpenGL 3.3 context";
  const std::vector<std::string> lines = log.lines();
  const auto at = [&lines](const std::string& text) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(text) != std::string::npos) return static_cast<long>(i);
    return -1L;
  };
  const char* order[] = {"Quesa3DViewDelegate:assureQD3DInit", "Quesa3DView:start3DMapController:quesaAvailable:YES",
                         "setupQD3D", "initQ3DrawContext:draw context created", "initQ3View:done", "qd3dViewDidInit"};
  long previous = -1;
  for (const char* text : order) {
    const long line = at(text);
    EXPECT_GT(line, previous) << text;
    previous = line;
  }
  EXPECT_TRUE(maps->globe->viewReady());
  EXPECT_TRUE(maps->controller->globeScene().record().inited);
  // Made once: later steps and pictures use the same view.
  Quesa3DView* made = maps->globe;
  shell->ports.maps.mapTask();
  mainQueue().pump();
  EXPECT_EQ(maps->controller->assureQuesaView(), made);
  EXPECT_EQ(log.count("Quesa3DViewDelegate:assureQD3DInit"), 1);
}

}  // namespace

