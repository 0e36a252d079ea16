// Every checkable control of the program as main builds it acts on its state change, whatever made
// it: here the accessibility toggle that screen readers and scripted operators use, which changes the
// state (toggled) without a click. Each row names a control and what must follow from its state; the
// panels' next refresh must show the same state, not the one the program held before.

#include "app/Composition.h"
#include "app/ui/MainWindow.h"
#include "app/ui/PreferencesWindow.h"
#include "maps/control/MapController.h"
#include "maps/ui/MapsAttach.h"
#include "orbit/control/ElementDownloadController.h"
#include "orbit/model/ChannelObject.h"
#include "platform/defaults.h"
#include "platform/dispatch/MainQueue.h"
#include "foundation/ui/Alerts.h"
#include "station/radio/RadioModels.h"
#include "station/ui/RotorPanel.h"
#include "station/ui/VFOPanel.h"
#include "tests/support/AccessibleToggle.h"
#include "tests/support/TempHome.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace zm {
namespace {

bool isChecked(QObject* control) {
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->isChecked();
  if (auto* action = qobject_cast<QAction*>(control)) return action->isChecked();
  return false;
}

bool isEnabled(QObject* control) {
  if (auto* widget = qobject_cast<QWidget*>(control)) return widget->isEnabled();
  if (auto* action = qobject_cast<QAction*>(control)) return action->isEnabled();
  return false;
}

// A control by its object name: a widget or action in the program's windows, or an item of their
// menus.
QObject* findControl(const QString& name) {
  for (QWidget* widget : QApplication::allWidgets()) {
    if (widget->objectName() == name) return widget;
    for (QAction* action : widget->actions())
      if (action->objectName() == name) return action;
    if (QObject* found = widget->findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) return found;
  }
  return nullptr;
}

// Public: the table's rows read the program through the fixture.
class CheckableControlsTest : public ::testing::Test {
 public:
  void SetUp() override {
    ui::setAlertResponder([](const QString&, const QString&) { return 0; });
    Defaults& d = program.shell().defaults;
    d.setValue("check_for_updates", false);
    // A serial Icom that reads its S-meter and dial: every radio preference box is usable.
    d.setValue("radio_name", "IC-9700");
    // A rotor reached by UDP reports: it connects without a device.
    d.setValue("rotor_name", "UDP rotor report");
    ASSERT_TRUE(program.launch({}));
    program.openWindows();

    // A main satellite on an inverting channel with a beacon: the radio tab's boxes are all usable.
    sat = std::make_shared<SatelliteObject>(QStringLiteral("TESTSAT"));
    auto channel = std::make_shared<ChannelObject>(QStringLiteral("SSB"));
    channel->cMode = "JA_SSB";
    channel->downlink = 435.15;
    channel->uplink = 145.9;
    channel->beacon = 435.1;
    sat->setModes({channel});
    sat->numberOfActiveChannels = 1;
    sat->elevationDegs = 20.0;
    program.shell().state.setMainSatObj(sat);
    program.shell().tick.handleNewSatellite(sat);
    settle();

    // The rotor connected, as the park switch is usable only then.
    program.rotorPanel()->connectBox()->click();
    settle();
    refresh();
    ASSERT_TRUE(program.shell().state.getSiteRec().rotor_enabled);
  }
  void TearDown() override {
    program.shutDown();
    ui::setAlertResponder(nullptr);
  }

  void settle() {
    for (int round = 0; round < 3; ++round) {
      for (AppController::Queue q : {AppController::Queue::tuneRadio, AppController::Queue::moveRotors,
                                     AppController::Queue::gateway})
        program.shell().app.queue(q).drain();
      mainQueue().pump();
      QCoreApplication::processEvents();
    }
  }

  // What the program shows again by itself: the rotor tab's tick and the tracking tick's panels, and
  // the preferences shown from the settings.
  void refresh() {
    program.rotorPanel()->rotorTask();
    program.station().updateRotorPanel(*sat);
    program.station().updateVFOPanel(*sat);
    program.window()->preferences()->showControls();
    settle();
  }

  AppShell& shell() { return program.shell(); }
  SiteRec& site() { return program.shell().state.getSiteRec(); }
  bool stored(const char* key, bool on) {
    Defaults& d = program.shell().defaults;
    return d.contains(key) && d.boolForKey(key) == on;
  }

  test::TempHome home;
  Composition program;
  SatellitePtr sat;
};

struct Row {
  const char* name;  // the control's object name
  std::function<bool(CheckableControlsTest&, bool on)> follows;
  std::function<void(CheckableControlsTest&)> prepare = nullptr;
};

TEST_F(CheckableControlsTest, EveryCheckableControlActsOnTheAccessibilityToggle) {
  using T = CheckableControlsTest;
  auto maps = [this]() -> MapController& { return *program.maps()->controller; };
  // A radio reached by UDP reports opens without a device; the radio preferences' rows below choose
  // the Icom of the preferences again.
  auto udpRadio = [](T& t) { t.program.station().setRadioDriver(kRadioDriverUdp); };
  const Row rows[] = {
      // The radio tab and its Station-menu items.
      {"beacon_enabled", [](T& t, bool on) { return t.site().listenForBeacon == on && t.stored("beacon_enabled", on); }},
      {"vfo_locked", [](T& t, bool on) { return t.site().vfo_locked == on && t.stored("vfo_locked", on); }},
      {"vfo_locked_menu_item", [](T& t, bool on) { return t.site().vfo_locked == on && t.stored("vfo_locked", on); }},
      {"full_doppler_tuning",
       [](T& t, bool on) { return t.site().fullDopplerTuning == on && t.stored("full_doppler_tuning", on); }},
      {"showHzCB",
       [](T& t, bool on) {
         // "435.150.00" without the hertz digit, "435.150.000" with it.
         const QString down = t.program.vfoPanel()->findChild<QLineEdit*>("downlink_frequency")->text();
         return t.stored("show_hertz", on) && down.section('.', 2).size() == (on ? 3 : 2);
       }},
      {"vfo_enabled", [](T& t, bool on) { return t.site().vfo_enabled == on && t.stored("vfo_enabled", on); }, udpRadio},
      {"radio_menuItem", [](T& t, bool on) { return t.site().vfo_enabled == on && t.stored("vfo_enabled", on); },
       udpRadio},
      // The rotor tab and its Station-menu item.
      {"rotor_manual", [](T& t, bool on) { return t.site().rotor_manual == on && t.stored("rotor_manual", on); }},
      {"park", [](T& t, bool on) { return t.site().park == on && t.stored("park", on); }},
      {"flipped_button", [](T& t, bool on) { return t.site().flip_manual == on; }},
      {"rotor_enabled", [](T& t, bool on) { return t.site().rotor_enabled == on && t.stored("rotor_enabled", on); }},
      {"rotor_menuItem", [](T& t, bool on) { return t.site().rotor_enabled == on && t.stored("rotor_enabled", on); }},
      // General preferences.
      {"gatewayEnabled", [](T& t, bool on) { return t.site().gateway_enabled == on && t.stored("gateway_enabled", on); }},
      // The gateway's own page: its switch and the general one show one state.
      {"gateway_enabled",
       [](T& t, bool on) {
         return t.site().gateway_enabled == on && t.stored("gateway_enabled", on) &&
                isChecked(findControl("gatewayEnabled")) == on;
       }},
      {"gatewayScreenshot_enabled", [](T& t, bool on) { return t.stored("gateway_screenshot_enabled", on); }},
      {"wantsSpeech", [](T& t, bool on) { return t.site().wants_speech == on; }},
      {"wantsSounds", [](T& t, bool on) { return t.site().wants_sounds == on; }},
      {"checkForUpdates", [](T& t, bool on) { return t.site().check_for_updates == on; }},
      {"kmCB", [](T& t, bool on) { return t.site().displayKM == on; }},
      {"utcCB", [](T& t, bool on) { return t.site().displayUTC == on; }},
      {"floatingPrefs", [](T& t, bool on) { return t.stored("floating_prefs", on); }},
      {"debugCB", [](T& t, bool on) { return t.shell().state.radioDebug() == on && t.stored("debug", on); }},
      {"debugRotorCB", [](T& t, bool on) { return t.shell().state.rotorDebug() == on && t.stored("debug_rotor", on); }},
      {"debugGatewayCB", [](T& t, bool on) { return t.stored("debug_gateway", on); }},
      // Radio preferences.
      {"s_meter_enabled", [](T& t, bool on) { return t.site().s_meter_enabled == on && t.stored("s_meter_enabled", on); }},
      {"dial_tracking_enabled",
       [](T& t, bool on) { return t.site().dial_tracking_enabled == on && t.stored("dial_tracking_enabled", on); }},
      {"icomEchoButton", [](T& t, bool on) { return t.site().icomEcho == on && t.stored("requires_icom_echo", on); }},
      {"dtrCB", [](T& t, bool on) { return t.program.station().radioHandshake().first == on; }},
      {"rtsCB", [](T& t, bool on) { return t.program.station().radioHandshake().second == on; }},
      // The 2D map's strip.
      {"showCountryNamesButton", [](T& t, bool on) { return t.stored("show_country_names_2d", on); }},
      {"showCitiesButton", [](T& t, bool on) { return t.stored("show_locations_2d", on); }},
      {"showGridSquaresButton", [](T& t, bool on) { return t.stored("show_grid_squares_2d", on); }},
      {"showHorizonGridsButton", [](T& t, bool on) { return t.stored("show_horizon_grids_2d", on); }},
      {"showSunButton", [](T& t, bool on) { return t.stored("show_sun_2d", on); }},
      {"showSiteSatButton", [](T& t, bool on) { return t.stored("show_site_sat_2d", on); }},
      {"showGroundTrackArrowsButton", [](T& t, bool on) { return t.stored("show_ground_track_arrows_2d", on); }},
      {"display2DTrackList", [](T& t, bool on) { return t.site().displayTrackList == on; }},
      {"map2DBoundaries", [](T& t, bool on) { return t.site().show2DMapBoundaries == on; }},
      // The globe's strip.
      {"display3DTrackList", [maps](T&, bool on) { return maps().controls().display3DTrackList == on; }},
      {"groundCoverage_enabled", [maps](T&, bool on) { return maps().controls().groundCoverage == on; }},
      {"labels_enabled", [maps](T&, bool on) { return maps().controls().labels == on; }},
      {"grid_enabled", [maps](T&, bool on) { return maps().controls().grid == on; }},
      {"skyTrack_enabled", [maps](T&, bool on) { return maps().controls().skyTrack == on; }},
      {"groundTrack_enabled", [maps](T&, bool on) { return maps().controls().groundTrack == on; }},
      {"orbitalPlane_enabled", [maps](T&, bool on) { return maps().controls().orbitalPlane == on; }},
      {"cityLights_enabled", [maps](T&, bool on) { return maps().controls().cityLights == on; }},
      {"boundaries_enabled", [maps](T&, bool on) { return maps().controls().boundaries == on; }},
      {"sun_3D_enabled", [](T& t, bool on) { return t.stored("want_3D_sun", on); }},
      {"mipmaps_enabled", [](T& t, bool on) { return t.stored("want_mip_maps", on); }},
      {"ge_enabledCB", [maps](T&, bool on) { return maps().geEnabled() == on; }},
      // The main window, its menus and tool windows.
      {"trackListCheckBox", [](T& t, bool on) { return t.shell().state.useTrackList() == on; }},
      {"disclosure_triangle",
       [](T& t, bool on) { return t.program.window()->trackListHorizonTabs()->isVisibleTo(t.program.window()) == on; }},
      {"speech_menuItem", [](T& t, bool on) { return t.site().wants_speech == on; }},
      {"autoUpdateKepsCheckBox", [](T& t, bool on) { return t.program.downloads().autoUpdateKeps() == on; }},
      {"trackListFloatCB", [](T& t, bool on) { return t.stored("floating_track_list", on); }},
      {"floatingBearingCheckBox", [](T& t, bool on) { return t.stored("float_bearing_display", on); }},
      {"logWindow_lookupInLorvexButton", [](T& t, bool on) { return t.stored("lookup_in_lorvex", on); }},
      {"_useSecondLocation", [](T& t, bool on) { return t.stored("use_secondary_location", on); }},
  };

  std::set<QString> covered;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    covered.insert(QString::fromLatin1(row.name));
    QObject* control = findControl(QString::fromLatin1(row.name));
    ASSERT_NE(control, nullptr);
    if (row.prepare) row.prepare(*this);
    ASSERT_TRUE(isEnabled(control));
    const bool before = isChecked(control);
    for (const bool on : {!before, before}) {
      ASSERT_TRUE(test::accessibleToggle(control));
      settle();
      EXPECT_EQ(isChecked(control), on) << "toggled to " << on;
      EXPECT_TRUE(row.follows(*this, on)) << "toggled to " << on;
      refresh();
      EXPECT_EQ(isChecked(control), on) << "shown again after " << on;
    }
  }

  // Every checkable control the program shows is in the table.
  std::set<std::string> missing;
  for (QWidget* widget : QApplication::allWidgets()) {
    auto* button = qobject_cast<QAbstractButton*>(widget);
    if (button && button->isCheckable() && !covered.count(button->objectName()) &&
        !button->objectName().startsWith("qt_"))
      missing.insert(("button:" + button->objectName() + " " + button->text()).toStdString());
    // A dock's own show-or-hide item is the toolkit's, wired to its state already.
    auto* dock = qobject_cast<QDockWidget*>(widget);
    QList<QAction*> actions = widget->actions();
    actions += widget->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly);
    for (QAction* action : actions)
      if (action->isCheckable() && !(dock && action == dock->toggleViewAction()) && !covered.count(action->objectName()) && !action->objectName().startsWith("qt_"))
        missing.insert(("action:" + action->objectName() + " " + action->text()).toStdString());
  }
  std::string list;
  for (const std::string& m : missing) list += m + "\n";
  EXPECT_TRUE(missing.empty()) << list;
}

// Controls that show one setting follow each other: changed through one, the other shows the change
// at once, as the bridge reads it, with no menu opened and no panel shown again; it then acts on its
// first activation.
TEST_F(CheckableControlsTest, ControlsShowingOneSettingFollowEachOtherAtOnce) {
  using T = CheckableControlsTest;
  auto udpRadio = [](T& t) { t.program.station().setRadioDriver(kRadioDriverUdp); };
  struct Pair {
    const char* changed;
    const char* mirror;
    std::function<bool(T&)> setting;
    std::function<void(T&)> prepare = nullptr;
  };
  const auto speech = [](T& t) { return static_cast<bool>(t.site().wants_speech); };
  const auto locked = [](T& t) { return static_cast<bool>(t.site().vfo_locked); };
  const auto radio = [](T& t) { return static_cast<bool>(t.site().vfo_enabled); };
  const auto rotor = [](T& t) { return static_cast<bool>(t.site().rotor_enabled); };
  const auto gateway = [](T& t) { return static_cast<bool>(t.site().gateway_enabled); };
  const Pair pairs[] = {
      {"wantsSpeech", "speech_menuItem", speech},
      {"speech_menuItem", "wantsSpeech", speech},
      {"vfo_locked", "vfo_locked_menu_item", locked},
      {"vfo_locked_menu_item", "vfo_locked", locked},
      {"vfo_enabled", "radio_menuItem", radio, udpRadio},
      {"radio_menuItem", "vfo_enabled", radio, udpRadio},
      {"rotor_enabled", "rotor_menuItem", rotor},
      {"rotor_menuItem", "rotor_enabled", rotor},
      {"gatewayEnabled", "gateway_enabled", gateway},
      {"gateway_enabled", "gatewayEnabled", gateway},
  };
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(std::string(pair.changed) + " -> " + pair.mirror);
    QObject* control = findControl(QString::fromLatin1(pair.changed));
    QObject* mirror = findControl(QString::fromLatin1(pair.mirror));
    ASSERT_NE(control, nullptr);
    ASSERT_NE(mirror, nullptr);
    if (pair.prepare) pair.prepare(*this);
    const bool before = isChecked(control);
    ASSERT_EQ(isChecked(mirror), before);
    for (const bool on : {!before, before}) {
      ASSERT_TRUE(test::accessibleToggle(control));
      settle();
      EXPECT_EQ(pair.setting(*this), on) << "toggled to " << on;
      EXPECT_EQ(isChecked(mirror), on) << "toggled to " << on;
      EXPECT_EQ(test::accessibleChecked(mirror), std::optional<bool>(on)) << "toggled to " << on;
    }
  }

  // Speech switched on from the menu and off in the preferences: the item reads off, and one
  // activation of it turns speech on again.
  QObject* box = findControl("wantsSpeech");
  QObject* item = findControl("speech_menuItem");
  ASSERT_FALSE(site().wants_speech);
  ASSERT_TRUE(test::accessibleToggle(item));
  settle();
  ASSERT_TRUE(site().wants_speech);
  ASSERT_TRUE(isChecked(box));
  ASSERT_TRUE(test::accessibleToggle(box));
  settle();
  ASSERT_FALSE(site().wants_speech);
  EXPECT_EQ(test::accessibleChecked(item), std::optional<bool>(false));
  ASSERT_TRUE(test::accessibleToggle(item));
  settle();
  EXPECT_TRUE(site().wants_speech);
  EXPECT_TRUE(isChecked(item));
  EXPECT_TRUE(isChecked(box));
}

}  // namespace
}  // namespace zm
