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
#include "tests/support/FixtureFiles.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

#include <QAction>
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
    ui::setAlertResponder([this](const QString& message, const QString&) {
      alerts << message;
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
  OrbitController& orbit = shell().app.orbit();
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
