// The element and modes commands of the "Satellite" menu in the program as main builds it: export
// and import of elements and modes through the scripted panels, the restore of the shipped files, the
// element-date field, and the settings save that rewrites the user's modes file.

#include "app/Composition.h"
#include "app/ui/MainWindow.h"
#include "foundation/ui/Alerts.h"
#include "orbit/control/OrbitController.h"
#include "orbit/ui/ElementCommands.h"
#include "orbit/ui/FilePanels.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/paths.h"
#include "tests/support/FixtureFiles.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace zm {
namespace {

using test::catalogueSets;
using test::readFile;
using test::writeFile;

// The blocks of a modes file, in name order (the user's file is written before the start-up's sort).
QStringList modeBlocks(const QByteArray& text) {
  QStringList blocks = QString::fromUtf8(text).split("Satellite:", Qt::SkipEmptyParts);
  blocks.sort();
  return blocks;
}

class ElementCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program = std::make_unique<Composition>();
    program->shell().defaults.setValue("check_for_updates", false);
    ui::setAlertResponder([this](const QString& message, const QString& text) {
      alerts << message;
      alertTexts << text;
      return alertAnswer;
    });
    ui::setFilePanelResponder([this](const ui::FilePanelRequest& r) {
      requests.push_back(r);
      return panelAnswer;
    });
    ASSERT_TRUE(program->launch({}));
    program->openWindows();
    mainQueue().pump();
    commands = program->elementCommands();
    ASSERT_TRUE(commands);
  }
  void TearDown() override {
    program->shutDown();
    program.reset();
    mainQueue().pump();
    ui::setAlertResponder(nullptr);
    ui::setFilePanelResponder(nullptr);
  }
  AppShell& shell() { return program->shell(); }
  int catalogueSize() { return static_cast<int>(shell().state.allSatellitesArray("test").value_or(std::vector<SatellitePtr>{}).size()); }
  QAction* satelliteMenuAction(const QString& objectName) {
    for (QAction* top : program->window()->menuBar()->actions()) {
      if (!top->menu() || top->menu()->title().remove('&') != "Satellite") continue;
      for (QAction* a : top->menu()->actions())
        if (a->objectName() == objectName) return a;
    }
    return nullptr;
  }

  test::TempHome home;
  std::unique_ptr<Composition> program;
  ElementCommands* commands = nullptr;
  QStringList alerts;
  QStringList alertTexts;
  int alertAnswer = 0;
  std::vector<ui::FilePanelRequest> requests;
  QString panelAnswer;
};

TEST_F(ElementCommandsTest, KepsExportAndImportRoundTripThroughTheMenu) {
  for (const char* name : {"importKepsMergeAction", "importKepsOverwriteAction", "exportKepsAction", "downloadAmsatAction",
                           "downloadCelestrakAction", "autoUpdateKepsCheckBox", "chooseAutoUpdateKepsSourceAction",
                           "importModesAction", "exportModesAction", "defaultModesAction", "predictionsAction"})
    EXPECT_TRUE(satelliteMenuAction(name)) << name;
  const int shipped = catalogueSize();
  ASSERT_GT(shipped, 10);

  panelAnswer = home.file("exported.dat");
  satelliteMenuAction("exportKepsAction")->trigger();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].save);
  EXPECT_EQ(requests[0].title, "Zelmora TLE Export");
  EXPECT_EQ(requests[0].message, "Export Satellite Keplerian Elements to");
  EXPECT_EQ(requests[0].nameLabel, "Create Keps File:");
  EXPECT_EQ(requests[0].button, "Export");
  EXPECT_EQ(requests[0].proposedName, "Zelmora Kepler.dat");
  const QByteArray exported = readFile(panelAnswer);
  EXPECT_EQ(exported.count('\n'), (shipped - 2) * 3) << "every set but Sun and Moon";

  // A file of three sets in place of the catalogue.
  panelAnswer = home.file("three.txt");
  writeFile(panelAnswer, catalogueSets(3, 200));
  satelliteMenuAction("importKepsOverwriteAction")->trigger();
  EXPECT_EQ(requests.back().title, "Zelmora Keps Import (Overwrite)");
  EXPECT_EQ(requests.back().button, "Overwrite existing Keps");
  EXPECT_FALSE(requests.back().save);
  EXPECT_EQ(catalogueSize(), 5);
  mainQueue().pump();
  EXPECT_TRUE(commands->keps_date()->text().startsWith("Import ")) << commands->keps_date()->text().toStdString();
  EXPECT_EQ(shell().defaults.stringForKey("site_keps_date"), commands->keps_date()->text());

  // The export merged back: the catalogue as shipped plus the three, and the user's file follows.
  panelAnswer = home.file("exported.dat");
  satelliteMenuAction("importKepsMergeAction")->trigger();
  EXPECT_EQ(requests.back().title, "Zelmora Keps Import (Merge)");
  EXPECT_EQ(requests.back().button, "Merge with existing Keps");
  EXPECT_EQ(catalogueSize(), shipped + 3);
  EXPECT_EQ(readFile(shell().app.paths().userKepsPath).count('\n'), (shipped + 1) * 3);

  // Overwritten by the export, the catalogue exports the same bytes again.
  satelliteMenuAction("importKepsOverwriteAction")->trigger();
  panelAnswer = home.file("again.dat");
  satelliteMenuAction("exportKepsAction")->trigger();
  EXPECT_EQ(readFile(panelAnswer), exported);

  // A cancelled panel does nothing.
  panelAnswer.clear();
  satelliteMenuAction("importKepsOverwriteAction")->trigger();
  EXPECT_EQ(catalogueSize(), shipped);
}

TEST_F(ElementCommandsTest, ModesExportImportAndRestore) {
  OrbitController& orbit = program->orbit();
  const auto all = shell().state.allSatellitesArray("test");
  ASSERT_TRUE(all && all->size() > 3);
  const SatellitePtr main = (*all)[1];
  shell().state.setMainSatObj(main);

  panelAnswer = home.file("modes.txt");
  satelliteMenuAction("exportModesAction")->trigger();
  EXPECT_EQ(requests.back().title, "Zelmora Mode Export");
  EXPECT_EQ(requests.back().message, "Export Satellite Modes to");
  EXPECT_EQ(requests.back().nameLabel, "Create Mode File:");
  EXPECT_EQ(requests.back().proposedName, "Zelmora Modes.txt");
  const QByteArray modes = readFile(panelAnswer);
  EXPECT_GT(modes.count("Satellite:"), 10);
  EXPECT_EQ(modeBlocks(modes), modeBlocks(readFile(shell().app.paths().userModesPath)));

  // A file with a changed priority for the main satellite: merged, bound again, the main kept by name.
  const QString edited = home.file("edited.txt");
  writeFile(edited, "Satellite:\t" + main->name().toUtf8() + "\nChannel: \tVoice\nUplink:  \t145.2\nPriority:\t9\n");
  panelAnswer = edited;
  satelliteMenuAction("importModesAction")->trigger();
  EXPECT_FALSE(requests.back().save);
  const SatellitePtr fresh = shell().state.mainSatObj();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->name(), main->name());
  EXPECT_EQ(int(fresh->priority), 9);
  ASSERT_TRUE(fresh->selectedChannel());
  EXPECT_DOUBLE_EQ(fresh->selectedChannel()->uplink, 145.2);
  EXPECT_TRUE(readFile(shell().app.paths().userModesPath).contains("Priority:\t9"));

  // Restore: "Cancel" keeps the edit, "Defaults" brings the shipped modes back.
  alertAnswer = 1;
  satelliteMenuAction("defaultModesAction")->trigger();
  EXPECT_TRUE(alerts.contains("Are you sure you want to restore the default modes and keps ?"));
  EXPECT_EQ(int(orbit.findSatMode(main->name())->priority), 9);
  alertAnswer = 0;
  test::LogCapture log;
  satelliteMenuAction("defaultModesAction")->trigger();
  EXPECT_TRUE(log.contains("defaultModes: done"));
  EXPECT_NE(int(orbit.findSatMode(main->name())->priority), 9);
  EXPECT_EQ(shell().state.mainSatObj()->name(), main->name());
}

// Sets that do not decode, imported with a merge: the operator is told in one alert which sets were
// refused and why, every line of the file survives in the user's element file, and the sets after a
// bad one are loaded.
TEST_F(ElementCommandsTest, MalformedImportIsToldAndKeepsEveryLine) {
  const QByteArray l1 = "1 25544U 98067A   22053.88147859  .00006978  00000-0  13056-3 0  9990\n";
  const QByteArray l2 = "2 25544  51.6413 182.6542 0005405 155.4563 353.8725 15.49902234327456\n";
  const QByteArray first = catalogueSets(1, 300);  // lines 1-3
  const QByteArray after = catalogueSets(2, 301);  // the good sets that follow the bad entry
  struct Case {
    const char* what;
    QByteArray bad;        // from line 4
    const char* told;      // what the alert says of it
    QStringList loaded;    // sets of the bad part that do load
  };
  const Case cases[] = {
      {"missing line 2", "MY SAT\n" + l1, "MY SAT (line 4): line 2 is missing", {}},
      {"missing line 1", "MY SAT\n" + l2, "MY SAT (line 4): line 1 is missing", {}},
      {"name lines only", "MY SAT\nMY OTHER SAT\n", "MY OTHER SAT (line 5): the element lines are missing", {}},
      {"short line 1", "MY SAT\n" + l1.left(60) + "\n" + l2, "MY SAT (line 4): line 1 is 60 characters long, not 69", {}},
      {"short line 2", "MY SAT\n" + l1 + l2.left(68) + "\n", "MY SAT (line 4): line 2 is 68 characters long, not 69", {}},
      {"extra lines", "MY SAT\n" + l1 + l2 + l2 + "A note on the pass.\n\n" + l1,
       "line 7: no name line precedes these lines", {"MY SAT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    alerts.clear();
    alertTexts.clear();
    const QByteArray file = first + c.bad + after;
    panelAnswer = home.file("bad.txt");
    writeFile(panelAnswer, file);
    test::LogCapture log;
    satelliteMenuAction("importKepsMergeAction")->trigger();
    mainQueue().pump();

    ASSERT_EQ(alerts.count("Element sets refused"), 1) << alerts.join(" | ").toStdString();
    const QString text = alertTexts.value(alerts.indexOf("Element sets refused"));
    EXPECT_TRUE(text.contains(c.told)) << text.toStdString();
    EXPECT_TRUE(log.contains(std::string("loadKeps:refused element set ") + c.told)) << "the log names every set";

    // Every set around the bad part is loaded; the bad part's own good sets too.
    for (const QByteArray& sets : {first, after})
      for (qsizetype i = 0; i < sets.count('\n'); i += 3) {
        const QString name = program->orbit().translateSatName(QString::fromUtf8(sets.split('\n')[i]));
        EXPECT_TRUE(shell().state.findSatellite(name)) << name.toStdString();
      }
    for (const QString& name : c.loaded) EXPECT_TRUE(shell().state.findSatellite(name)) << name.toStdString();

    // The user's element file holds every line of the bad part as written (the loaded sets around it
    // are rewritten in the writer's form).
    const QList<QByteArray> userLines = readFile(shell().app.paths().userKepsPath).split('\n');
    for (const QByteArray& line : c.bad.split('\n'))
      EXPECT_TRUE(line.isEmpty() || userLines.contains(line)) << line.toStdString();

    // The next load of the user's file refuses the same lines again and loses none of them.
    OrbitController& orbit = program->orbit();
    const QByteArray written = readFile(shell().app.paths().userKepsPath);
    orbit.loadKeps(shell().app.paths().userKepsPath, true);
    EXPECT_EQ(readFile(shell().app.paths().userKepsPath), written);
    orbit.defaultModes();  // the shipped catalogue for the next case
  }
}

TEST_F(ElementCommandsTest, StartUpLoadTellsRefusedSetsInANotification) {
  program->shutDown();
  program.reset();
  QByteArray user = catalogueSets(5);
  user += "MY SAT\n1 25544U 98067A   22053.88147859  .00006978  00000-0  13056-3 0  9990\n";
  const QString userFile = paths::userKeplerFile();
  ASSERT_TRUE(QDir().mkpath(QFileInfo(userFile).path()));
  writeFile(userFile, user);
  program = std::make_unique<Composition>();
  program->shell().defaults.setValue("check_for_updates", false);
  QStringList notices;
  program->shell().notifications.post = [&](const QString& title, const QString& text, const QString&) {
    notices << title + ": " + text;
  };
  test::LogCapture log;
  ASSERT_TRUE(program->launch({}));
  program->openWindows();
  mainQueue().pump();
  EXPECT_TRUE(log.contains("loadKeps:refused element set MY SAT (line 16): line 2 is missing"));
  ASSERT_EQ(notices.size(), 1) << notices.join(" | ").toStdString();
  EXPECT_TRUE(notices[0].startsWith("Element sets refused: 1 element set was not loaded:\nMY SAT (line 16): line 2 is missing"))
      << notices[0].toStdString();
  EXPECT_TRUE(alerts.filter("Element sets refused").isEmpty()) << "no alert at start-up";
}

// Restore Default Modes and Keps when the main satellite is not among the shipped sets: there is no
// main satellite any more, and the main window and the radio and rotor panels say so.
TEST_F(ElementCommandsTest, RestoreWithoutTheMainSatelliteClearsTheStationPanels) {
  panelAnswer = home.file("mine.txt");
  writeFile(panelAnswer, "MY SAT\n1 25544U 98067A   22053.88147859  .00006978  00000-0  13056-3 0  9990\n"
                         "2 25544  51.6413 182.6542 0005405 155.4563 353.8725 15.49902234327456\n");
  satelliteMenuAction("importKepsMergeAction")->trigger();
  shell().selection.selectSatelliteWithName("MY SAT");
  mainQueue().pump();
  ASSERT_TRUE(shell().state.mainSatObj());
  auto panelsNaming = [this](const QString& name) {
    int n = 0;
    for (QWidget* panel : {static_cast<QWidget*>(program->vfoPanel()), static_cast<QWidget*>(program->rotorPanel())})
      for (QLabel* label : panel->findChildren<QLabel*>()) n += label->text() == name;
    return n;
  };
  ASSERT_EQ(panelsNaming("MY SAT"), 2) << "the radio and the rotor panel show the main satellite";

  alertAnswer = 0;  // "Defaults"
  satelliteMenuAction("defaultModesAction")->trigger();
  mainQueue().pump();
  EXPECT_FALSE(shell().state.mainSatObj());
  EXPECT_EQ(panelsNaming("MY SAT"), 0);
  EXPECT_EQ(panelsNaming("Sat?"), 2);
  EXPECT_EQ(program->window()->windowTitle(), "Zelmora: Sat?");
}

TEST_F(ElementCommandsTest, SettingsSaveRewritesTheModesFile) {
  const QString user = shell().app.paths().userModesPath;
  const QByteArray before = readFile(user);
  ASSERT_FALSE(before.isEmpty());
  ASSERT_TRUE(QFile::remove(user));
  shell().settings.savePrefs();
  EXPECT_EQ(modeBlocks(readFile(user)), modeBlocks(before)) << "rewritten even when nothing changed";
  EXPECT_FALSE(shell().defaults.boolForKey("auto_update_keps", true));
}

}  // namespace
}  // namespace zm
