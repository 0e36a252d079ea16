// The rotor tab driven by the station controller.

#include "station/ui/RotorPanel.h"

#include "shell/AppDefaults.h"
#include "shell/UdpReports.h"
#include "station/rotor/RotorCaps.h"
#include "foundation/ui/DoubleSlider.h"
#include "station/ui/StationPanelViews.h"
#include "tests/app/ShellFixture.h"
#include "tests/support/UdpReceiver.h"
#include "tests/support/FakeStationViews.h"

#include <QAbstractSlider>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace zm::test {
namespace {

// Drives the rotor tab from both ends: the controller writes the target into the site record and
// refreshes the panel, and the operator's clicks and drags change the same record. Tests without
// the fixture check the functions that turn a record into marker positions and texts. The
// connected case opens a UDP rotor, so its queues must be drained and the main queue pumped before
// the panel shows the connection. Switch settings are also stored, and a newly attached panel
// starts from them.
class RotorPanelTest : public ShellTest {};

// The operator drags a dial of 0..360 to a value.
void dragDial(ui::DoubleSlider* dial, double value) {
  QAbstractSlider* control = dial->control();
  // Degrees are scaled to the control's own integer range, so the helper does not depend on its
  // resolution. Rounding matters because the cast alone would cut the fraction off and could land
  // one position low.
  control->setValue(static_cast<int>(std::lround(value / 360.0 * control->maximum())));
}

TEST_F(RotorPanelTest, PanelFollowsTheTargetAndTheManualSlidersMoveIt) {
  RecordingStationViews views;
  RecordingStationAnnouncer announcer;
  StationController station(*core, orbitController(), views, announcer);
  StationPanelViews windows(station);
  views.wrap(&windows);
  station.observeNotifications();
  RotorPanel panel;
  attachRotorPanel(station, panel);
  windows.placePanels(nullptr, &panel);
  SiteRec& site = shell->state.getSiteRec();
  auto sat = satWithChannel("AO-7");
  // The elevation dial has the horizon at 270 and straight up at 0, so the position is (elevation
  // + 270) modulo 360. For 135 degrees that is 405 - 360 = 45.
  const struct {
    double el;
    int slider;
  } cases[] = {{30, 300}, {135, 45}, {0, 270}, {90, 0}};
  for (const auto& c : cases) {
    site.rotor_az = 123.456;
    site.rotor_el = c.el;
    station.rotorPort().updateRotorPanel(*sat);
    EXPECT_EQ(panel.elevationSlider()->value(), c.slider) << c.el;
  }
  EXPECT_EQ(panel.azimuthCalculated()->text(), "123.46");
  // The text keeps two decimals, but the dial takes whole degrees, so 123.456 shows as 123.46 and
  // sits at 123.
  EXPECT_EQ(panel.azimuthSlider()->value(), 123);
  EXPECT_FALSE(panel.parkNowButton()->isEnabled());  // not connected

  // The operator's slider moves in manual mode: 300 is 30 degrees up, 180 snaps back to the horizon.
  views.calls.clear();
  // One click has to change both the live record and the stored setting; the two checks below
  // cover one each.
  panel.manualBox()->click();
  EXPECT_TRUE(site.rotor_manual);
  EXPECT_TRUE(defaults->boolForKey("rotor_manual"));
  dragDial(panel.elevationSlider(), 300);
  EXPECT_DOUBLE_EQ(site.rotor_el, 30.0);
  // Position 180 would mean an elevation of -90, below the horizon, so the target becomes 0 and
  // the dial itself is moved to 270.
  dragDial(panel.elevationSlider(), 180);
  EXPECT_DOUBLE_EQ(site.rotor_el, 0.0);
  EXPECT_EQ(panel.elevationSlider()->value(), 270);
  // The recorded calls were cleared before the click, so this count covers just the click and the
  // two drags.
  EXPECT_EQ(views.beeps(), 1);
  // In manual mode the sliders stay where the operator put them.
  site.rotor_el = 60;
  station.rotorPort().updateRotorPanel(*sat);
  // An elevation of 60 would put the dial at 330 if the refresh still followed the record.
  EXPECT_EQ(panel.elevationSlider()->value(), 270);
}

TEST(RotorPanelState, MarkerShowsTheReadBackInTheSatellitesFrame) {
  SiteRec site;
  site.rotor_az_read = 10.0;
  site.rotor_el_read = 150.0;
  RotorPanelState s = rotorPanelState("AO-7", site, false, false);
  // Here the azimuth is the largest 32-bit int instead of a bearing, so code that draws the marker
  // must not treat it as degrees.
  EXPECT_EQ(s.markerAzimuth, 2147483647);
  s = rotorPanelState("AO-7", site, true, true);
  EXPECT_EQ(s.markerAzimuth, 10);
  EXPECT_EQ(s.compassTitle, QString::fromUtf8("AO-7 \u21CB"));
  site.deadSpotState = 1;
  site.deadSpotCrossed = true;
  s = rotorPanelState("AO-7", site, true, true);
  // Once the dead spot is crossed the read-back is turned to the other side: azimuth 10 + 180 =
  // 190 and elevation 180 - 150 = 30. Before that the azimuth 10 was passed on as read.
  EXPECT_EQ(s.markerAzimuth, 190);
  EXPECT_EQ(s.markerElevation, 30);
}

TEST(RotorTaskTexts, PassTextsInKilometresOrMilesAndTheFlipState) {
  SatelliteObject sat("AO-7");
  sat.satAltitude = 800.0;
  sat.satVelocity = 7.0;
  sat.satRange = 1234.6;
  sat.maxElevation = 45.5;
  SiteRec site;
  site.displayKM = true;
  RotorTaskTexts t = rotorTaskTexts(&sat, site, false, 3);
  EXPECT_EQ(t.errors, "3");
  EXPECT_EQ(t.altitude, "Altitude: 800 km");
  EXPECT_EQ(t.velocity, "Velocity: 7.00 km/sec");
  EXPECT_EQ(t.maxElevation, "Max Elevation: 45.50");
  // The range is rounded to whole units and grouped by thousands, so 1234.6 becomes 1,235.
  EXPECT_EQ(t.range, "Range: 1,235 km");
  EXPECT_EQ(t.flipped, "Not Flipped");
  site.displayKM = false;
  t = rotorTaskTexts(&sat, site, true, 0);
  // Miles are the kilometre values times about 0.6214: 7.0 gives 4.35 and 800 gives 497.
  EXPECT_EQ(t.velocity, "Velocity: 4.35 mi/sec");
  EXPECT_EQ(t.altitude, "Altitude: 497 mi");
  EXPECT_EQ(t.flipped, "Flipped");
  site.rotor_manual = true;
  // Manual mode overrides the flip state, which is still passed as true.
  EXPECT_EQ(rotorTaskTexts(&sat, site, true, 0).flipped, "Manual");
  t = rotorTaskTexts(nullptr, site, false, 5);
  // The error count does not depend on a satellite, so it is filled in even when the pointer is
  // null.
  EXPECT_FALSE(t.hasSatellite);
  EXPECT_EQ(t.errors, "5");
}

TEST_F(RotorPanelTest, SwitchesParkFlipAndStopWorkTheConnectedRotor) {
  setBroadcastIp("127.255.255.255");  // the UDP rotor's reports stay on this machine
  UdpReceiver reports;                 // on a free port of this test's
  // The port is stored before the menu command opens the rotor, so the reports go to this test's
  // receiver.
  appDefaults().setValue(kReportPortKey, reports.port());
  RecordingStationViews views;
  RecordingStationAnnouncer announcer;
  StationController station(*core, orbitController(), views, announcer);
  StationPanelViews windows(station);
  views.wrap(&windows);
  station.observeNotifications();
  RotorPanel panel;
  attachRotorPanel(station, panel);
  windows.placePanels(nullptr, &panel);
  SiteRec& site = shell->state.getSiteRec();
  site.overHorizonDegrees = 0.0;
  site.deadSpotState = 0;
  auto sat = satWithChannel("AO-7");
  sat->aos = false;
  sat->azimuthDegs = 100.0;
  sat->elevationDegs = -10.0;
  shell->state.setMainSatObj(sat);
  station.setRotorDriver(kRotorDriverUdp, "UDP Rotor");

  // The park controls wait for a connection; the menu command clicks the switch.
  station.rotorPort().updateRotorPanel(*sat);
  EXPECT_FALSE(panel.parkBox()->isEnabled());
  EXPECT_FALSE(panel.parkMenuItem()->isEnabled());
  panel.rotorMenuItem()->trigger();
  shell->drainQueues();  // the rotor opens on its queue and the panel shows it
  mainQueue().pump();
  ASSERT_TRUE(site.rotor_enabled);
  EXPECT_TRUE(panel.connectBox()->isChecked());
  station.rotorPort().updateRotorPanel(*sat);
  EXPECT_TRUE(panel.parkBox()->isEnabled());
  EXPECT_TRUE(panel.parkMenuItem()->isEnabled());
  panel.parkBox()->click();
  EXPECT_TRUE(site.park);
  EXPECT_TRUE(defaults->boolForKey("park"));

  // The manual flip before the pass points the rotor again for the other side.
  panel.rotorTask();
  // The flip can be used here because dead-spot handling is off and the pass has not begun.
  EXPECT_TRUE(panel.flipButton()->isEnabled());
  EXPECT_EQ(panel.flippedText()->text(), "Not Flipped");
  panel.flipButton()->click();
  EXPECT_TRUE(site.flip_manual);
  // The expected azimuth comes from flippedAzEl itself, so this shows that the click re-aims the
  // rotor from 100 and -10, not that the flip arithmetic is right.
  EXPECT_DOUBLE_EQ(site.rotor_az, flippedAzEl(100.0, -10.0).azimuth);
  // The click updates the text by itself; rotorTask has not run again in between.
  EXPECT_EQ(panel.flippedText()->text(), "Flipped");
  EXPECT_EQ(panel.rotorErrorTotal()->text(), "0");
  // Automatic dead-spot handling takes the flip over (the preferences clear it).
  site.deadSpotState = 1;
  site.flip_manual = false;
  panel.rotorTask();
  EXPECT_FALSE(panel.flipButton()->isEnabled());
  // rotorTask takes the checked state from flip_manual, so clearing the record also releases the
  // button.
  EXPECT_FALSE(panel.flipButton()->isChecked());

  // Stop disconnects.
  panel.stopButton()->click();
  EXPECT_FALSE(site.rotor_enabled);
  EXPECT_FALSE(panel.connectBox()->isChecked());
  EXPECT_FALSE(panel.rotorMenuItem()->isChecked());

  // A new panel takes the stored switches.
  site.park = false;
  panel.manualBox()->click();
  RotorPanel again;
  attachRotorPanel(station, again);
  windows.placePanels(nullptr, &again);
  EXPECT_TRUE(site.park);
  EXPECT_TRUE(again.parkBox()->isChecked());
  EXPECT_TRUE(again.manualBox()->isChecked());
  // The broadcast address is set through a free function and outlives the fixture, so it is
  // cleared for the tests that follow.
  setBroadcastIp({});
}

}  // namespace
}  // namespace zm::test
