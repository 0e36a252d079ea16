// The application controller without any window: its queues, locks and site services, and the
// catalogue operations of the orbit controller on temporary files.

#include "shell/AppController.h"
#include "foundation/ui/Alerts.h"
#include "orbit/control/OrbitController.h"
#include "orbit/catalogue/ElementSets.h"
#include "orbit/model/ProgramTime.h"
#include "platform/dispatch/VirtualScheduler.h"
#include "tests/support/FakeCatalogueListener.h"
#include "tests/support/FixtureFiles.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>

namespace zm {
namespace {

using test::catalogueSets;
using test::readFile;
using test::writeFile;

class AppControllerTest : public ::testing::Test {
 protected:
  AppControllerTest() {
    QDir root(home.path());
    for (const char* d : {"data", "resources", "prefs"}) root.mkpath(d);
    paths.dataPath = home.file("data");
    paths.resourcesPath = home.file("resources");
    paths.userKepsPath = home.file("prefs/Kepler.dat");
    paths.userModesPath = home.file("prefs/Modes.dat");
    // The Moon's file of the clock's year comes from the shipped resources.
    const int year = QDateTime::currentDateTimeUtc().date().year();
    QFile::copy(QStringLiteral(ZM_SOURCE_DIR "/resources/%1.txt").arg(year), home.file(QStringLiteral("resources/%1.txt").arg(year)));
    ui::setAlertResponder([this](const QString& message, const QString&) {
      alerts << message;
      return alertAnswer;
    });
    build();
  }
  // The controller and the catalogue on it, as the composition builds them.
  void build() {
    orbitOwner.reset();
    app = std::make_unique<AppController>(paths);
    orbitOwner = std::make_unique<OrbitController>(*app, listener, views);
    orbit = orbitOwner.get();
  }
  ~AppControllerTest() override { ui::setAlertResponder(nullptr); }

  test::TempHome home;
  AppPaths paths;
  QStringList alerts;
  int alertAnswer = 0;
  test::CallLog calls;  // what the catalogue asked of the station and its views
  test::FakeCatalogueListener listener{&calls};
  test::FakeCatalogueViews views{&calls};
  std::unique_ptr<AppController> app;
  std::unique_ptr<OrbitController> orbitOwner;
  OrbitController* orbit = nullptr;
};

TEST_F(AppControllerTest, BuiltWithoutWindowsWithItsQueuesAndLocks) {
  EXPECT_FALSE(app->startUpComplete());
  EXPECT_FALSE(app->program_quitting);
  EXPECT_EQ(app->mainSatObj(), nullptr);
  EXPECT_DOUBLE_EQ(app->radio_updates_per_second, 1.0);
  EXPECT_EQ(&app->getSiteRec(), &app->getSiteRec());
  EXPECT_EQ(app->queue(AppController::Queue::gateway).label(), "com.brambleworks.zm_gatedway_queue");
  EXPECT_EQ(app->zmfc_sat_calculations_queue().label(), "com.brambleworks.zmfc_sat_calculations_queue");
  // Each queue runs its work in order on its own thread.
  std::vector<int> order;
  std::thread::id worker;
  SerialQueue& q = app->zmfc_sun_calculations_queue();
  for (int i = 0; i < 5; ++i) q.post([&, i] { order.push_back(i); worker = std::this_thread::get_id(); });
  q.drain();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_NE(worker, std::this_thread::get_id());
  // Program time follows the installed clock plus the slider's offset.
  VirtualScheduler clock(1798761600.0);  // 2027-01-01 00:00 UTC
  setScheduler(&clock);
  app->_virtualTimeOffsetSeconds = 3600;
  app->setProgramTimeFromClock();
  setScheduler(nullptr);
  EXPECT_NEAR(app->getCurrentTime(), getEpochDay(127, 1, 1.0) + 1.0 / 24, 1e-9);
}

TEST_F(AppControllerTest, SiteOnTheGlobe) {
  SiteRec& site = app->getSiteRec();
  site.setPosition(0, 0, 0);
  app->siteCalculations();
  EXPECT_NEAR(site.geometry()->sitePosition[2], -1, 1e-6);
  site.setPosition(90, 0, 0);
  app->siteCalculations();
  EXPECT_NEAR(site.geometry()->sitePosition[1], 1, 1e-6);
}

TEST_F(AppControllerTest, LoadingThirtySets) {
  writeFile(home.file("data/thirty.dat"), catalogueSets(30));
  test::LogCapture log;
  EXPECT_EQ(orbit->loadKeps(home.file("data/thirty.dat"), true), 30);
  EXPECT_TRUE(log.contains("loadKeps:overwrite:[YES] existing satelltes:[0]"));
  EXPECT_TRUE(log.contains("loadKeps:overwrite:[YES] newTLES:[30] replacedTLEs:[0] LoTW sats:[0] satelliteArray.count:[30]"));
  EXPECT_TRUE(log.contains("loadSunAndMoon loading:Moon"));
  EXPECT_TRUE(log.contains("loadSunAndMoon loading: Sun"));
  EXPECT_TRUE(log.contains("writeKepsFile: 30 TLEs written to " + paths.userKepsPath.toStdString()));
  EXPECT_EQ(orbit->satellitePopUpTitle(), "Add Satellite - 032");
  EXPECT_EQ(orbit->satellitePopUpItems().first(), "Add Satellite");
  EXPECT_EQ(orbit->satellitePopUpItems().size(), 33);
  const auto all = app->allSatellitesArray("test");
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 32u);
  EXPECT_EQ((*all)[30]->name(), "Moon");
  EXPECT_EQ((*all)[31]->name(), "Sun");
  // Every satellite has a mode list now, the new ones with the default channel.
  const SatellitePtr sat = orbit->findSatellite("tiros 1");
  ASSERT_TRUE(sat);
  EXPECT_EQ(sat->modes()->size(), 1u);
  EXPECT_EQ(sat->selectedChannel()->channelName.get(), "New");
  EXPECT_NE(orbit->findSatMode("TIROS 1"), nullptr);
  // Name lines are translated ("0 SOLRAD 1 (GREB)" is GREB); the written file keeps the catalogue names.
  EXPECT_TRUE(orbit->findSatellite("GREB"));
  EXPECT_TRUE(readFile(paths.userKepsPath).contains("\nGREB\n1 "));
  EXPECT_FALSE(readFile(paths.userKepsPath).contains("Sun\n"));
  // Lines carry real checksums.
  const QList<QByteArray> written = readFile(paths.userKepsPath).split('\n');
  EXPECT_EQ(written[1].at(68) - '0', tleChecksum(written[1].toStdString()));
}

TEST_F(AppControllerTest, MergeCountsReplacedAndKeepsTheMainSatelliteCurrent) {
  writeFile(home.file("data/ten.dat"), catalogueSets(10));
  ASSERT_EQ(orbit->loadKeps(home.file("data/ten.dat"), true), 10);
  const SatellitePtr oldMain = orbit->findSatellite("TIROS 1");
  ASSERT_TRUE(oldMain);
  app->setMainSatObj(oldMain);
  // Five known sets (one in other letter case) and three new ones.
  QByteArray merge = catalogueSets(5, 5) + catalogueSets(3, 20);
  merge.replace("0 COURIER 1B", "0 courier 1b");
  writeFile(home.file("data/merge.dat"), merge);
  test::LogCapture log;
  EXPECT_EQ(orbit->loadKeps(home.file("data/merge.dat"), false), 8);
  EXPECT_TRUE(log.contains("newTLES:[3] replacedTLEs:[5]"));
  const auto all = app->allSatellitesArray("test");
  EXPECT_EQ(all->size(), 15u);
  // The index and the list hold the same objects.
  for (const SatellitePtr& s : *all) EXPECT_EQ(orbit->findSatellite(s->name()), s) << s->name().toStdString();

  // After a reload the main satellite is the new object of the same name.
  writeFile(home.file("data/again.dat"), catalogueSets(10));
  ASSERT_EQ(orbit->loadKeps(home.file("data/again.dat"), true), 10);
  const SatellitePtr main = app->mainSatObj();
  ASSERT_TRUE(main);
  EXPECT_NE(main, oldMain);
  EXPECT_EQ(main, orbit->findSatellite("TIROS 1"));
  EXPECT_TRUE(main->mainSatellite);
}

TEST_F(AppControllerTest, ReservedNamesAndDuplicates) {
  QByteArray text = catalogueSets(3);
  QByteArray sun = catalogueSets(1, 4);
  sun.replace(sun.left(sun.indexOf('\n')), "sun");
  QByteArray dup = catalogueSets(1, 1);
  writeFile(home.file("data/odd.dat"), text + sun + dup);
  test::LogCapture log;
  orbit->loadKeps(home.file("data/odd.dat"), true);
  const SatellitePtr theSun = orbit->findSatellite("Sun");
  ASSERT_TRUE(theSun);
  EXPECT_EQ(theSun->satKep.catalogNumber, 0);  // the pseudo-satellite, not the element set
  EXPECT_TRUE(log.contains("loadKeps:refused element set sun (line 10): the name sun is reserved"));
  EXPECT_EQ(app->allSatellitesArray("t")->size(), 6u);  // the duplicate stays until the clean-up
  orbit->removeDuplicateSatellites();
  EXPECT_TRUE(log.contains("removeDuplicateSatellites:skipping:"));
  const auto all = app->allSatellitesArray("t");
  EXPECT_EQ(all->size(), 5u);
  for (const SatellitePtr& s : *all) EXPECT_EQ(orbit->findSatellite(s->name()), s);
}

TEST_F(AppControllerTest, InvalidImportKeepsTheUserFile) {
  writeFile(home.file("data/ten.dat"), catalogueSets(10));
  ASSERT_EQ(orbit->loadKeps(home.file("data/ten.dat"), true), 10);
  const QByteArray before = readFile(paths.userKepsPath);
  ASSERT_FALSE(before.isEmpty());
  writeFile(home.file("data/junk.txt"), "This is a note.\nNothing here decodes.\n1 2 3\n");
  calls.clear();
  EXPECT_EQ(orbit->importKeps(home.file("data/junk.txt"), true), 0);
  const auto all = app->allSatellitesArray("t");
  ASSERT_EQ(all->size(), 2u);
  EXPECT_TRUE(orbit->findSatellite("Sun"));
  EXPECT_TRUE(orbit->findSatellite("Moon"));
  EXPECT_TRUE(alerts.contains("There are no keplerian elements loaded"));
  EXPECT_EQ(readFile(paths.userKepsPath), before);
  // The views are reloaded and the legend says the import, with the copy's time.
  std::vector<std::string> legends;
  for (const std::string& c : calls.calls())
    if (c.rfind("setKepsLegend:", 0) == 0) legends.push_back(c);
  ASSERT_EQ(legends.size(), 1u);
  EXPECT_EQ(legends[0].rfind("setKepsLegend:Import:", 0), 0u) << legends[0];
  EXPECT_TRUE(QString::fromStdString(legends[0]).endsWith(" UTC")) << legends[0];
  for (const char* view : {"updateModeList", "loadTableTracklist", "updateTrackedArray"}) EXPECT_TRUE(calls.has(view)) << view;
  // An unreadable file: nothing read, the same outcome.
  test::LogCapture log;
  EXPECT_EQ(orbit->loadKeps(home.file("data/missing.dat"), true), 0);
  EXPECT_TRUE(log.contains("cannot open"));
  EXPECT_EQ(readFile(paths.userKepsPath), before);
}

TEST_F(AppControllerTest, BusyLocksLoadNothing) {
  app->allSatsArrayLock()->lock();
  test::LogCapture log;
  EXPECT_EQ(orbit->loadKeps(QStringLiteral(ZM_SOURCE_DIR "/resources/kepler.dat"), true), 0);
  app->allSatsArrayLock()->unlock();
  EXPECT_TRUE(log.contains("timedLock:loadKeps"));
  // Both locks are free again.
  EXPECT_TRUE(app->allSatsArrayLock()->try_lock());
  app->allSatsArrayLock()->unlock();
  EXPECT_TRUE(app->allSatsDictionaryLock()->try_lock());
  app->allSatsDictionaryLock()->unlock();
}

TEST_F(AppControllerTest, ShippedResourcesLoadWithTheirModes) {
  paths.resourcesPath = QStringLiteral(ZM_SOURCE_DIR "/resources");
  build();
  orbit->loadLotwSatNameTranslations();
  EXPECT_GT(orbit->readAllModes(), 30);
  EXPECT_EQ(orbit->chooseKepsFile(), paths.resourcesPath + "/kepler.dat");
  EXPECT_EQ(orbit->loadKeps(orbit->chooseKepsFile(), true), 29);
  for (const char* name : {"ARISS", "CAS-3H", "IO-86", "PO-101", "AO-7", "FO-29", "SO-50"}) {
    const SatellitePtr sat = orbit->findSatellite(name);
    ASSERT_TRUE(sat) << name;
    ASSERT_FALSE(sat->modes()->empty());
    EXPECT_NE(sat->selectedChannel()->channelName.get(), "New") << name;  // from mode.dat
  }
  EXPECT_FALSE(orbit->betweenPassesEnabled());
  ASSERT_TRUE(orbit->bp_mode_rec());
  EXPECT_DOUBLE_EQ(orbit->bp_mode_rec()->uplink, 145.5);
  EXPECT_EQ(orbit->chooseKepsFile(), paths.userKepsPath);  // the load wrote the user's copy
}

TEST_F(AppControllerTest, ModesFileThroughTheController) {
  // Round trip: what is written is read back.
  writeFile(home.file("resources/mode.dat"),
            "Satellite:\tAO-91\nChannel: \tFM\nUplink:  \t435.250000\nDownlink:\t145.960000\nTone:    \t67.0\n"
            "Enabled:\t1\nPriority:\t3\n\nSatellite:\tBetweenPasses\nChannel: \n\n");
  EXPECT_EQ(orbit->readAllModes(), 2);
  EXPECT_EQ(orbit->bp_mode_rec(), nullptr);
  orbit->modeFileChanged();
  EXPECT_EQ(orbit->bp_mode_rec(), nullptr);  // its channel line is empty
  const QByteArray written = readFile(paths.userModesPath);
  EXPECT_TRUE(written.startsWith("Satellite:\tAO-91\n"));
  EXPECT_EQ(orbit->readAllModes(), 2);  // now from the user's file
  EXPECT_DOUBLE_EQ(orbit->findSatMode("ao-91")->channels.at(0)->tone, 67.0);

  // Binding: the same channel objects, the saved channel index, the attitude.
  auto sat = std::make_shared<SatelliteObject>(QStringLiteral("AO-91"));
  app->defaults().setNamedValue("selected_channel", "AO-91", 4);
  orbit->findSatMode("AO-91")->blon = 5;
  EXPECT_EQ(orbit->setSatObjectWithModes(*sat), 1);
  EXPECT_EQ(sat->modes()->front(), orbit->findSatMode("AO-91")->channels.front());
  EXPECT_EQ(sat->selectedModeIndex, 4);
  EXPECT_TRUE(sat->hasBVals);
  EXPECT_EQ(sat->priority, 3);
  test::LogCapture log;
  SatelliteObject stray(QStringLiteral("Nobody"));
  EXPECT_EQ(orbit->setSatObjectWithModes(stray), -1);
  EXPECT_TRUE(log.contains("setSatObjectWithModes:Error:sat:Nobody no modeObject"));

  // A damaged user file is not overwritten with defaults by the next element load.
  const QByteArray damaged("\xff\xfe\x00 not a modes file", 20);
  writeFile(paths.userModesPath, damaged);
  EXPECT_EQ(orbit->readAllModes(), 0);
  writeFile(home.file("data/five.dat"), catalogueSets(5));
  orbit->loadKeps(home.file("data/five.dat"), true);
  EXPECT_EQ(readFile(paths.userModesPath), damaged);
  // Importing modes on purpose writes a new file and keeps the old one aside.
  writeFile(home.file("data/import.txt"), "Satellite:\tAO-91\nPriority:\t1\n");
  orbit->mergeModes(home.file("data/import.txt"));
  EXPECT_EQ(readFile(paths.userModesPath + ".unreadable"), damaged);
  EXPECT_TRUE(readFile(paths.userModesPath).contains("Satellite:\tAO-91"));
}

TEST_F(AppControllerTest, RestoreDefaultsLooksTheMainSatelliteUpAgain) {
  paths.resourcesPath = QStringLiteral(ZM_SOURCE_DIR "/resources");
  build();
  orbit->loadLotwSatNameTranslations();
  orbit->readAllModes();
  orbit->loadKeps(orbit->chooseKepsFile(), true);
  const SatellitePtr before = orbit->findSatellite("FO-29");
  app->setMainSatObj(before);
  alertAnswer = 1;  // Cancel
  EXPECT_FALSE(orbit->defaultModes());
  alertAnswer = 0;  // Defaults
  test::LogCapture log;
  EXPECT_TRUE(orbit->defaultModes());
  EXPECT_TRUE(log.contains("defaultModes: Deleted " + paths.userModesPath.toStdString()));
  EXPECT_TRUE(log.contains("defaultModes: done"));
  ASSERT_TRUE(app->mainSatObj());
  EXPECT_NE(app->mainSatObj(), before);
  EXPECT_EQ(app->mainSatObj(), orbit->findSatellite("FO-29"));
  EXPECT_EQ(listener.newSatCycle, app->mainSatObj());
  EXPECT_TRUE(calls.has("zeroAndSaveTweaks"));
}

TEST_F(AppControllerTest, PassSearchThroughTheController) {
  writeFile(home.file("data/iss.dat"), catalogueSets(3344).mid(0, 0) +
                                           "ISS (ZARYA)\n"
                                           "1 25544U 98067A   22053.88147859  .00006978  00000-0  13056-3 0  9990\n"
                                           "2 25544  51.6413 182.6542 0005405 155.4563 353.8725 15.49902234327456\n" +
                                           catalogueSets(3));
  orbit->loadLotwSatNameTranslations();
  orbit->loadKeps(home.file("data/iss.dat"), true);
  const SatellitePtr iss = orbit->findSatellite("ARISS");
  ASSERT_TRUE(iss);
  SiteRec& site = app->getSiteRec();
  site.setPosition(45, 75, 100);
  app->siteCalculations();
  app->mCurrentTime = iss->satKep.epochDay;
  const double utc = (iss->satKep.epochDay + 27393.0) * 86400.0;
  // The Sun first: its position serves the shadow test of the others.
  const SatellitePtr sun = orbit->findSatellite("Sun");
  orbit->satelliteCalculations(*sun, 0.25, utc, site);
  EXPECT_GT(sun->satOrbitRadius, 1e6);
  orbit->findSatMode("ARISS")->blat = 10;  // an attitude: the squint is computed
  orbit->setSatObjectWithModes(*iss);
  orbit->satelliteCalculations(*iss, 1.0, utc, site);
  EXPECT_LT(iss->secondsToAOS, 86400);
  EXPECT_GT(iss->maxElevation, 0);
  EXPECT_GT(iss->satRange, 0);
  EXPECT_GT(iss->squintAngleRads, 0);
  EXPECT_GT(iss->pathLoss, 100);  // the channel's downlink at the present range, once a pass lies ahead
  // The Sun's position serves the shadow test: a low orbit changes between light and shadow within
  // an orbit; the Sun itself never does.
  EXPECT_GT(iss->secondsToECL, 0);
  EXPECT_LT(iss->secondsToECL, 93 * 60);
  EXPECT_EQ(sun->secondsToECL, 0);
}

}  // namespace
}  // namespace zm
