// The radio tab's controls driven offscreen over a real station controller: steppers, slider, tweak
// zeroing, the beacon / lock / full Doppler / show Hz boxes and the shell's panel slots.

#include "station/ui/VFOPanel.h"

#include "shell/AppDefaults.h"
#include "shell/UdpReports.h"
#include "foundation/TimedLock.h"
#include "orbit/control/OrbitController.h"
#include "orbit/model/ChannelObject.h"
#include "station/radio/FrequencyTweaks.h"
#include "station/radio/RadioModels.h"
#include "station/ui/RotorPanel.h"
#include "foundation/ui/Stepper.h"
#include "station/ui/StationPanelViews.h"
#include "tests/app/ShellFixture.h"
#include "tests/support/FakeStationViews.h"
#include "tests/support/LogCapture.h"
#include "tests/support/UdpReceiver.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <thread>

namespace zm::test {
namespace {

// Drives the radio tab from its controls down to the channel offsets, the tuning record and the
// stored tweaks. The step rules are checked first as a table without a panel; the fixture tests
// then click and move a real panel attached to a station controller. A control changes the offsets
// of the selected channel, the frequencies are recalculated from them, and the fields follow.
// Calls made from another thread take effect when the main queue is pumped. A test that edits the
// channel directly has to refresh through the radio port before it relies on what the panel shows
// or enables.
TEST(VFOPanelRules, OffsetChangesFollowTheBeaconTheLockAndTheTransponder) {
  enum class Source { downStep, upStep, slider };
  const struct {
    Source source;
    bool beacon, locked, inverting;
    double be, rx, tx;  // offsets after a change of +0.001 MHz
  } cases[] = {
      {Source::downStep, false, false, false, 0, 0.001, 0},
      {Source::downStep, false, true, false, 0, 0.001, 0.001},
      {Source::downStep, false, true, true, 0, 0.001, -0.001},
      {Source::downStep, true, true, true, 0.001, 0, 0},
      {Source::upStep, false, false, true, 0, 0, 0.001},
      {Source::upStep, false, true, false, 0, 0.001, 0.001},
      {Source::upStep, false, true, true, 0, -0.001, 0.001},
      // The slider moves only the uplink without the lock, both sides with it.
      {Source::slider, false, false, true, 0, 0, 0.001},
      {Source::slider, false, true, false, 0, 0.001, 0.001},
      {Source::slider, false, true, true, 0, 0.001, -0.001},
      {Source::slider, true, true, true, 0.001, 0, 0},
  };
  // The row number goes into the failure messages, because the table entries have no names of
  // their own.
  int row = 0;
  for (const auto& c : cases) {
    ChannelObject ch("SSB");
    switch (c.source) {
      case Source::downStep: applyDownlinkStep(ch, 0.001, c.beacon, c.locked, c.inverting); break;
      // The uplink step takes no beacon flag; the panel refuses the step before it gets this far
      // while the beacon is on.
      case Source::upStep: applyUplinkStep(ch, 0.001, c.locked, c.inverting); break;
      case Source::slider: applySliderDelta(ch, 0.001, c.beacon, c.locked, c.inverting); break;
    }
    EXPECT_DOUBLE_EQ(ch.beOffset, c.be) << "row " << row;
    EXPECT_DOUBLE_EQ(ch.rxOffset, c.rx) << "row " << row;
    EXPECT_DOUBLE_EQ(ch.txOffset, c.tx) << "row " << row;
    ++row;
  }
}

// Fixture with a panel on a real controller and AO-7 as the main satellite, with its aos flag on.
// The channel has 145.96 MHz down and 435.25 MHz up. ch is the satellite's selected channel, so a
// test edits offsets and mode in place and the panel works on the same object.
class VFOPanelControlTest : public ShellTest {
 protected:
  VFOPanelControlTest() {
    station = std::make_unique<StationController>(*core, orbitController(), views, announcer);
    // The window views are built on the controller and wrapped by the recording views before the
    // panel exists. placePanels hands them the panel afterwards, with null for the rotor tab that
    // most of these tests do not need.
    windows = std::make_unique<StationPanelViews>(*station);
    views.wrap(windows.get());
    station->observeNotifications();
    panel = std::make_unique<VFOPanel>();
    attachVFOPanel(*station, *panel);
    windows->placePanels(panel.get(), nullptr);
    // Takes the place of the modifier keys. The lambda reads the member at each call, so a test
    // changes the step size simply by assigning to step.
    panel->stepHz = [this] { return step; };
    sat = satWithChannel("AO-7", 145.96, 435.25);
    sat->aos = true;
    shell->state.setMainSatObj(sat);
    ch = sat->selectedChannel();
  }
  // Closes a radio that a test left open and then lets queued work finish while the panel and the
  // controller still exist. The panel is destroyed before the controller it is attached to.
  ~VFOPanelControlTest() override {
    if (shell->state.getSiteRec().vfo_enabled) station->openCloseRadio(false);
    shell->drainQueues();
    settle();
    panel.reset();
    station.reset();
  }
  // The stored text lists offsets in MHz with six decimals and ends in a tab. The second number is
  // rxOffset and the third is txOffset, so a change of order here would swap the two sides when
  // read by position.
  QString storedTweaks() { return defaults->namedValue(kTweaksGroup, "AO-7").toString(); }

  RecordingStationViews views;
  RecordingStationAnnouncer announcer;
  std::unique_ptr<StationController> station;
  std::unique_ptr<StationPanelViews> windows;
  std::unique_ptr<VFOPanel> panel;
  SatellitePtr sat;
  ChannelPtr ch;
  int step = 100;
  int beeps() const { return views.beeps(); }
};

TEST_F(VFOPanelControlTest, SliderMovesTheOffsetFromItsLastPositionAndTheMainLoopReturnsIt) {
  VFORecord& vfo = shell->state.mVFO();
  // A slider move of 0.5 is 5 kHz on the uplink (no lock): retuned, shown and stored.
  panel->vfoSlider()->setValue(VFOPanel::kSliderScale / 2);
  EXPECT_NEAR(ch->txOffset, 0.005, 1e-12);
  EXPECT_DOUBLE_EQ(ch->rxOffset, 0.0);
  EXPECT_NEAR(vfo.up, 435.255, 1e-9);
  EXPECT_EQ(panel->uplinkField()->text(), "435.255.00");
  EXPECT_DOUBLE_EQ(panel->lastPosition(), 0.5);
  EXPECT_EQ(storedTweaks(), "0.000000 0.000000 0.005000\t");

  // The next move counts from the last position.
  panel->vfoSlider()->setValue(VFOPanel::kSliderScale * 3 / 4);
  // Only the difference counts: from 0.5 to 0.75 is 0.25, or 2.5 kHz, added to the 5 kHz already
  // there. Using the whole position would have given 12.5 kHz.
  EXPECT_NEAR(ch->txOffset, 0.0075, 1e-12);

  // The main loop's return to 0 comes from its own thread: applied on the main queue, offsets kept.
  std::thread([this] { station->radioPort().resetVFOSlider(); }).join();
  // The call has returned but the slider has not moved yet, which shows that the change waits for
  // the main queue.
  EXPECT_EQ(panel->vfoSlider()->value(), VFOPanel::kSliderScale * 3 / 4);
  mainQueue().pump();
  EXPECT_EQ(panel->vfoSlider()->value(), 0);
  // The last position has to return to 0 together with the slider. Otherwise the return would
  // count as a move of -0.75, and the next move would start from the wrong place.
  EXPECT_DOUBLE_EQ(panel->lastPosition(), 0.0);
  EXPECT_NEAR(ch->txOffset, 0.0075, 1e-12);
  panel->vfoSlider()->setValue(-VFOPanel::kSliderScale / 4);
  // From 0 to -0.25 is -2.5 kHz, so 0.0075 falls back to 0.005.
  EXPECT_NEAR(ch->txOffset, 0.005, 1e-12);

  // With the lock both sides move, the uplink against the downlink on an inverting transponder.
  ch->cMode = "JA_SSB";
  panel->vfoLocked()->click();
  // The slider stood at minus a quarter, so this is a move of +100 positions, which is worth 1
  // kHz. The downlink gains 0.001, and the inverting uplink drops from 0.005 to 0.004.
  panel->vfoSlider()->setValue(-VFOPanel::kSliderScale / 4 + 100);
  EXPECT_NEAR(ch->rxOffset, 0.001, 1e-12);
  EXPECT_NEAR(ch->txOffset, 0.004, 1e-12);
}

TEST_F(VFOPanelControlTest, SteppersMoveByTheModifierStepAndTheLockCarriesItOver) {
  ch->cMode = "JA_SSB";  // inverting
  VFORecord& vfo = shell->state.mVFO();
  // The record has to be recalculated after the mode change and before the panel refresh, which
  // shows the record's state in the description.
  station->radioPort().updateVFO(*sat, false);
  station->radioPort().updateVFOPanel(*sat);
  EXPECT_EQ(panel->description()->text(), "Inverting Transponder");
  panel->vfoLocked()->click();
  step = 1000;  // Control held
  panel->downlinkStepper()->stepBy(1);
  EXPECT_NEAR(ch->rxOffset, 0.001, 1e-12);
  EXPECT_NEAR(ch->txOffset, -0.001, 1e-12);
  // The stepper returns to 0 after a move, so it only supplies a direction; the amount comes from
  // stepHz and the total is kept in the channel offset.
  EXPECT_EQ(panel->downlinkStepper()->value(), 0);
  EXPECT_NEAR(vfo.down, 145.961, 1e-9);
  EXPECT_EQ(panel->downlinkField()->text(), "145.961.00");
  // The tweak field shows the hertz digit although the frequency fields next to it do not at this
  // point.
  EXPECT_EQ(panel->downlinkTweak()->text(), "0.001.000");
  EXPECT_EQ(storedTweaks(), "0.000000 0.001000 -0.001000\t");

  step = 10;  // Shift held
  panel->uplinkStepper()->stepBy(-1);
  // A step of -10 Hz takes the uplink from -0.001 to -0.00101, and the lock moves the inverting
  // downlink the other way to 0.00101.
  EXPECT_NEAR(ch->txOffset, -0.00101, 1e-12);
  EXPECT_NEAR(ch->rxOffset, 0.00101, 1e-12);
  EXPECT_EQ(panel->uplinkStepper()->value(), 0);

  // Listening to the beacon the uplink stepper only beeps.
  ch->beacon = 145.95;
  // The refresh enables the beacon box now that the channel has a beacon. Without it the box would
  // still be disabled and click() would do nothing.
  station->radioPort().updateVFOPanel(*sat);
  panel->beaconEnabled()->click();
  ASSERT_TRUE(shell->state.getSiteRec().listenForBeacon);
  EXPECT_TRUE(panel->uplinkStepper()->isHidden());
  // The handler is called directly because the stepper is hidden while the beacon is on.
  panel->uplinkClicked(1);
  EXPECT_EQ(beeps(), 1);
  EXPECT_NEAR(ch->txOffset, -0.00101, 1e-12);
  // The downlink stepper moves the beacon's offset alone.
  panel->downlinkStepper()->stepBy(1);
  // The step is still 10 Hz, so the beacon offset becomes 0.00001. The lock is also still on, yet
  // rxOffset keeps its value.
  EXPECT_NEAR(ch->beOffset, 0.00001, 1e-12);
  EXPECT_NEAR(ch->rxOffset, 0.00101, 1e-12);
}

TEST_F(VFOPanelControlTest, CheckBoxesSetTheRecordAndTheirSettings) {
  LogCapture log;
  SiteRec& site = shell->state.getSiteRec();
  // A beacon asked for on a channel without one: logged, the box stays checked, nothing stored.
  panel->beaconEnabled()->click();
  // The click gets through because no refresh has disabled the box yet, so the handler itself has
  // to deal with the absent beacon.
  EXPECT_TRUE(panel->beaconEnabled()->isChecked());
  EXPECT_TRUE(log.contains("beaconChanged:beacon requested with no beacon frequency"));
  EXPECT_FALSE(defaults->contains("beacon_enabled"));
  panel->beaconEnabled()->click();
  // The default of -1 separates a stored 0 from a key that was never written, which would
  // otherwise both read as 0.
  EXPECT_EQ(defaults->integerForKey("beacon_enabled", -1), 0);

  // With a beacon: the beacon rule tunes and the uplink side hides.
  EXPECT_FALSE(panel->beaconEnabled()->isEnabled());  // the channel has none
  ch->beacon = 145.95;
  station->radioPort().updateVFOPanel(*sat);
  ASSERT_TRUE(panel->beaconEnabled()->isEnabled());
  panel->beaconEnabled()->click();
  EXPECT_EQ(defaults->integerForKey("beacon_enabled"), 1);
  // The downlink now follows the beacon's 145.95 instead of the channel's 145.96.
  EXPECT_DOUBLE_EQ(shell->state.mVFO().down, 145.95);
  EXPECT_TRUE(panel->uplinkField()->isHidden());
  // The shell's switch-off (a new satellite without a beacon), also from another thread.
  std::thread([this] { station->radioPort().turnBeaconSwitchOff(); }).join();
  mainQueue().pump();
  EXPECT_FALSE(panel->beaconEnabled()->isChecked());
  EXPECT_FALSE(site.listenForBeacon);
  EXPECT_EQ(defaults->integerForKey("beacon_enabled", -1), 0);

  // VFO lock from the box and from the menu item, which toggles and moves the box.
  panel->vfoLocked()->click();
  EXPECT_TRUE(site.vfo_locked);
  EXPECT_TRUE(panel->vfoLockedMenuItem()->isChecked());
  EXPECT_EQ(defaults->integerForKey("vfo_locked"), 1);
  // The menu item was already checked by the box, so triggering it turns the lock off and
  // exercises the path from menu to box.
  panel->vfoLockedMenuItem()->trigger();
  EXPECT_FALSE(site.vfo_locked);
  EXPECT_FALSE(panel->vfoLocked()->isChecked());
  EXPECT_EQ(defaults->integerForKey("vfo_locked", -1), 0);
  EXPECT_TRUE(log.contains("vfoLockChanged:menuitem:0"));

  // Full Doppler: usable on an inverting transponder only; on a linear one it reads checked.
  station->radioPort().updateVFOPanel(*sat);
  EXPECT_FALSE(panel->fullDopplerTuning()->isEnabled());
  // The check mark on a linear channel is for display only: once the channel inverts, the box
  // below reads unchecked again until it is clicked.
  EXPECT_TRUE(panel->fullDopplerTuning()->isChecked());
  ch->cMode = "JA_SSB";
  station->radioPort().updateVFO(*sat, false);
  station->radioPort().updateVFOPanel(*sat);
  ASSERT_TRUE(panel->fullDopplerTuning()->isEnabled());
  EXPECT_FALSE(panel->fullDopplerTuning()->isChecked());
  panel->fullDopplerTuning()->click();
  EXPECT_TRUE(site.fullDopplerTuning);
  EXPECT_EQ(defaults->integerForKey("full_doppler_tuning"), 1);
  EXPECT_FALSE(panel->fullDopplerTuning()->toolTip().isEmpty());

  // Show Hz: the frequency fields gain the hertz digit.
  ch->rxOffset = 0.000123;
  // Setting the offset alone tunes nothing, so the record is recalculated here. The click on the
  // box then redraws the fields, and 145.96 plus 123 Hz reads 145.960.123.
  station->radioPort().updateVFO(*sat, false);
  panel->showHzCB()->click();
  EXPECT_TRUE(defaults->boolForKey("show_hertz"));
  EXPECT_EQ(panel->downlinkField()->text(), "145.960.123");

  // A new panel takes the stored choices.
  VFOPanel again;
  // The live flag and the stored one are made to disagree, so a lock that is on after attaching
  // can only have come from the settings.
  site.vfo_locked = false;
  defaults->setValue("vfo_locked", 1);
  attachVFOPanel(*station, again);
  EXPECT_TRUE(site.vfo_locked);
  EXPECT_TRUE(again.vfoLocked()->isChecked());
  EXPECT_TRUE(again.showHzCB()->isChecked());
  EXPECT_TRUE(again.fullDopplerTuning()->isChecked());
}

TEST_F(VFOPanelControlTest, ZeroTweaksClearsTheSelectedChannelAndFlashesTheFields) {
  LogCapture log;
  ch->rxOffset = 0.002;
  ch->txOffset = -0.002;
  ch->beOffset = 0.001;
  panel->clearTweaks()->click();
  EXPECT_DOUBLE_EQ(ch->rxOffset, 0.0);
  EXPECT_DOUBLE_EQ(ch->txOffset, 0.0);
  EXPECT_DOUBLE_EQ(ch->beOffset, 0.0);
  EXPECT_EQ(storedTweaks(), "0.000000 0.000000 0.000000\t");
  EXPECT_TRUE(log.contains("tweaksClicked:zero tweaks for:AO-7"));
  // Zeroing also retunes: the downlink is back on the nominal 145.96 without a separate call to
  // the radio port.
  EXPECT_DOUBLE_EQ(shell->state.mVFO().down, 145.96);
  // The tweak fields blink for 0.2 s.
  EXPECT_TRUE(panel->downlinkTweak()->isHidden());
  EXPECT_TRUE(panel->uplinkTweak()->isHidden());
  // The test clock is moved past the 0.2 s, and the pump then runs the work that shows the fields
  // again.
  clock.advance(0.25);
  mainQueue().pump();
  EXPECT_FALSE(panel->downlinkTweak()->isHidden());
  EXPECT_FALSE(panel->uplinkTweak()->isHidden());

  shell->state.setMainSatObj(nullptr);
  panel->clearTweaks()->click();
  EXPECT_EQ(beeps(), 1);
  EXPECT_TRUE(log.contains("tweaksClicked:Error:no satellite selected"));
  // This satellite has no channels, which is a different failure from having no satellite: the log
  // names it, and the beep count, which runs on, reaches 2.
  auto bare = std::make_shared<SatelliteObject>("BARE");
  shell->state.setMainSatObj(bare);
  panel->clearTweaks()->click();
  EXPECT_EQ(beeps(), 2);
  EXPECT_TRUE(log.contains("tweaksClicked:zero tweaks for:BARE Error:no selected channel"));
}

TEST_F(VFOPanelControlTest, ZeroTweaksTurnsGreenWhileTheDialIsReadBack) {
  int reader = -1;
  // Takes the first driver number whose dial can be read back, so the test is not tied to one
  // radio model.
  for (int d = 0; d < 40 && reader < 0; ++d)
    if (radioCanReadTuningDial(d)) reader = d;
  ASSERT_GE(reader, 0);
  station->setRadioDriver(reader);
  SiteRec& site = shell->state.getSiteRec();
  site.dial_tracking_enabled = true;
  // The lambda refreshes the panel before it reads the property, so each check sees the mode,
  // setting and driver assigned just before it.
  const auto green = [this] {
    station->radioPort().updateVFOPanel(*sat);
    return panel->clearTweaks()->property("dialTracking").toBool();
  };
  ch->cMode = "JA_SSB";
  EXPECT_TRUE(green());
  ch->cMode = "J_FM";  // FM dials are not read back
  EXPECT_FALSE(green());
  ch->cMode = "JA_SSB";
  site.dial_tracking_enabled = false;
  EXPECT_FALSE(green());
  site.dial_tracking_enabled = true;
  station->setRadioDriver(kRadioDriverUdp);
  // The mode and the setting still allow tracking here, so the driver alone turns the colour off.
  EXPECT_FALSE(green());
}

TEST_F(VFOPanelControlTest, BetweenPassesTheBeaconIsOffAndTheFieldsShowTheParkingChannel) {
  SiteRec& site = shell->state.getSiteRec();
  ch->beacon = 145.95;
  station->radioPort().updateVFOPanel(*sat);
  panel->beaconEnabled()->click();
  ASSERT_TRUE(site.listenForBeacon);
  sat->aos = false;
  // The catalogue's "BetweenPasses" entry is on.
  QFile modes(shell->app.paths().userModesPath);
  ASSERT_TRUE(modes.open(QIODevice::WriteOnly));
  modes.write("Satellite:\tBetweenPasses\nChannel:\tPark\nUplink:\t435.0\nDownlink:\t145.8\nEnabled:\t1\nPriority:\t5\n\n");
  // The file has to be closed before readAllModes so that the buffered text is on disk when the
  // catalogue is read.
  modes.close();
  orbitController().readAllModes();
  ASSERT_TRUE(station->betweenPassesEnabled());
  ASSERT_TRUE(station->betweenPassesChannel());
  // One refresh does all of it: it clears the beacon request in the record, unchecks and disables
  // the box, stores 0 and shows the parking frequencies.
  station->radioPort().updateVFOPanel(*sat);
  EXPECT_FALSE(site.listenForBeacon);
  EXPECT_FALSE(panel->beaconEnabled()->isChecked());
  EXPECT_FALSE(panel->beaconEnabled()->isEnabled());
  EXPECT_EQ(defaults->integerForKey("beacon_enabled", -1), 0);
  EXPECT_EQ(panel->downlinkField()->text(), "145.800.00");
  EXPECT_EQ(panel->uplinkField()->text(), "435.000.00");
  EXPECT_FALSE(panel->uplinkField()->isHidden());
}

TEST_F(VFOPanelControlTest, RestoringDefaultModesZeroesEveryCataloguedSatellitesTweaks) {
  auto other = satWithChannel("FO-29");
  // The count starts at 0 so that the 1 expected below can only come from restoring the modes.
  other->numberOfActiveChannels = 0;
  ch->rxOffset = 0.003;
  {
    // The satellite list is shared, so it is replaced under its lock. The block releases the lock
    // before the listener is called.
    std::lock_guard<Lock> lock(*shell->app.allSatsArrayLock());
    shell->app.allSatellitesArrayLocked() = {sat, other};
  }
  orbitController().listener().zeroAndSaveTweaks();
  EXPECT_DOUBLE_EQ(ch->rxOffset, 0.0);
  EXPECT_EQ(storedTweaks(), "0.000000 0.000000 0.000000\t");
  EXPECT_EQ(other->numberOfActiveChannels, 1);
  // This satellite is not the selected one, so its stored entry shows that the whole catalogue is
  // covered.
  EXPECT_TRUE(defaults->containsNamed(kTweaksGroup, "FO-29"));
}

TEST_F(VFOPanelControlTest, ShellSlotsShowErrorsAndNamesOnBothPanels) {
  RotorPanel rotor;
  attachRotorPanel(*station, rotor);
  std::thread([this] { station->radioPort().showRadioErrors(7); }).join();
  mainQueue().pump();
  EXPECT_EQ(panel->radioErrors()->text(), "7");

  // The composition hands both tabs the name after the main window (tests/station/test_station_program).
  panel->displaySatName(sat.get());
  rotor.displaySatName(sat.get());
  EXPECT_EQ(panel->satName()->text(), "AO-7");
  EXPECT_EQ(rotor.satName()->text(), "AO-7");
  EXPECT_TRUE(panel->satName()->styleSheet().contains("color"));
  sat->aos = false;
  rotor.displaySatName(sat.get());
  // The colour belongs to a satellite whose aos flag is on; with the flag off the label has no
  // style sheet at all.
  EXPECT_TRUE(rotor.satName()->styleSheet().isEmpty());
  panel->displaySatName(nullptr);
  // A null satellite is accepted and shows a placeholder text.
  EXPECT_EQ(panel->satName()->text(), "Sat?");

  station->radioPort().updateVFOPanel(*sat);
  EXPECT_EQ(panel->modeName()->text(), "FM");
}

TEST_F(VFOPanelControlTest, UdpRadioIsRetunedByTheSlider) {
  setBroadcastIp("127.255.255.255");
  UdpReceiver rx;  // a free port, named in the settings
  ASSERT_TRUE(rx.ok());
  appDefaults().setValue(kReportPortKey, rx.port());
  station->setRadioDriver(kRadioDriverUdp);
  station->openCloseRadio(true);
  shell->drainQueues();
  station->radioPort().updateVFO(*sat, true);
  // Receiving here also takes the first report out of the way, so the next receive gets the one
  // caused by the slider.
  EXPECT_NE(rx.receive().find("Up MHz:435.25000"), std::string::npos);
  panel->vfoSlider()->setValue(VFOPanel::kSliderScale / 10);  // +1 kHz on the uplink
  const std::string report = rx.receive();
  EXPECT_NE(report.find("Up MHz:435.25100"), std::string::npos) << report;
  // The lock is off, so the slider's 1 kHz must leave the reported downlink unchanged.
  EXPECT_NE(report.find("Down Mhz:145.96000"), std::string::npos) << report;
  station->openCloseRadio(false);
  shell->drainQueues();
  setBroadcastIp({});
}

}  // namespace
}  // namespace zm::test
