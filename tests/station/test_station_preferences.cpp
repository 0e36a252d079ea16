// The radio and rotor pages of the preferences, driven offscreen: stored settings reach the controls,
// the controller and the site record, controls reach them back and are written at quit, and the
// changes that touch an open device close it (or, where the value is the same, do not).

#include "app/SettingsHost.h"
#include "app/StartUpHosts.h"
#include "app/ui/MainWindow.h"
#include "app/ui/PreferencesWindow.h"
#include "station/control/StationController.h"
#include "station/radio/RadioModels.h"
#include "station/rotor/RotorCaps.h"
#include "station/ui/RadioPreferences.h"
#include "station/ui/RotorPreferences.h"
#include "station/ui/StationPreferences.h"
#include "tests/app/ShellFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PtyDevice.h"
#include "tests/support/FakeStationViews.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTabWidget>

#include <algorithm>
#include <chrono>

namespace zm::test {
namespace {

// The operator picks a menu item.
void choose(QComboBox* menu, const QString& title) {
  // findText gives -1 when the menu has no such item, so the assertion ends the helper before an
  // invalid index is selected. A failed ASSERT returns from this function alone: the calling test
  // is marked as failed but runs on.
  const int i = menu->findText(title);
  ASSERT_GE(i, 0) << title.toStdString();
  menu->setCurrentIndex(i);
  // Qt sends activated for a choice made by the user and not for setCurrentIndex, so a handler
  // connected to it would miss the change without this. It is emitted even when the item was
  // already selected.
  emit menu->activated(i);
}

// The operator types into a field and leaves it.
void type(QLineEdit* field, const QString& text) {
  field->setText(text);
  // setText does not make a QLineEdit report the end of editing. The signal is sent by hand, also
  // when the text is unchanged, which the tests with an address typed again depend on.
  emit field->editingFinished();
}

// Duplicates stay in the list, so a count taken over it also reveals a port that was entered
// twice.
QStringList titlesOf(const QComboBox* menu) {
  QStringList titles;
  for (int i = 0; i < menu->count(); ++i) titles << menu->itemText(i);
  return titles;
}

// Fixture with a controller, a preferences window and a settings host around the shell of
// ShellTest. A test writes its stored settings first and calls attach() afterwards, since
// attaching is what brings them into the pages, the controller and the site record.
class StationPreferencesTest : public ShellTest {
 protected:
  StationPreferencesTest() : window(shell->settings) {}
  // prefs is a member and is destroyed right after this body, while fakePreferences is declared
  // outside this class. The link is cut first so that no pointer to a destroyed host is left
  // behind.
  ~StationPreferencesTest() override { fakePreferences.real = nullptr; }
  // The pages, with the settings' saves reaching them as the composition's host does.
  StationPreferencePages attach() {
    // The pages are kept in a member because prefs holds the address of this struct. The tests
    // work with the returned copy.
    placed = attachStationPreferences(*shell, station, window);
    prefs.stationPages = &placed;
    fakePreferences.real = &prefs;
    return placed;
  }
  // A switch's opening or closing has run on its queue, the panel shows the outcome and the first
  // tuning that follows an opening has run too.
  void switched() {
    shell->drainQueues();
    // The pump has to stand between the two drains: the first drain runs the opening or closing
    // itself, the pump handles what that handed to the main queue, and the second drain runs the
    // tuning that follows. Checks made without these steps could see the state before the switch.
    mainQueue().pump();
    shell->drainQueues();
  }

  // Members are initialised in the order of their declaration, so views and announcer must stay
  // above station, whose constructor receives them.
  RecordingStationViews views;
  RecordingStationAnnouncer announcer;
  StationController station{*core, orbitController(), views, announcer};
  PreferencesWindow window;
  StationPreferencePages placed;
  SettingsHost prefs{orbitController()};
  // The count comes from the recorded calls and runs on through a test until views.calls is
  // cleared. Later expectations in a test therefore include the earlier beeps.
  int beeps() const { return views.beeps(); }
};

// Nothing is stored before attach(), so the values checked here are the ones used when the
// settings hold no entry. Controls, site record and controller are compared separately because
// each has its own copy.
TEST_F(StationPreferencesTest, FreshInstallationShowsTheDefaults) {
  const StationPreferencePages pages = attach();
  const SiteRec& site = shell->state.getSiteRec();
  EXPECT_EQ(pages.radio->uplinkFilterTextField()->text(), "2");
  EXPECT_TRUE(pages.radio->icomEchoButton()->isChecked());
  EXPECT_EQ(pages.radio->updatesPerSecondPopUp()->currentText(), "1");
  EXPECT_EQ(pages.rotor->filterPopUp()->currentText(), "2.5");
  EXPECT_EQ(pages.rotor->rotorReadbackPopUp()->currentText(), "1.0");
  EXPECT_EQ(pages.rotor->deadspotPopUp()->currentText(), "None");
  EXPECT_EQ(site.deadSpotState, 0);
  EXPECT_DOUBLE_EQ(site.rotor_filter, 2.5);
  EXPECT_DOUBLE_EQ(site.uplinkFilter, 2.0);
  EXPECT_EQ(station.radioDriver(), 0);
  EXPECT_EQ(station.rotorDriver(), 0);
  // Both pages are tabs of the preferences window.
  EXPECT_GE(window.tabs()->indexOf(pages.radio), 0);
  // indexOf gives -1 for a widget that is not a tab, so zero or more proves that the page was
  // added.
  EXPECT_GE(window.tabs()->indexOf(pages.rotor), 0);
}

// Follows the settings through a full round: stored values into pages, controller and site record,
// edits on the pages, saving, and a second restore. The stored values mostly differ from those of
// a fresh installation, so a setting that was not read shows up.
TEST_F(StationPreferencesTest, StoredSettingsReachTheControllerAndAreWrittenBackAtQuit) {
  // The blanks around the comma are deliberate: the entries must be split and trimmed, because the
  // port names stored below and the menu texts checked later have none.
  defaults->setValue("bw_virtual_serial_port", " /tmp/zm-vport-a , /tmp/zm-vport-b");
  defaults->setValue("radio_name", radioModelTitle(15));
  defaults->setValue("radioport_name", "/tmp/zm-vport-b");
  defaults->setValue("radiobaud", "19200");
  // The address is stored as an integer and shown as hexadecimal text: 0xA2 is 162 in the settings
  // and "A2" in the field.
  defaults->setValue("icomAddress", 0xA2);
  defaults->setValue("requires_icom_echo", false);
  defaults->setValue("uplink_delay", 5.5);
  defaults->setValue("dtr", 1);
  defaults->setValue("vfo_locked", 1);
  defaults->setValue("beacon_enabled", 1);
  defaults->setValue("full_doppler_tuning", 1);
  defaults->setValue("radio_updates_per_second", "4");
  defaults->setValue("rotor_name", rotorDriverTitle(16));
  defaults->setValue("rotorport_name", "/tmp/zm-vport-a");
  defaults->setValue("rotor2port_name", "/tmp/zm-vport-b");
  defaults->setValue("rotorbaud", "4800");
  defaults->setValue("rotor_manual", true);
  defaults->setValue("park", true);
  // The float values in this block, such as 180.5 and 12.5, have exact binary forms, so they can
  // be compared as doubles without a tolerance.
  defaults->setValue("siteParkAz", 180.5f);
  defaults->setValue("siteElOffset", -2.0f);
  defaults->setValue("rotorPassAdvance", 12.5f);
  defaults->setValue("deadspot", 2);
  // This setting is stored as the title of a menu item and not as a number. "5.0" becomes 5.0 in
  // the site record, and a later choice is saved as the text "1.0".
  defaults->setValue("site_rotor_filter", "5.0");
  defaults->setValue("site_rotor_read_back", "2.0");
  defaults->setValue("rotctl_url", "127.0.0.1:4599");

  const StationPreferencePages pages = attach();
  const SiteRec& site = shell->state.getSiteRec();
  EXPECT_EQ(pages.radio->radioPopUp()->currentText(), radioModelTitle(15));
  EXPECT_EQ(station.radioDriver(), 15);
  // filter keeps the titles that contain the text, so other ports of the machine running the test
  // do not disturb the count. Two means that the list was split and neither path was added twice.
  EXPECT_EQ(titlesOf(pages.radio->radioPortPopUp()).filter("zm-vport").size(), 2);
  EXPECT_EQ(pages.radio->radioPortPopUp()->currentText(), "/tmp/zm-vport-b");
  EXPECT_EQ(pages.radio->icomAddress()->text(), "A2");
  EXPECT_EQ(site.icomAddress, 0xA2);
  EXPECT_FALSE(site.icomEcho);
  EXPECT_DOUBLE_EQ(site.uplinkFilter, 5.5);
  EXPECT_TRUE(pages.radio->dtrCB()->isChecked());
  EXPECT_TRUE(site.vfo_locked);
  EXPECT_TRUE(site.listenForBeacon);
  EXPECT_TRUE(site.fullDopplerTuning);
  EXPECT_EQ(pages.radio->updatesPerSecondPopUp()->currentText(), "4");

  EXPECT_EQ(station.rotorDriver(), 16);
  EXPECT_EQ(pages.rotor->rotorPortPopUp()->currentText(), "/tmp/zm-vport-a");
  EXPECT_EQ(pages.rotor->rotor2PortPopUp()->currentText(), "/tmp/zm-vport-b");
  // isHidden tells whether the control itself was hidden, which works here although the window is
  // not shown. isVisible would be false for every control in a window that is not shown.
  EXPECT_FALSE(pages.rotor->rotor2PortPopUp()->isHidden());
  EXPECT_TRUE(site.rotor_manual);
  EXPECT_TRUE(site.park);
  EXPECT_DOUBLE_EQ(site.siteParkAz, 180.5);
  EXPECT_DOUBLE_EQ(site.siteElOffset, -2.0);
  EXPECT_DOUBLE_EQ(site.rotorPassAdvance, 12.5);
  EXPECT_EQ(site.deadSpotState, 2);
  EXPECT_DOUBLE_EQ(site.rotor_filter, 5.0);
  EXPECT_DOUBLE_EQ(site.rotor_readback_interval, 2.0);
  EXPECT_EQ(pages.rotor->rotctlUrlTextField()->text(), "127.0.0.1:4599");

  // The operator's edits go into the running copies and are written with the shell's settings.
  choose(pages.radio->radioBaudPopUp(), "38400");
  choose(pages.rotor->filterPopUp(), "1.0");
  // A spin box sends its change signal from setValue, so unlike the menus and text fields it needs
  // no signal sent by hand.
  pages.rotor->siteParkEl()->setValue(45.0);
  // The key is removed so that 0xA2 can come back only from the running copy. Otherwise the value
  // stored at the start of the test would satisfy the check after saving.
  defaults->remove("icomAddress");
  // The save reaches the pages through the pointers set in attach(): fakePreferences leads to
  // prefs, and prefs to the stored pages.
  shell->settings.savePrefs();
  EXPECT_EQ(defaults->stringForKey("radio_name"), radioModelTitle(15));
  EXPECT_EQ(defaults->stringForKey("radioport_name"), "/tmp/zm-vport-b");
  EXPECT_EQ(defaults->stringForKey("radiobaud"), "38400");
  EXPECT_EQ(defaults->integerForKey("icomAddress"), 0xA2);
  // The fallback is true, so a missing key would fail this check. It passes only if false is
  // really stored.
  EXPECT_FALSE(defaults->boolForKey("requires_icom_echo", true));
  EXPECT_DOUBLE_EQ(defaults->doubleForKey("uplink_delay"), 5.5);
  EXPECT_EQ(defaults->integerForKey("dtr"), 1);
  EXPECT_EQ(defaults->integerForKey("vfo_locked"), 1);
  EXPECT_EQ(defaults->stringForKey("rotor_name"), rotorDriverTitle(16));
  EXPECT_EQ(defaults->stringForKey("rotor2port_name"), "/tmp/zm-vport-b");
  EXPECT_EQ(defaults->stringForKey("site_rotor_filter"), "1.0");
  EXPECT_EQ(defaults->stringForKey("site_rotor_read_back"), "2.0");
  EXPECT_DOUBLE_EQ(defaults->doubleForKey("siteParkEl"), 45.0);
  EXPECT_EQ(defaults->integerForKey("deadspot"), 2);
  EXPECT_EQ(defaults->stringForKey("rotctl_url"), "127.0.0.1:4599");

  // Start-up applies the settings once more, after the window was attached.
  defaults->setValue("radio_name", radioModelTitle(2));
  defaults->setValue("rotor_name", rotorDriverTitle(19));
  // The pages are already attached, so this shows that the stored names can be applied again to
  // the same controls and controller: 15 becomes 2 for the radio and 16 becomes 19 for the rotor.
  restoreStationPreferences(pages);
  EXPECT_EQ(station.radioDriver(), 2);
  EXPECT_EQ(station.rotorDriver(), 19);
}

TEST_F(StationPreferencesTest, ModelChoosesWhichControlsApply) {
  const StationPreferencePages pages = attach();
  RadioPreferences& radio = *pages.radio;
  const SiteRec& site = shell->state.getSiteRec();
  // A model without an S-meter read clears and disables the box (its running copy too).
  int noMeter = -1;
  // The loop stops at the first model without a meter read. The SDR driver is left out of the
  // search because its box has to stay enabled, as the checks further down require.
  for (int d = 0; d < kRadioDriverCount && noMeter < 0; ++d)
    if (!radioCanReadSMeter(d) && d != kRadioDriverSdr) noMeter = d;
  ASSERT_GE(noMeter, 0);
  choose(radio.radioPopUp(), radioModelTitle(kRadioDriverSdr));
  // A click on a disabled box has no effect in Qt, which is why a model that allows the S-meter is
  // chosen first. The click turns the box on, so the next model has something to clear.
  radio.sMeterEnabled()->click();
  EXPECT_TRUE(site.s_meter_enabled);
  // The box is written to the settings at once, without waiting for a save or for quitting.
  EXPECT_TRUE(defaults->boolForKey("s_meter_enabled"));
  choose(radio.radioPopUp(), radioModelTitle(noMeter));
  EXPECT_FALSE(radio.sMeterEnabled()->isEnabled());
  EXPECT_FALSE(radio.sMeterEnabled()->isChecked());
  EXPECT_FALSE(site.s_meter_enabled);
  // The SDR program reports its S-meter; it and the UDP radio use no serial port.
  choose(radio.radioPopUp(), radioModelTitle(kRadioDriverSdr));
  EXPECT_TRUE(radio.sMeterEnabled()->isEnabled());
  EXPECT_TRUE(radio.dialTrackingEnabled()->isEnabled());
  EXPECT_FALSE(radio.radioPortPopUp()->isEnabled());
  EXPECT_FALSE(radio.dtrCB()->isEnabled());
  EXPECT_FALSE(radio.icomAddress()->isEnabled());
  // The CI-V address and echo belong to the Icom models 6 to 16.
  for (int d : {6, 11, 16}) {
    choose(radio.radioPopUp(), radioModelTitle(d));
    EXPECT_TRUE(radio.icomAddress()->isEnabled()) << d;
    EXPECT_TRUE(radio.icomEchoButton()->isEnabled()) << d;
    EXPECT_TRUE(radio.radioPortPopUp()->isEnabled()) << d;
  }
  choose(radio.radioPopUp(), radioModelTitle(5));
  EXPECT_FALSE(radio.icomAddress()->isEnabled());
  // The expectation is taken from the model table, so this line checks that the page follows the
  // table and not what the table says about model 5.
  EXPECT_EQ(radio.uplinkFilterTextField()->isEnabled(), radioCanFilterUplink(5));

  // Rotor: the second port for the two-port controller, no serial port for the UDP report and the
  // rotor server, the server's address only for the server, read-back only where the controller
  // reports its position.
  RotorPreferences& rotor = *pages.rotor;
  // Each row gives the driver and then whether the second port, the first port with its baud rate,
  // the server fields and the read-back menu apply. Row 16 expects both ports and read-back; row
  // 19 expects none of the four.
  const struct {
    int driver;
    bool port2, port, url, readBack;
  } cases[] = {{0, false, true, false, true},  {3, false, true, false, false}, {16, true, true, false, true},
               {19, false, false, false, false}, {20, false, false, true, true}};
  for (const auto& c : cases) {
    // The rows run on the same page, so a control shown for one driver must be hidden again for
    // the next: the two ports of driver 16 have to go when 19 is chosen.
    choose(rotor.rotorPopUp(), rotorDriverTitle(c.driver));
    EXPECT_EQ(station.rotorDriver(), c.driver);
    EXPECT_EQ(!rotor.rotor2PortPopUp()->isHidden(), c.port2) << c.driver;
    EXPECT_EQ(!rotor.rotorPortPopUp()->isHidden(), c.port) << c.driver;
    EXPECT_EQ(!rotor.rotorBaudPopUp()->isHidden(), c.port) << c.driver;
    EXPECT_EQ(!rotor.rotctlUrlTextField()->isHidden(), c.url) << c.driver;
    EXPECT_EQ(!rotor.rotctlRotorNameTextField()->isHidden(), c.url) << c.driver;
    // Read-back is checked with isEnabled and not isHidden: this menu is disabled where it does
    // not apply, while the ports and server fields are hidden.
    EXPECT_EQ(rotor.rotorReadbackPopUp()->isEnabled(), c.readBack) << c.driver;
  }
}

TEST_F(StationPreferencesTest, ChangesThatTouchTheOpenRadioCloseIt) {
  const StationPreferencePages pages = attach();
  RadioPreferences& radio = *pages.radio;
  SiteRec& site = shell->state.getSiteRec();
  // The UDP model needs no serial port, so the radio can be opened without an emulated device.
  choose(radio.radioPopUp(), radioModelTitle(kRadioDriverUdp));
  station.openCloseRadio(true);
  switched();
  ASSERT_TRUE(site.vfo_enabled);
  ASSERT_EQ(station.radioPortFileDescriptor(), 9932);

  // The same CI-V address typed again (any letter case) leaves the radio open.
  site.icomAddress = 0xA2;
  type(radio.icomAddress(), "a2");
  EXPECT_TRUE(site.vfo_enabled);
  EXPECT_EQ(beeps(), 0);
  // The S-meter and dial boxes change silently.
  radio.dialTrackingEnabled()->click();
  EXPECT_TRUE(site.vfo_enabled);

  // Another address: beep, the radio closes, the address applies and the settings are written.
  LogCapture log;
  // Set to false beforehand so that the true expected below must come from closing the radio.
  shell->state.mVFO().squelched = false;
  type(radio.icomAddress(), "7C");
  switched();
  EXPECT_FALSE(site.vfo_enabled);
  EXPECT_EQ(station.radioPortFileDescriptor(), -1);
  // The count was not reset since the start of the test, so 1 also proves that opening the radio
  // and clicking the dial box made no beep.
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(site.icomAddress, 0x7C);
  EXPECT_TRUE(shell->state.mVFO().squelched);
  EXPECT_EQ(defaults->integerForKey("icomAddress"), 0x7C);
  EXPECT_TRUE(log.contains("radioPrefsChanged: closing radio port:"));

  // Another model closes the open radio.
  station.openCloseRadio(true);
  switched();
  ASSERT_TRUE(site.vfo_enabled);
  // Drops the messages of the first closing, so the check below can match only what the change of
  // model logs.
  log.clear();
  choose(radio.radioPopUp(), radioModelTitle(3));
  switched();
  EXPECT_FALSE(site.vfo_enabled);
  EXPECT_TRUE(log.contains("radioDriverChanged: closing radio port:"));
  EXPECT_EQ(station.radioDriver(), 3);
  // With true as the fallback, a missing entry would fail. Closing must have stored the switch as
  // off.
  EXPECT_FALSE(defaults->boolForKey("vfo_enabled", true));
}

// The old model must still be in force while the port closes. If the new driver were set first,
// the radio would receive the closing frame of the FT-736 in place of the "SP0;" of the TS-790.
TEST_F(StationPreferencesTest, ANewModelClosesTheOpenRadioWithItsOwnClosingCommands) {
  PtyDevice dev;
  ASSERT_TRUE(dev.ok());
  const QString path = QString::fromStdString(dev.slavePath());
  // The emulator's path is entered as an extra port so that the port menu offers it and the stored
  // port name can be selected.
  defaults->setValue("bw_virtual_serial_port", path);
  defaults->setValue("radioport_name", path);
  defaults->setValue("radio_name", radioModelTitle(19));  // TS-790: "SP0;" on closing
  const StationPreferencePages pages = attach();
  station.openCloseRadio(true);
  switched();
  ASSERT_GE(station.radioPortFileDescriptor(), 0);

  // The handshake lines follow the boxes while the port is open.
  LogCapture log;
  pages.radio->dtrCB()->click();
  EXPECT_TRUE(log.contains("dtrRtsChanged:radio:[TS-790] fd:["));

  // Discards what was sent on opening and by the DTR click, so the searches below see only the
  // bytes written from the change of model on.
  dev.clearWritten();
  choose(pages.radio->radioPopUp(), radioModelTitle(0));  // FT-736: a binary frame on closing
  switched();
  EXPECT_EQ(station.radioPortFileDescriptor(), -1);
  EXPECT_FALSE(shell->state.getSiteRec().vfo_enabled);
  // Four bytes are the length of "SP0;". The emulator may receive them a little after the port was
  // closed, so the test waits up to two seconds before it looks.
  ASSERT_TRUE(dev.waitForBytes(4, std::chrono::milliseconds(2000)));
  EXPECT_NE(dev.writtenText().find("SP0;"), std::string::npos) << dev.writtenText();
  const PtyDevice::Bytes ft736Close = {0x00, 0x00, 0x00, 0x00, 0x80};
  const PtyDevice::Bytes written = dev.written();
  // search returns the end of the range when the sequence does not occur, so equality means that
  // the FT-736 frame was not sent.
  EXPECT_EQ(std::search(written.begin(), written.end(), ft736Close.begin(), ft736Close.end()), written.end());
  EXPECT_EQ(station.radioDriver(), 0);
}

TEST_F(StationPreferencesTest, FieldsOutOfRangeBeepAndAreLimited) {
  const StationPreferencePages pages = attach();
  const SiteRec& site = shell->state.getSiteRec();
  // The throttle is limited to 0 to 60. 75 becomes 60 and -1 becomes 0, text that is no number
  // counts as 0, and each of these beeps once. 12.5 is within the range and is taken silently.
  const struct {
    QString typed;
    double used;
    int beeps;
  } throttle[] = {{"75", 60, 1}, {"-1", 0, 1}, {"abc", 0, 1}, {"12.5", 12.5, 0}};
  for (const auto& c : throttle) {
    // Restarts the beep count, so each row is judged by its own beeps.
    views.calls.clear();
    type(pages.radio->uplinkFilterTextField(), c.typed);
    EXPECT_DOUBLE_EQ(site.uplinkFilter, c.used) << c.typed.toStdString();
    EXPECT_DOUBLE_EQ(defaults->doubleForKey("uplink_delay"), c.used);
    // The field must show the value in use and not what was typed: after "75" it reads "60", after
    // "abc" it reads "0".
    EXPECT_EQ(pages.radio->uplinkFilterTextField()->text(), QString::number(c.used));
    EXPECT_EQ(beeps(), c.beeps) << c.typed.toStdString();
  }
  // The advance may be negative and is limited to -60 to 60, so -75 becomes -60 while -12.5 is
  // kept.
  const struct {
    QString typed;
    double used;
  } advance[] = {{"75", 60}, {"-75", -60}, {"-12.5", -12.5}};
  for (const auto& c : advance) {
    type(pages.rotor->rotorPassAdvance(), c.typed);
    EXPECT_DOUBLE_EQ(site.rotorPassAdvance, c.used) << c.typed.toStdString();
    EXPECT_DOUBLE_EQ(defaults->doubleForKey("rotorPassAdvance"), c.used);
    EXPECT_EQ(pages.rotor->rotorPassAdvance()->text(), QString::number(c.used));
  }
}

TEST_F(StationPreferencesTest, RatePortsAndRotorChoices) {
  const StationPreferencePages pages = attach();
  SiteRec& site = shell->state.getSiteRec();
  choose(pages.radio->updatesPerSecondPopUp(), "4");
  EXPECT_DOUBLE_EQ(shell->state.radioUpdatesPerSecond(), 4.0);
  EXPECT_EQ(defaults->stringForKey("radio_updates_per_second"), "4");

  // Extra port paths join the port menus of both pages; the selection is kept.
  type(pages.radio->virtualPortTextField(), "/tmp/zm-vport-c");
  EXPECT_EQ(defaults->stringForKey("bw_virtual_serial_port"), "/tmp/zm-vport-c");
  EXPECT_GE(pages.radio->radioPortPopUp()->findText("/tmp/zm-vport-c"), 0);
  EXPECT_GE(pages.rotor->rotorPortPopUp()->findText("/tmp/zm-vport-c"), 0);
  choose(pages.radio->radioPortPopUp(), "/tmp/zm-vport-c");
  // The menu must take in the new path without losing the choice: /tmp/zm-vport-c is still in the
  // list and has to stay selected after /tmp/zm-vport-d is added.
  type(pages.radio->virtualPortTextField(), "/tmp/zm-vport-c,/tmp/zm-vport-d");
  EXPECT_EQ(pages.radio->radioPortPopUp()->currentText(), "/tmp/zm-vport-c");

  // Both flags are set first so that their clearing can be traced to the new dead spot. What was
  // noted about a crossing or a manual flip must not outlast the setting it belonged to.
  site.deadSpotCrossed = true;
  site.flip_manual = true;
  choose(pages.rotor->deadspotPopUp(), "North");
  EXPECT_EQ(site.deadSpotState, 2);
  EXPECT_FALSE(site.deadSpotCrossed);
  EXPECT_FALSE(site.flip_manual);
  choose(pages.rotor->filterPopUp(), "0.5");
  EXPECT_DOUBLE_EQ(site.rotor_filter, 0.5);
  choose(pages.rotor->rotorReadbackPopUp(), "0.0");
  // 0.0 is a valid choice and must arrive as zero, not be replaced by the 1.0 of a fresh
  // installation.
  EXPECT_DOUBLE_EQ(site.rotor_readback_interval, 0.0);
}

TEST_F(StationPreferencesTest, RotorChangesDisconnectButTheSameServerAddressDoesNot) {
  const StationPreferencePages pages = attach();
  RotorPreferences& rotor = *pages.rotor;
  SiteRec& site = shell->state.getSiteRec();
  // The address is stored while no rotor is open. It is the value that the repeated entry below is
  // compared with.
  type(rotor.rotctlUrlTextField(), "127.0.0.1:4533");
  EXPECT_EQ(defaults->stringForKey("rotctl_url"), "127.0.0.1:4533");
  choose(rotor.rotorPopUp(), rotorDriverTitle(kRotorDriverUdp));
  station.openCloseRotor(true);
  switched();
  ASSERT_TRUE(site.rotor_enabled);

  type(rotor.rotctlUrlTextField(), "127.0.0.1:4533");
  EXPECT_TRUE(site.rotor_enabled);
  EXPECT_EQ(beeps(), 0);
  // Park position and offsets change without disconnecting.
  rotor.siteAzOffset()->setValue(3.0);
  EXPECT_TRUE(site.rotor_enabled);
  EXPECT_DOUBLE_EQ(site.siteAzOffset, 3.0);

  LogCapture log;
  // A changed server address disconnects the open rotor even though this one is the UDP driver,
  // for which the address field is hidden. The 19 in the log line is the number of that driver.
  type(rotor.rotctlUrlTextField(), "127.0.0.1:4534");
  switched();
  EXPECT_FALSE(site.rotor_enabled);
  EXPECT_EQ(beeps(), 1);
  EXPECT_TRUE(log.contains("rotorPrefsChanged: closing rotor port:[19]"));
  EXPECT_EQ(defaults->stringForKey("rotctl_url"), "127.0.0.1:4534");

  station.openCloseRotor(true);
  switched();
  ASSERT_TRUE(site.rotor_enabled);
  choose(rotor.rotorBaudPopUp(), "4800");
  switched();
  EXPECT_FALSE(site.rotor_enabled);
  // One beep for the address and one for the baud rate. The baud rate disconnects the UDP rotor
  // too, although that driver uses no serial port.
  EXPECT_EQ(beeps(), 2);
}

// Leaves the controller and window to the test itself, because they have to be created at set
// points of the start-up sequence and not together with the fixture.
class StationPreferencesStartUpTest : public ShellTest {
 protected:
  // The hosts are locals of the test and have ended by the time this runs. The pointers to them
  // are cleared before the base fixture is taken down.
  ~StationPreferencesStartUpTest() override {
    fakeStationStart.real = nullptr;
    fakePreferences.real = nullptr;
  }
};

// Runs the start-up in its real order: awakeFromNib, window, pages, hosts, then the end of
// launching, and finally quit. The hosts must be linked before launching ends, since that step
// applies the settings through them.
TEST_F(StationPreferencesStartUpTest, StartUpAppliesTheStationSettingsAndQuitWritesThem) {
  defaults->setValue("radio_name", radioModelTitle(14));
  defaults->setValue("rotor_name", rotorDriverTitle(17));
  defaults->setValue("site_rotor_filter", "3.0");
  RecordingStationViews views;
  RecordingStationAnnouncer announcer;
  StationController station(*core, orbitController(), views, announcer);
  ASSERT_TRUE(shell->startUp.awakeFromNib());
  MainWindow window(shell.get());
  const StationPreferencePages pages = attachStationPreferences(*shell, station, *window.preferences());
  // The start-up and the quit reach the pages through the composition's hosts.
  StationStartHost start(station, *defaults);
  // The host keeps the address of the local pages, which is declared earlier and therefore
  // outlives both hosts.
  start.pages = &pages;
  fakeStationStart.real = &start;
  SettingsHost prefs(orbitController());
  prefs.stationPages = &pages;
  fakePreferences.real = &prefs;
  EXPECT_EQ(window.preferences()->tabs()->tabText(window.preferences()->tabs()->indexOf(pages.radio)), "Radio");
  EXPECT_EQ(window.preferences()->tabs()->tabText(window.preferences()->tabs()->indexOf(pages.rotor)), "Rotor");
  // A setting written after the window was attached is taken when start-up applies the settings.
  defaults->setValue("siteParkAz", 90.0f);
  shell->startUp.applicationDidFinishLaunching();
  const SiteRec& site = shell->state.getSiteRec();
  EXPECT_EQ(station.radioDriver(), 14);
  EXPECT_EQ(station.rotorDriver(), 17);
  EXPECT_DOUBLE_EQ(site.rotor_filter, 3.0);
  EXPECT_DOUBLE_EQ(site.siteParkAz, 90.0);
  // The control is checked as well as the site record, since both must take the value written
  // after the pages were attached.
  EXPECT_EQ(pages.rotor->siteParkAz()->value(), 90.0);

  pages.rotor->siteParkEl()->setValue(12.0);
  choose(pages.radio->radioBaudPopUp(), "4800");
  // Quitting must save on its own; the test makes no call to savePrefs. The park elevation and
  // baud rate just edited are stored together with settings that were only loaded, such as the
  // filter "3.0".
  shell->quit();
  EXPECT_DOUBLE_EQ(defaults->doubleForKey("siteParkEl"), 12.0);
  EXPECT_EQ(defaults->stringForKey("radiobaud"), "4800");
  EXPECT_EQ(defaults->stringForKey("radio_name"), radioModelTitle(14));
  EXPECT_EQ(defaults->stringForKey("site_rotor_filter"), "3.0");
}

}  // namespace
}  // namespace zm::test
