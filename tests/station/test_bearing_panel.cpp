// The bearing window: fed by the rotor panel's update and the moon messages, a click parks the
// rotor at the clicked bearing, and its visibility and floating are kept in the settings.

#include "station/ui/BearingPanel.h"

#include "app/ui/PreferencesWindow.h"
#include "maps/ui/BWCompassView.h"
#include "station/control/StationController.h"
#include "station/ui/RotorPanel.h"
#include "station/ui/RotorPreferences.h"
#include "station/ui/StationPanelViews.h"
#include "station/ui/StationPreferences.h"
#include "tests/app/ShellFixture.h"
#include "tests/support/FakeStationViews.h"
#include "tests/support/LogCapture.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMouseEvent>

namespace zm::test {
namespace {

class BearingPanelTest : public ShellTest {
 protected:
  BearingPanelTest() : prefs(shell->settings), panel(shell->defaults) {
    station.observeNotifications();
    pages = attachStationPreferences(*shell, station, prefs);
    attachRotorPanel(station, rotorPanel);
    attachBearingPanel(station, panel, pages.rotor);
    views.wrap(&windows);
    windows.placePanels(nullptr, &rotorPanel);
    windows.placeBearing(&panel);
    panel.resize(300, 340);
    panel.show();
  }
  void settle() {
    for (int i = 0; i < 5; ++i) {
      mainQueue().pump();
      QCoreApplication::processEvents();
    }
  }

  RecordingStationViews views;
  RecordingStationAnnouncer announcer;
  StationController station{*core, orbitController(), views, announcer};
  StationPanelViews windows{station};
  PreferencesWindow prefs;
  StationPreferencePages pages;
  RotorPanel rotorPanel;
  BearingPanel panel;
};

TEST_F(BearingPanelTest, ShowsTheSatelliteTheMoonAndTheRotor) {
  auto sat = satWithChannel("AO-7");
  sat->azimuthDegs = 123.4;
  sat->elevationDegs = 21.6;
  sat->satRange = 1500;
  station.rotorPort().updateRotorPanel(*sat);
  settle();
  EXPECT_EQ(panel.compass()->titleText(), "AO-7");
  EXPECT_TRUE(panel.compassText()->text().startsWith(QString::fromUtf8("123\u00B0/22\u00B0"))) << panel.compassText()->text().toStdString();
  EXPECT_EQ(rotorPanel.azimuthCalculated()->text().isEmpty(), false) << "the rotor tab still gets its update";

  // The moon companion's rotation request names its own target.
  station.views().compass(200.0, 10.0, 384400.0, "Moon");
  settle();
  EXPECT_EQ(panel.compass()->titleText(), "Moon");
}

TEST_F(BearingPanelTest, AClickParksTheRotorAtTheClickedBearing) {
  LogCapture log;
  const QSize size = panel.compass()->size();
  // Straight to the right of the centre is due east.
  const QPointF at(size.width() - 2, size.height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, at, panel.compass()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(panel.compass(), &press);
  settle();
  EXPECT_DOUBLE_EQ(pages.rotor->siteParkAz()->value(), 90.0);
  EXPECT_DOUBLE_EQ(shell->state.getSiteRec().siteParkAz, 90.0);
  EXPECT_TRUE(log.contains("parkNow"));
}

TEST_F(BearingPanelTest, VisibilityAndFloatingAreStored) {
  panel.openBearingHUD();
  EXPECT_TRUE(shell->defaults.boolForKey("bearing_panel_visible"));
  panel.close();
  EXPECT_FALSE(shell->defaults.boolForKey("bearing_panel_visible"));

  // Closed by the quit: it opens again at the next start.
  panel.openBearingHUD();
  panel.setQuitting(true);
  panel.close();
  EXPECT_TRUE(shell->defaults.boolForKey("bearing_panel_visible"));
  panel.setQuitting(false);

  // In the background it hides unless it floats, and comes back with the program.
  panel.openBearingHUD();
  panel.applicationActive(false);
  EXPECT_FALSE(panel.isVisible());
  panel.applicationActive(true);
  EXPECT_TRUE(panel.isVisible());
  panel.floatingBearingCheckBox()->setChecked(true);
  EXPECT_TRUE(shell->defaults.boolForKey("float_bearing_display"));
  panel.applicationActive(false);
  EXPECT_TRUE(panel.isVisible());
}

}  // namespace
}  // namespace zm::test
