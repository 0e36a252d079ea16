// The rotor tab driven by the station controller.

#include "station/ui/RotorPanel.h"

#include "tests/app/ShellFixture.h"

#include <QCheckBox>
#include <QDial>
#include <QLabel>
#include <QPushButton>

namespace zm::test {
namespace {

class RotorPanelTest : public ShellTest {};

TEST_F(RotorPanelTest, PanelFollowsTheTargetAndTheManualSlidersMoveIt) {
  StationController station(*shell);
  attachStationControl(*shell, station);
  RotorPanel panel;
  attachRotorPanel(station, panel);
  SiteRec& site = shell->state.getSiteRec();
  auto sat = satWithChannel("AO-7");
  const struct {
    double el;
    int slider;
  } cases[] = {{30, 300}, {135, 45}, {0, 270}, {90, 0}};
  for (const auto& c : cases) {
    site.rotor_az = 123.456;
    site.rotor_el = c.el;
    shell->hooks.updateRotorPanel(*sat);
    EXPECT_EQ(panel.elevationSlider()->value(), c.slider) << c.el;
  }
  EXPECT_EQ(panel.azimuthCalculated()->text(), "123.46");
  EXPECT_EQ(panel.azimuthSlider()->value(), 123);
  EXPECT_FALSE(panel.parkNowButton()->isEnabled());  // not connected

  // The operator's slider moves in manual mode: 300 is 30 degrees up, 180 snaps back to the horizon.
  int beeps = 0;
  station.views.beep = [&] { ++beeps; };
  panel.manualBox()->click();
  EXPECT_TRUE(site.rotor_manual);
  EXPECT_TRUE(defaults->boolForKey("rotor_manual"));
  panel.elevationSlider()->setValue(300);
  EXPECT_DOUBLE_EQ(site.rotor_el, 30.0);
  panel.elevationSlider()->setValue(180);
  EXPECT_DOUBLE_EQ(site.rotor_el, 0.0);
  EXPECT_EQ(panel.elevationSlider()->value(), 270);
  EXPECT_EQ(beeps, 1);
  // In manual mode the sliders stay where the operator put them.
  site.rotor_el = 60;
  shell->hooks.updateRotorPanel(*sat);
  EXPECT_EQ(panel.elevationSlider()->value(), 270);
}

TEST(RotorPanelState, MarkerShowsTheReadBackInTheSatellitesFrame) {
  SiteRec site;
  site.rotor_az_read = 10.0;
  site.rotor_el_read = 150.0;
  RotorPanelState s = rotorPanelState("AO-7", site, false, false);
  EXPECT_EQ(s.markerAzimuth, 2147483647);
  s = rotorPanelState("AO-7", site, true, true);
  EXPECT_EQ(s.markerAzimuth, 10);
  EXPECT_EQ(s.compassTitle, QString::fromUtf8("AO-7 \u21CB"));
  site.deadSpotState = 1;
  site.deadSpotCrossed = true;
  s = rotorPanelState("AO-7", site, true, true);
  EXPECT_EQ(s.markerAzimuth, 190);
  EXPECT_EQ(s.markerElevation, 30);
}

}  // namespace
}  // namespace zm::test
