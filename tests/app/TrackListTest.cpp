// The Track List in the main window: the rows from the saved names, the once-a-second refresh and
// its order, adding and deleting satellites, clicks with the Track List on and off, the enable box
// and priority edits that go to the modes file, the detached window, the table font, and the
// controller's operations on a satellite's modes.

#include "app/StartUpHosts.h"
#include "app/ui/MainWindow.h"
#include "app/ui/PreferencesWindow.h"
#include "foundation/ui/Alerts.h"
#include "orbit/control/OrbitController.h"
#include "orbit/ui/ModesEditorView.h"
#include "orbit/ui/OrbitToolWindows.h"
#include "orbit/ui/TrackListAttach.h"
#include "tests/app/ShellFixture.h"
#include "tests/support/FakeSecondObserver.h"
#include "tests/support/LogCapture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QThread>

using namespace zm;

namespace {

class TrackListTest : public test::ShellTest {
 protected:
  void SetUp() override {
    window = std::make_unique<MainWindow>(shell.get());
    sub = attachTrackList(*shell, orbitController(), *window);
    // The shell's status display reaches the window and the Track List as the composition's host does.
    statusHost.window = window.get();
    statusHost.trackList = sub.get();
    // The start-up steps and the catalogue reach the Track List as the composition's hosts forward them.
    start.trackList = sub.get();
    fakeWindowsStart.real = &start;
    catalogueHost.trackList = sub.get();
    sub->beep = [this] { ++beeps; };
    table = &sub->table();
    QDir().mkpath(QFileInfo(shell->app.paths().userModesPath).absolutePath());
  }
  void TearDown() override {
    ui::setAlertResponder(nullptr);
    mainQueue().pump();
    fakeWindowsStart.real = nullptr;
    catalogueHost.trackList = nullptr;
    statusHost.trackList = nullptr;
    sub.reset();
    window.reset();
  }

  // A satellite with one channel, a catalogue number and its next rise.
  SatellitePtr sat(const QString& name, int number, double secondsToAOS = kNoPassSeconds) {
    auto s = test::satWithChannel(name);
    s->satKep.catalogNumber = number;
    s->secondsToAOS = secondsToAOS;
    s->enabled = 1;
    s->satActivePass = secondsToAOS < kNoPassSeconds;
    return s;
  }
  void catalogue(const std::vector<SatellitePtr>& sats) { ASSERT_TRUE(shell->state.setCatalogue(sats)); }
  // Start-up's share: load the saved list, rebuild the tracked list, start the table.
  void startTable() {
    sub->loadTrackList();
    shell->selection.updateTrackedArray();
    sub->startUp();
  }
  QStringList shown() const {
    QStringList names;
    for (int r = 0; r < table->numberOfRows(); ++r) names << table->model()->objectValue(r, "satelliteName").toString();
    return names;
  }
  QStringList trackedNames() {
    QStringList names;
    for (const SatellitePtr& s : shell->state.trackedSatsArray()) names << s->name();
    return names;
  }
  QString mainName() const {
    const SatellitePtr m = shell->state.mainSatObj();
    return m ? m->name() : QString();
  }
  ModePtr addMode(const QString& name, int priority = 5, bool enabled = true) {
    auto mode = std::make_shared<ModeObject>(name);
    mode->priority = priority;
    mode->enabled = enabled;
    mode->channels.push_back(std::make_shared<ChannelObject>("FM"));
    shell->app.satelliteModes().add(mode);
    return mode;
  }
  QString modesFile() const {
    QFile f(shell->app.paths().userModesPath);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

  std::unique_ptr<MainWindow> window;
  std::unique_ptr<TrackListSubsystem> sub;
  WindowsStartHost start;
  SatelliteTableController* table = nullptr;
  int beeps = 0;
};

}  // namespace

TEST_F(TrackListTest, AttachesIntoTabZeroAndTheShellSlots) {
  QTabWidget* tabs = window->trackListHorizonTabs();
  ASSERT_GE(tabs->count(), 1);
  EXPECT_EQ(tabs->tabText(0), "Track List");
  EXPECT_TRUE(tabs->widget(0)->isAncestorOf(table->satelliteTable()));
  QAction* detach = nullptr;
  for (QAction* menu : window->menuBar()->actions())
    if (menu->menu() && menu->text().remove('&') == "View")
      for (QAction* item : menu->menu()->actions())
        if (item->objectName() == "viewMenuDetachTrackListMenuItem") detach = item;
  ASSERT_NE(detach, nullptr);
  EXPECT_TRUE(detach->isEnabled());
  EXPECT_FALSE(table->deleteButton()->isEnabled());

  // Gone again with the subsystem, which the composition's hosts forget first: the tab is removed.
  catalogueHost.trackList = nullptr;
  statusHost.trackList = nullptr;
  sub.reset();
  EXPECT_EQ(tabs->count(), 0);
}

TEST_F(TrackListTest, SavedNamesGiveOneRowPerCatalogueSatelliteShownFromStartUp) {
  catalogue({sat("AO-7", 7530, 900), sat("SO-50", 27607, 300), sat("ISS", 25544)});
  defaults->setValue("trackList_array_01", QStringList{"so-50", "SO-50", "", "NOT-THERE", "AO-7"});
  test::LogCapture log;
  sub->loadTrackList();
  shell->selection.updateTrackedArray();
  // Nothing shows before start-up completes, but the list and the switch already know the rows.
  EXPECT_EQ(table->numberOfRows(), 0);
  EXPECT_EQ(table->rowNames(), (QStringList{"SO-50", "AO-7"}));
  EXPECT_EQ(window->trackListCheckBox()->text(), "Track List (2)");
  EXPECT_EQ(trackedNames(), (QStringList{"AO-7", "SO-50"}));  // catalogue order
  EXPECT_TRUE(log.contains("loadTableTracklist:[2] sats loaded from prefs"));
  EXPECT_EQ(table->model()->objectValue(1, "catalogNumber").toString(), "07530");

  sub->startUp();
  EXPECT_EQ(shown(), (QStringList{"SO-50", "AO-7"}));

  // An empty saved array wins over names still held under the text key; without the array the
  // text key is split at the bars.
  defaults->setValue("trackList_array_01", QStringList());
  defaults->setValue("trackList_string_new_03", "ISS|AO-7");
  table->loadTableTracklist();
  EXPECT_EQ(shown(), QStringList());
  EXPECT_EQ(window->trackListCheckBox()->text(), "Track List");
  defaults->remove("trackList_array_01");
  table->loadTableTracklist();
  EXPECT_EQ(table->rowNames(), (QStringList{"ISS", "AO-7"}));

  // An empty catalogue leaves the table empty.
  catalogue({});
  log.clear();
  table->loadTableTracklist();
  EXPECT_EQ(table->numberOfRows(), 0);
  EXPECT_TRUE(log.contains("loadTableTracklist:sats not loaded from keps yet"));
}

TEST_F(TrackListTest, RefreshSortsBySoonestRiseAndTheSelectionFollowsItsSatellite) {
  auto a = sat("A", 1, 900), b = sat("B", 2, 300), c = sat("C", 3), d = sat("D", 4, 300);
  a->priority = 5;
  b->priority = 3;
  d->priority = 1;
  catalogue({a, b, c, d});
  defaults->setValue("trackList_array_01", QStringList{"C", "A", "B", "D"});
  startTable();
  // Soonest rise first; equal rises by the lower priority; no pass (172800 s) last.
  EXPECT_EQ(shown(), (QStringList{"D", "B", "A", "C"}));

  table->selectRow(2);  // A
  a->secondsToAOS = 10;
  shell->ports.statusDisplay.updateTrackList();
  EXPECT_EQ(shown(), (QStringList{"A", "D", "B", "C"}));
  EXPECT_EQ(table->selectedRow(), 0);
  EXPECT_EQ(table->model()->objectValue(0, "pass").toString(), "00:00:10");

  // A satellite gone from the catalogue keeps its last texts until the list is rebuilt.
  catalogue({a, b, d});
  c->secondsToAOS = 5;
  shell->ports.statusDisplay.updateTrackList();
  EXPECT_EQ(shown().last(), "C");
  EXPECT_EQ(table->model()->objectValue(3, "pass").toString(), "48:00:00");
}

TEST_F(TrackListTest, AddingAndDeletingWithTheTrackListOff) {
  catalogue({sat("AO-7", 7530, 900), sat("SO-50", 27607, 300), sat("ISS", 25544, 600)});
  startTable();
  QComboBox* popUp = table->satellitePopUp();
  popUp->addItems({"AO-7", "SO-50", "ISS"});

  // Choosing from the pop-up adds the satellite, makes it the main one and saves the list.
  emit popUp->activated(2);
  EXPECT_EQ(popUp->currentIndex(), 0);
  emit popUp->activated(1);
  EXPECT_EQ(table->rowNames(), (QStringList{"SO-50", "AO-7"}));
  EXPECT_EQ(mainName(), "AO-7");
  EXPECT_EQ(trackedNames(), (QStringList{"AO-7", "SO-50"}));
  EXPECT_EQ(defaults->value("trackList_array_01").toStringList(), (QStringList{"SO-50", "AO-7"}));
  EXPECT_EQ(defaults->stringForKey("trackList_string_new_03"), "SO-50|AO-7");
  EXPECT_EQ(window->trackListCheckBox()->text(), "Track List (2)");
  // The pop-up shows the listed satellites in bold.
  table->updateSatellitePopupColor();
  EXPECT_TRUE(popUp->itemData(1, Qt::FontRole).value<QFont>().bold());
  EXPECT_FALSE(popUp->itemData(3, Qt::FontRole).value<QFont>().bold());

  // Already listed or not in the catalogue: a beep and no change.
  EXPECT_FALSE(table->addSatellite("ao-7"));
  EXPECT_FALSE(table->addSatellite("NOPE"));
  EXPECT_EQ(beeps, 2);
  EXPECT_EQ(table->rowNames().size(), 2);

  // Delete with nothing selected beeps; Cancel keeps the row.
  table->deselectAll();
  table->deleteRow();
  EXPECT_EQ(beeps, 3);
  shell->ports.statusDisplay.updateTrackList();  // SO-50 (300 s), AO-7 (900 s)
  table->selectRow(0);
  EXPECT_TRUE(table->deleteButton()->isEnabled());
  QString asked;
  ui::setAlertResponder([&](const QString& message, const QString&) {
    asked = message;
    return 1;
  });
  table->deleteRow();
  EXPECT_EQ(asked, "Are you sure you want to delete SO-50 from the Track List ?");
  EXPECT_EQ(table->numberOfRows(), 2);

  // The list re-sorts while the alert is up: the satellite named in the alert is the one deleted,
  // and the row now in its place is handled as a click.
  ui::setAlertResponder([&](const QString&, const QString&) {
    shell->state.findSatellite("AO-7")->secondsToAOS = 30;
    shell->ports.statusDisplay.updateTrackList();  // AO-7 moves to the top
    return 0;
  });
  table->deleteRow();
  EXPECT_EQ(table->rowNames(), QStringList{"AO-7"});
  EXPECT_FALSE(shell->state.findSatellite("SO-50")->tracked);
  EXPECT_EQ(trackedNames(), QStringList{"AO-7"});
  EXPECT_EQ(defaults->value("trackList_array_01").toStringList(), QStringList{"AO-7"});
  EXPECT_EQ(mainName(), "AO-7");
}

TEST_F(TrackListTest, ClicksChooseTheMainSatelliteOnlyWithTheTrackListOff) {
  catalogue({sat("A", 1, 100), sat("B", 2, 200)});
  defaults->setValue("trackList_array_01", QStringList{"A", "B"});
  startTable();
  QTableView* view = table->satelliteTable();
  const int nameColumn = table->model()->columnOf("satelliteName");

  table->selectRow(1);
  emit view->clicked(table->model()->index(1, nameColumn));
  EXPECT_EQ(mainName(), "B");
  // A click on the enable box is an edit, not a choice of satellite.
  table->selectRow(0);
  emit view->clicked(table->model()->index(0, table->model()->columnOf("checkbox")));
  EXPECT_EQ(mainName(), "B");

  // Switched on, the rows are let go of and a click changes nothing.
  window->trackListCheckBox()->setChecked(true);
  EXPECT_TRUE(shell->state.useTrackList());
  EXPECT_EQ(table->selectedRow(), -1);
  table->selectRow(0);
  emit view->clicked(table->model()->index(0, nameColumn));
  EXPECT_EQ(mainName(), "B");

  // A double click opens the modes editor on the satellite; with no row selected it beeps.
  QString selected;
  sub->modesEditorSelect = [&](const QString& name) { selected = name; };
  emit view->doubleClicked(table->model()->index(0, nameColumn));
  mainQueue().pump();
  EXPECT_EQ(selected, "A");
  EXPECT_TRUE(window->preferences()->isVisible());
  table->deselectAll();
  table->doubleClick();
  EXPECT_EQ(beeps, 1);
}

TEST_F(TrackListTest, EnableAndPriorityEditsGoToTheSatelliteAndTheModesFile) {
  auto a = sat("A", 1, 100), b = sat("B", 2, 200);
  catalogue({a, b});
  ModePtr modeA = addMode("A", 1);
  ASSERT_GE(orbitController().setSatObjectWithModes(*a), 0);
  defaults->setValue("trackList_array_01", QStringList{"A", "B"});
  startTable();
  calls.clear();
  SatelliteTableModel* model = table->model();
  const QModelIndex priA = model->index(0, model->columnOf("pri"));
  const QModelIndex boxA = model->index(0, model->columnOf("checkbox"));

  // Priority 1 is the first choice.
  EXPECT_EQ(model->data(priA, Qt::EditRole).toInt(), 0);
  EXPECT_EQ(model->data(priA, Qt::DisplayRole).toString(), "1");
  EXPECT_EQ(model->data(boxA, Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_FALSE(model->flags(model->index(0, model->columnOf("pass"))) & Qt::ItemIsEditable);

  // The third choice stores priority 3; the box off disables; both rewrite the modes file.
  ASSERT_TRUE(model->setData(priA, 2, Qt::EditRole));
  EXPECT_EQ(a->priority, 3);
  EXPECT_EQ(modeA->priority, 3);
  EXPECT_EQ(model->data(priA, Qt::DisplayRole).toString(), "3");
  ASSERT_TRUE(model->setData(boxA, Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_EQ(a->enabled, 0);
  EXPECT_FALSE(modeA->enabled);
  EXPECT_EQ(calls.count("updateModeList"), 2);
  EXPECT_TRUE(modesFile().contains("Satellite:\tA\n")) << modesFile().toStdString();
  EXPECT_TRUE(modesFile().contains("Enabled:\t0\nPriority:\t3\n")) << modesFile().toStdString();

  // Without a mode entry only the row changes, until its next refresh.
  b->priority = 5;
  table->setRowPriority(1, 7);
  EXPECT_EQ(model->objectValue(1, "pri").toInt(), 6);
  EXPECT_EQ(b->priority, 5);
  shell->ports.statusDisplay.updateTrackList();
  EXPECT_EQ(model->objectValue(1, "pri").toInt(), 4);
  EXPECT_EQ(calls.count("updateModeList"), 2);
}

TEST_F(TrackListTest, TextColoursAndTheMainSatelliteInBold) {
  struct Case {
    const char* what;
    bool selected, activePass, enabled, inPass;
    double secondsToAOS, elevation;
    bool main;
    RowTint expected;
  };
  const Case cases[] = {
      {"selected wins", true, false, false, true, 10, 50, true, RowTint::Selected},
      {"no usable pass", false, false, true, true, 10, 50, true, RowTint::Grey},
      {"disabled", false, true, false, true, 10, 50, true, RowTint::Grey},
      {"in its pass", false, true, true, true, 10, 50, true, RowTint::Red},
      {"rising within a minute", false, true, true, false, 59, -30, true, RowTint::Green},
      {"above the horizon line", false, true, true, false, 600, -4, true, RowTint::Green},
      {"main satellite", false, true, true, false, 600, -30, true, RowTint::MainSatellite},
      {"anything else", false, true, true, false, 60, -5, false, RowTint::Standard},
  };
  for (const Case& c : cases) {
    TrackListRow row;
    row.activePass = c.activePass;
    row.enabled = c.enabled;
    row.inPass = c.inPass;
    row.secondsToAOS = c.secondsToAOS;
    row.elevationDegs = c.elevation;
    row.slot.mainSatellite = c.main;
    EXPECT_EQ(rowTint(row, c.selected, -5.0), c.expected) << c.what;
  }
  EXPECT_EQ(tintColour(RowTint::MainSatellite, true), QColor::fromRgbF(0.22f, 0.35f, 1.0f, 1.0f));
  EXPECT_EQ(tintColour(RowTint::MainSatellite, false), QColor(Qt::blue));
  EXPECT_FALSE(tintColour(RowTint::Standard, false).isValid());

  auto a = sat("A", 1, 100), b = sat("B", 2, 200);
  catalogue({a, b});
  defaults->setValue("trackList_array_01", QStringList{"A", "B"});
  startTable();
  shell->selection.selectSatelliteWithName("B");
  shell->ports.statusDisplay.updateTrackList();
  SatelliteTableModel* model = table->model();
  const int name = model->columnOf("satelliteName");
  EXPECT_TRUE(model->data(model->index(1, name), Qt::FontRole).value<QFont>().bold());
  EXPECT_FALSE(model->data(model->index(0, name), Qt::FontRole).value<QFont>().bold());
  EXPECT_EQ(model->data(model->index(0, model->columnOf("pass")), Qt::ToolTipRole).toString(),
            "Time until next Satellite Rise");
  EXPECT_FALSE(model->headerData(model->columnOf("catalogNumber"), Qt::Horizontal, Qt::ToolTipRole).isValid());
}

TEST_F(TrackListTest, DetachedWindowFloatsAndComesHome) {
  QTabWidget* tabs = window->trackListHorizonTabs();
  tabs->addTab(new QWidget, "Pass Chart");
  QWidget* detached = table->detachedTrackListWindow();

  table->viewMenuDetachTrackListMenuItem()->trigger();
  EXPECT_TRUE(detached->isVisible());
  EXPECT_TRUE(detached->isAncestorOf(table->satelliteTable()));
  EXPECT_TRUE(table->trackListFloatCB()->isVisibleTo(detached));
  EXPECT_FALSE(table->viewMenuDetachTrackListMenuItem()->isEnabled());
  EXPECT_EQ(tabs->currentIndex(), 1);
  EXPECT_TRUE(defaults->boolForKey("detached_track_list"));

  table->trackListFloatCB()->setChecked(true);
  EXPECT_TRUE(defaults->boolForKey("floating_track_list"));
  EXPECT_TRUE(detached->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(detached->isVisible());
  table->appActive(false);  // floats only while the program is active
  EXPECT_FALSE(detached->windowFlags() & Qt::WindowStaysOnTopHint);
  table->appActive(true);
  EXPECT_TRUE(detached->windowFlags() & Qt::WindowStaysOnTopHint);

  // Selecting the Track List tab brings it home.
  tabs->setCurrentIndex(0);
  EXPECT_FALSE(detached->isVisible());
  EXPECT_TRUE(tabs->widget(0)->isAncestorOf(table->satelliteTable()));
  EXPECT_TRUE(table->viewMenuDetachTrackListMenuItem()->isEnabled());
  EXPECT_FALSE(table->trackListFloatCB()->isVisibleTo(tabs->widget(0)));
  EXPECT_FALSE(defaults->boolForKey("detached_track_list"));

  // Closing the window does the same.
  table->detachTrackList();
  detached->close();
  EXPECT_FALSE(detached->isVisible());
  EXPECT_TRUE(tabs->widget(0)->isAncestorOf(table->satelliteTable()));

  // Start-up detaches when the list was detached at the last save.
  defaults->setValue("detached_track_list", true);
  sub->startUp();
  EXPECT_TRUE(detached->isVisible());
}

TEST_F(TrackListTest, TableFontFromTheSettings) {
  // No keys: the system font of 12 pt, nothing stored.
  EXPECT_DOUBLE_EQ(table->satTableFont().pointSizeF(), 12.0);
  EXPECT_FALSE(defaults->contains("sat_table_font_name"));

  // A font that is not installed: logged, and the system font stored in its place.
  defaults->setValue("sat_table_font_name", "No Such Font Family");
  defaults->setValue("sat_table_font_size", 15.0);
  test::LogCapture log;
  table->setupFonts();
  EXPECT_TRUE(log.contains("setupFonts:font: No Such Font Family size: 15.000000 not found"));
  EXPECT_DOUBLE_EQ(defaults->doubleForKey("sat_table_font_size"), 12.0);
  EXPECT_EQ(defaults->stringForKey("sat_table_font_name"), table->satTableFont().family());

  // A chosen font is used and remembered.
  const QStringList families = QFontDatabase::families();
  ASSERT_FALSE(families.isEmpty());
  QFont chosen(families.front());
  chosen.setPointSizeF(9.5);
  table->changeFont(chosen);
  EXPECT_EQ(defaults->stringForKey("sat_table_font_name"), families.front());
  EXPECT_DOUBLE_EQ(defaults->doubleForKey("sat_table_font_size"), 9.5);
  table->setupFonts();
  EXPECT_EQ(table->satTableFont().family(), families.front());
  EXPECT_DOUBLE_EQ(table->satTableFont().pointSizeF(), 9.5);
  EXPECT_DOUBLE_EQ(table->satelliteTable()->font().pointSizeF(), 9.5);
}

TEST_F(TrackListTest, ModesOperationsOfTheController) {
  auto a = sat("A", 1, 100);
  catalogue({a});
  ModePtr mode = addMode("A", 2);
  addMode("B", 4);
  defaults->setValue("trackList_array_01", QStringList{"A"});
  startTable();

  // After a modes edit the satellite takes its modes again and the pass chart is redrawn.
  mode->priority = 8;
  calls.clear();
  sub->updateSatelliteRecord("A");
  EXPECT_EQ(a->priority, 8);
  EXPECT_EQ(table->model()->objectValue(0, "pri").toInt(), 7);
  EXPECT_TRUE(calls.has("updateHorizonView"));
  EXPECT_TRUE(modesFile().contains("Satellite:\tB\n")) << modesFile().toStdString();

  // Deleting a mode entry takes it from the list and its index, and from the file.
  calls.clear();
  test::LogCapture log;
  sub->deleteSatelliteMode("b");
  EXPECT_TRUE(log.contains("deleteSatelliteMode: b"));
  EXPECT_EQ(orbitController().findSatMode("B"), nullptr);
  EXPECT_EQ(shell->app.satelliteModes().satelliteModes().size(), 1u);
  EXPECT_EQ(calls.count("updateModeList"), 1);
  EXPECT_NE(orbitController().findSatMode("A"), nullptr);
  EXPECT_FALSE(modesFile().contains("Satellite:\tB\n")) << modesFile().toStdString();
  EXPECT_TRUE(modesFile().contains("Satellite:\tA\n"));

  sub->deleteSatelliteMode("B");
  EXPECT_TRUE(log.contains("deleteSatelliteMode: Could not find: B"));
  EXPECT_EQ(beeps, 1);
}

TEST_F(TrackListTest, ReloadFromAnotherThreadRebuildsRowsAndTrackedList) {
  catalogue({sat("A", 1, 100), sat("B", 2, 200)});
  defaults->setValue("trackList_array_01", QStringList{"B"});
  startTable();
  // A reload brings new satellite objects: the loader asks for the list from its own queue.
  catalogue({sat("A", 1, 100), sat("B", 2, 200)});
  QThread* loader = QThread::create([this] {
    orbitController().views().loadTableTracklist();
    shell->selection.updateTrackedArray();
  });
  loader->start();
  loader->wait();
  delete loader;
  mainQueue().pump();
  EXPECT_EQ(table->rowNames(), QStringList{"B"});
  EXPECT_TRUE(shell->state.findSatellite("B")->tracked);
  EXPECT_EQ(trackedNames(), QStringList{"B"});
}

TEST_F(TrackListTest, StartUpLoadsTheSavedListAndAddsFromTheCataloguePopUp) {
  defaults->setValue("trackList_array_01", QStringList{"fo-29", "AO-7", "GONE-1"});
  defaults->setValue("main_sat_name", "AO-7");
  ASSERT_TRUE(shell->startUp.awakeFromNib());
  shell->startUp.applicationDidFinishLaunching();
  settle();
  // Both shown (in the order of their next rise), the unknown name dropped.
  QStringList names = shown();
  names.sort();
  EXPECT_EQ(names, (QStringList{"AO-7", "FO-29"}));
  EXPECT_EQ(trackedNames(), (QStringList{"AO-7", "FO-29"}));

  // The pop-up lists the catalogue under its title; choosing an entry adds it.
  QComboBox* popUp = table->satellitePopUp();
  ASSERT_GT(popUp->count(), 3);
  EXPECT_TRUE(popUp->itemText(0).startsWith("Add Satellite - ")) << popUp->itemText(0).toStdString();
  const int ao27 = popUp->findText("AO-27");
  ASSERT_GT(ao27, 0);
  emit popUp->activated(ao27);
  EXPECT_EQ(table->rowNames().size(), 3);
  EXPECT_TRUE(popUp->itemData(ao27, Qt::FontRole).value<QFont>().bold());
  EXPECT_EQ(mainName(), "AO-27");
  shell->loop.stopTimers();
}

TEST_F(TrackListTest, WiredToTheModesEditor) {
  auto a = sat("A", 1, 100), b = sat("B", 2, 200);
  catalogue({a, b});
  ModePtr modeA = addMode("A", 2);
  addMode("B", 4);
  orbitController().setSatObjectWithModes(*a);
  defaults->setValue("trackList_array_01", QStringList{"A", "B"});
  startTable();
  test::FakeSecondObserverListener secondObserver;
  auto tools = attachOrbitToolWindows(*shell, orbitController(), *window, secondObserver);
  catalogueHost.orbitTools = tools.get();
  connectTrackList(*tools, *sub);
  mainQueue().pump();

  // A double click shows the editor's tab with the satellite's row selected.
  table->selectRow(1);
  table->doubleClick();
  mainQueue().pump();
  mainQueue().pump();
  EXPECT_EQ(window->preferences()->tabs()->currentWidget(), tools->modesEditor.data());
  ASSERT_NE(tools->modesEditor->selectedNode(), nullptr);
  EXPECT_EQ(tools->modesEditor->selectedNode()->satellitename, "B");

  // The editor's edit reaches the row.
  modes::Node* rowA = tools->modesTable.findSatNode("A");
  ASSERT_NE(rowA, nullptr);
  ASSERT_TRUE(tools->modesTable.setObjectValue(*rowA, "priority", 6));
  EXPECT_EQ(modeA->priority, 6);
  EXPECT_EQ(table->model()->objectValue(0, "pri").toInt(), 5);
  mainQueue().pump();
  catalogueHost.orbitTools = nullptr;
  tools.reset();
}
