// The main window shows the main satellite, its channels, the clock and the status texts; the
// preferences window edits the settings' working copy and the site record follows.

#include "app/ui/MainWindow.h"
#include "app/ui/PreferencesWindow.h"
#include "foundation/ui/DoubleSlider.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/app/ShellFixture.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSlider>

using namespace zm;

namespace {

class WindowsTest : public test::ShellTest {
 protected:
  void SetUp() override {
    window = test::makeMainWindow(*shell, statusHost);
  }
  void TearDown() override {
    mainQueue().pump();
    window.reset();
  }
  std::unique_ptr<MainWindow> window;
};

}  // namespace

TEST_F(WindowsTest, MainWindowShowsTheSatelliteItsChannelsAndTheClock) {
  auto sat = test::satWithChannel("AO-91");
  auto ssb = std::make_shared<ChannelObject>("SSB");
  sat->setModes({sat->modes()->front(), ssb});
  sat->numberOfActiveChannels = 2;
  shell->state.setMainSatObj(sat);
  shell->state.setStationCallSign("G4XYZ");
  shell->tick.handleNewSatellite(sat);
  EXPECT_EQ(window->satNameLabel()->text(), "AO-91");
  EXPECT_EQ(window->windowTitle(), "Zelmora: AO-91");
  ASSERT_EQ(window->channelPopup()->count(), 2);
  EXPECT_EQ(window->channelPopup()->itemText(1), "SSB");

  // Choosing a channel selects it in the satellite at once; the radio's queue is drained for a
  // second, then the new channel is tuned and remembered under the satellite's name.
  const auto radioCalls = [this] {
    std::vector<std::string> seen;
    for (const std::string& c : calls.calls())
      if (c == "resetVFOSlider" || c.rfind("drainRadioSerialQueue:", 0) == 0 || c.rfind("updateVFO:", 0) == 0)
        seen.push_back(c);
    return seen;
  };
  calls.clear();
  window->channelPopup()->setCurrentIndex(1);
  EXPECT_EQ(sat->selectedModeIndex, 1);
  EXPECT_EQ(radioCalls(), (std::vector<std::string>{"resetVFOSlider", "drainRadioSerialQueue:YES"}));
  EXPECT_FALSE(defaults->namedValue(kSelectedChannelGroup, "AO-91").isValid());
  clock.advance(2.0);  // past the second's wait, and the virtual clock stays on an even second
  mainQueue().pump();
  EXPECT_EQ(radioCalls(), (std::vector<std::string>{"resetVFOSlider", "drainRadioSerialQueue:YES",
                                                    "drainRadioSerialQueue:NO", "updateVFO:YES"}));
  EXPECT_EQ(defaults->namedValue(kSelectedChannelGroup, "AO-91").toInt(), 1);

  // The heartbeat's refresh: blinking clock, callsign and version.
  sat->elevationDegs = -30.0;
  shell->state.setStartUpComplete(true);
  shell->state.setTimeBaseSecs(programSecondsFromUnix(clock.wallNow()));  // an even second
  shell->loop.mainTimerTasks();
  mainQueue().pump();
  EXPECT_TRUE(QRegularExpression("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d ").match(window->statusLine()->text()).hasMatch())
      << window->statusLine()->text().toStdString();
  shell->state.setTimeBaseSecs(shell->state.timeBaseSecs() + 1);  // odd: blanks for the colons
  EXPECT_TRUE(QRegularExpression("^\\d{4}/\\d\\d/\\d\\d \\d\\d \\d\\d \\d\\d ").match(window->clockText()).hasMatch());
  EXPECT_EQ(window->versionLine()->text().toStdString(), "G4XYZ v2.50");

  // An offset of the time slider shows in red before the clock.
  window->timeSlider()->setValue(-90);
  shell->state.setVirtualTimeOffsetSeconds(-90 * 60);
  shell->loop.mainTimerTasks();
  mainQueue().pump();
  EXPECT_TRUE(window->statusLine()->text().startsWith("-00 01:30 ")) << window->statusLine()->text().toStdString();
  EXPECT_TRUE(window->statusLine()->styleSheet().contains("color"));
}

TEST_F(WindowsTest, PreferencesEditTheWorkingCopyAndTheSiteFollows) {
  PreferencesWindow* prefs = window->preferences();
  ASSERT_NE(prefs, nullptr);
  shell->settings.setUIStateFromPrefs();
  EXPECT_EQ(prefs->callSignField()->text(), "N0CALL");
  EXPECT_EQ(prefs->overHorizonPopup()->currentText(), "-5");

  prefs->longitudeField()->setValue(10.0);  // East in the control
  prefs->latitudeField()->setValue(51.5);
  EXPECT_DOUBLE_EQ(shell->state.getSiteRec().siteLongDegs, -10.0);
  EXPECT_DOUBLE_EQ(shell->state.getSiteRec().siteLatDegs, 51.5);
  EXPECT_EQ(prefs->gridField()->text().toStdString(), "JO51am");

  prefs->callSignField()->setText("g4xyz");
  emit prefs->callSignField()->editingFinished();
  EXPECT_EQ(shell->state.stationCallSign(), "G4XYZ");

  prefs->overHorizonPopup()->setCurrentText("-2");
  emit prefs->overHorizonPopup()->textActivated("-2");
  EXPECT_DOUBLE_EQ(shell->state.getSiteRec().overHorizonDegrees, -2.0);

  shell->state.setStartUpComplete(true);
  shell->quit();
  EXPECT_DOUBLE_EQ(defaults->doubleForKey("site_longitude"), -10.0);
  EXPECT_EQ(defaults->stringForKey("userCallSign"), "g4xyz");
  EXPECT_EQ(defaults->stringForKey("over_horizon_degrees_2"), "-2");
}
