// Settings: defaults into the controls, the controls into the site record, and back into the
// defaults at quit.

#include "tests/app/ShellFixture.h"

using namespace zm;

namespace {

// Gives the tests a single call that carries stored values through the controls into the site
// record, on top of the shell fixture.
class SettingsTest : public test::ShellTest {
 protected:
  // Reads the stored settings as start-up does.
  void applyStored() {
    // The order matters: the first call fills the controls from the store and the second copies
    // the controls into the record. Swapped, the record would take the controls' earlier values.
    shell->settings.setUIStateFromPrefs();
    shell->settings.setVarsFromUI();
    shell->settings.loadPrefs();
  }
};

}  // namespace

TEST_F(SettingsTest, AnEmptyStoreGivesTheDefaults) {
  applyStored();
  const PrefsControls& c = shell->settings.controls();
  const SiteRec& site = shell->state.getSiteRec();
  EXPECT_EQ(c.callSign, "N0CALL");
  EXPECT_EQ(shell->state.stationCallSign(), "N0CALL");
  EXPECT_EQ(site.call_sign.get(), "N0CALL");
  EXPECT_EQ(c.overHorizon.title(), "-5");
  EXPECT_DOUBLE_EQ(site.overHorizonDegrees, -5.0);
  EXPECT_DOUBLE_EQ(site.warningMinutes, 1.0);
  EXPECT_DOUBLE_EQ(site.siteLatDegs, 0.0);
  EXPECT_DOUBLE_EQ(site.siteLongDegs, 0.0);
  EXPECT_DOUBLE_EQ(site.siteAltitude_M, 0.0);
  EXPECT_DOUBLE_EQ(site.siteMinElevDegs, 0.0);
  EXPECT_EQ(c.drawRate.selected, 1);
  // The record's rate is compared with the number in the selected menu title, so the two cannot
  // drift apart unnoticed.
  EXPECT_DOUBLE_EQ(site.drawRateFPS, c.drawRate.title().toDouble());
  EXPECT_TRUE(site.checkTX);
  EXPECT_TRUE(site.check_for_updates);
  EXPECT_TRUE(c.floatingPrefs);
  EXPECT_FALSE(site.displayKM);
  EXPECT_FALSE(site.wants_speech);
  EXPECT_FALSE(shell->state.radioDebug());
}

TEST_F(SettingsTest, StoredValuesReachTheRecord) {
  defaults->setValue("site_rotor_warning_minutes", 0.0);  // reads as one minute
  defaults->setValue("site_latitude", 12.5);
  defaults->setValue("site_longitude", 100.0);  // West
  defaults->setValue("siteAltitude", 350.0);
  defaults->setValue("over_horizon_degrees_2", "-3");
  defaults->setValue("drawRateFPS", 20.0);
  defaults->setValue("kilometers", 1);
  defaults->setValue("check_radio_in_transmit", false);
  defaults->setValue("userCallSign", "dl1abc");
  applyStored();
  const PrefsControls& c = shell->settings.controls();
  const SiteRec& site = shell->state.getSiteRec();
  EXPECT_DOUBLE_EQ(site.warningMinutes, 1.0);
  // The store and the record count West as positive, the control East: a stored 100 shows as -100
  // in the control and stays 100 in the record.
  EXPECT_DOUBLE_EQ(c.longitudeEast, -100.0);
  // Worked out: longitude -100 + 180 = 80, and 80 / 20 gives E with 0 left over, hence digit 0 and
  // letter a. Latitude 12.5 + 90 = 102.5 gives K, digit 2, and the remaining half degree is 12
  // steps of 1/24, letter m.
  EXPECT_EQ(c.gridSquare.toStdString(), "EK02am");
  EXPECT_DOUBLE_EQ(site.siteLongDegs, 100.0);
  EXPECT_NEAR(site.siteLatRads, 12.5 * M_PI / 180, 1e-12);
  EXPECT_NEAR(site.SinSiteLat, std::sin(12.5 * M_PI / 180), 1e-12);
  EXPECT_NEAR(site.siteAltitude_kM, 0.35, 1e-12);
  EXPECT_DOUBLE_EQ(site.overHorizonDegrees, -3.0);
  EXPECT_DOUBLE_EQ(site.drawRateFPS, 20.0);
  EXPECT_TRUE(site.displayKM);
  EXPECT_FALSE(site.checkTX);
  // Only the station's call sign is put in capitals; the control keeps the text as it was stored.
  EXPECT_EQ(shell->state.stationCallSign(), "DL1ABC");
  EXPECT_EQ(c.callSign, "dl1abc");
}

TEST_F(SettingsTest, AMissingMenuTitleLeavesTheSelection) {
  // Neither -99 nor 7 is a title in its menu, so both menus keep the selections an empty store
  // gives.
  defaults->setValue("over_horizon_degrees_2", "-99");
  defaults->setValue("drawRateFPS", 7.0);
  applyStored();
  EXPECT_EQ(shell->settings.controls().overHorizon.title(), "-5");
  EXPECT_EQ(shell->settings.controls().drawRate.selected, 1);
}

TEST_F(SettingsTest, WrittenAtQuitAndReadBackAtTheNextStart) {
  applyStored();
  PrefsControls& c = shell->settings.controls();
  c.callSign = "g4xyz";
  c.latitude = 51.5;
  c.longitudeEast = 10.0;  // East in the control, West positive in the store
  c.altitude = 120.5;
  c.warningMinutes = 3.0;
  c.speech = true;
  c.utc = true;
  c.overHorizon.selectTitle("-2");
  c.locationName = "Home";
  shell->state.setMainSatObj(test::satWithChannel("AO-91"));
  shell->state.setStartUpComplete(true);
  shell->quit();
  // The sign turns on the way out as well: 10 East in the control is stored as -10.
  EXPECT_DOUBLE_EQ(defaults->doubleForKey("site_longitude"), -10.0);
  EXPECT_EQ(defaults->stringForKey("userCallSign"), "g4xyz");
  // This name comes from the satellite object in the state, not from a control.
  EXPECT_EQ(defaults->stringForKey("main_sat_name"), "AO-91");

  // A new start reads the file afresh.
  test::FakeShell rig;
  AppShell& next = rig.shell;
  // loadPrefs() is not called here: the controls, the record's horizon and the capitalised call
  // sign are expected after these two steps alone.
  next.settings.setUIStateFromPrefs();
  next.settings.setVarsFromUI();
  const PrefsControls& r = next.settings.controls();
  EXPECT_EQ(r.callSign, "g4xyz");
  EXPECT_DOUBLE_EQ(r.latitude, 51.5);
  EXPECT_DOUBLE_EQ(r.longitudeEast, 10.0);
  EXPECT_DOUBLE_EQ(r.altitude, 120.5);
  EXPECT_DOUBLE_EQ(r.warningMinutes, 3.0);
  EXPECT_TRUE(r.speech);
  EXPECT_TRUE(r.utc);
  EXPECT_EQ(r.overHorizon.title(), "-2");
  EXPECT_EQ(r.locationName, "Home");
  EXPECT_DOUBLE_EQ(next.state.getSiteRec().overHorizonDegrees, -2.0);
  EXPECT_EQ(next.state.stationCallSign(), "G4XYZ");
}

TEST_F(SettingsTest, DebugSwitchesAndAppearanceAreStoredAtOnce) {
  shell->settings.controls().debugGateway = true;
  shell->settings.debugPrefsChanged();
  EXPECT_TRUE(defaults->boolForKey("debug_gateway"));
  EXPECT_TRUE(shell->state.gatewayDebug());

  // A reference, so each later change of appearance shows up in it without fetching the list
  // again.
  const std::vector<bool>& applied = fakePreferences.appearances;
  shell->settings.controls().appearance.selectTitle("System");
  shell->settings.darkWindowsChanged();
  // An entry is true for dark. "System" takes the system's present mode, which is light at this
  // point.
  EXPECT_EQ(applied, std::vector<bool>{false});
  shell->settings.interfaceModeChanged(true);  // the system turns dark
  EXPECT_EQ(applied, (std::vector<bool>{false, true}));
  EXPECT_EQ(defaults->stringForKey("zmfc_dark_windows_options"), "System");
  shell->settings.controls().appearance.selectTitle("Light");
  shell->settings.darkWindowsChanged();
  shell->settings.interfaceModeChanged(true);  // ignored unless "System"
  // Choosing "Light" adds the third entry; the system's second turn to dark adds none.
  EXPECT_EQ(applied, (std::vector<bool>{false, true, false}));
}
