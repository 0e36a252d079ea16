// The radio and rotor switches in the program as main builds it: a radio that never answers is
// switched on and off, and its preferences changed, while the main thread keeps serving; a radio that
// answers gets its start-up commands before the first tuning; a rotor switched off behind read-backs
// that wait on a silent controller does not hold the main thread either.

#include "app/Composition.h"
#include "foundation/ui/Alerts.h"
#include "orbit/model/ChannelObject.h"
#include "station/radio/RadioModels.h"
#include "station/rotor/RotorCaps.h"
#include "station/ui/RadioPreferences.h"
#include "station/ui/RotorPanel.h"
#include "station/ui/StationPreferences.h"
#include "station/ui/VFOPanel.h"
#include "tests/support/EventWaits.h"
#include "tests/support/FakeStationViews.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MainThreadProbe.h"
#include "tests/support/PtyDevice.h"
#include "tests/support/TempHome.h"

#include <QCheckBox>
#include <QComboBox>
#include <gtest/gtest.h>

#include <chrono>

namespace zm::test {
namespace {

using namespace std::chrono_literals;

constexpr int kTs2000 = 20;
// What the operator's D-Bus call may wait for the main thread.
constexpr double kAnswerWithin = 0.3;

class StationSwitchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program.launch({}));
    program.openWindows();
    // The station's views as placed, with the beeps counted (and not sounded).
    views.wrap(program.stationViews().placed());
    program.stationViews().place(&views);
    ui::setAlertResponder([](const QString&, const QString&) { return 0; });
    // A satellite in a pass: a radio that opens is tuned at once.
    sat = std::make_shared<SatelliteObject>(QStringLiteral("TESTSAT"));
    auto channel = std::make_shared<ChannelObject>(QStringLiteral("FM"));
    channel->downlink = 435.25;
    channel->uplink = 145.96;
    sat->setModes({channel});
    sat->numberOfActiveChannels = 1;
    sat->aos = true;
    sat->elevationDegs = 20.0;
    shell().state.setMainSatObj(sat);
  }
  void TearDown() override {
    ui::setAlertResponder(nullptr);
    program.shutDown();
  }
  StationController& station() { return program.station(); }
  AppShell& shell() { return program.shell(); }
  QCheckBox* radioSwitch() { return program.vfoPanel()->radioSwitch(); }
  QCheckBox* rotorSwitch() { return program.rotorPanel()->connectBox(); }

  void chooseTs2000(const PtyDevice& dev) {
    station().setRadioDriver(kTs2000);
    station().setRadioPort(QString::fromStdString(dev.slavePath()), 9600, false, false);
  }
  // The switch shows the outcome of the opening or closing.
  bool radioShows(const char* state) {
    return waitFor([&] { return radioSwitch()->toolTip() == radioModelTitle(kTs2000) + " " + state; }, 10000ms);
  }

  TempHome home;
  Composition program;
  SatellitePtr sat;
  RecordingStationViews views;
  int beeps() const { return views.beeps(); }
};

TEST_F(StationSwitchTest, ASilentRadioSwitchedOnAndOffLeavesTheMainThreadServing) {
  PtyDevice dev;  // a powered-off radio behind a plugged-in adapter: no reply ever
  ASSERT_TRUE(dev.ok());
  chooseTs2000(dev);
  LogCapture log;
  {
    MainThreadProbe probe;
    radioSwitch()->click();
    ASSERT_TRUE(radioShows("Connected"));
    EXPECT_LT(probe.longestWait(), kAnswerWithin);
    EXPECT_GT(probe.served(), 10) << "the start-up commands wait on the radio for a second";
  }
  EXPECT_TRUE(radioSwitch()->isChecked());
  EXPECT_TRUE(shell().app.defaults().boolForKey("vfo_enabled", false));
  // Nothing answered the carriage return: no "TC 1;"; the two queries go out all the same.
  EXPECT_EQ(dev.writtenText().rfind("\rCM;AM;", 0), 0u) << dev.writtenText();

  {
    MainThreadProbe probe;
    const auto clicked = std::chrono::steady_clock::now();
    radioSwitch()->click();
    ASSERT_TRUE(radioShows("Not Connected"));
    EXPECT_LT(probe.longestWait(), kAnswerWithin);
    // The closing keeps its pause before the port is released.
    EXPECT_GE(std::chrono::steady_clock::now() - clicked, 750ms);
  }
  EXPECT_EQ(station().radioPortFileDescriptor(), -1);
  EXPECT_FALSE(shell().state.getSiteRec().vfo_enabled);
  EXPECT_FALSE(shell().app.defaults().boolForKey("vfo_enabled", true));
  EXPECT_TRUE(log.contains("stopRadioDriver:" + radioModelTitle(kTs2000).toStdString() + " fd: "));
}

TEST_F(StationSwitchTest, ARadioPreferenceChangedWhileASilentRadioIsOnClosesItWithoutWaiting) {
  PtyDevice dev;
  ASSERT_TRUE(dev.ok());
  chooseTs2000(dev);
  radioSwitch()->click();
  ASSERT_TRUE(radioShows("Connected"));
  QComboBox* baud = program.stationPreferences().radio->radioBaudPopUp();
  const int other = baud->findText("4800");
  ASSERT_GE(other, 0);
  LogCapture log;
  MainThreadProbe probe;
  baud->setCurrentIndex(other);
  emit baud->activated(other);
  EXPECT_EQ(beeps(), 1);
  // Closed, the switch names the model the preferences now hold.
  const QString chosen = radioModelTitle(program.stationPreferences().radio->radioPopUp()->currentIndex());
  ASSERT_TRUE(waitFor([&] { return radioSwitch()->toolTip() == chosen + " Not Connected"; }, 10000ms))
      << radioSwitch()->toolTip().toStdString();
  EXPECT_LT(probe.longestWait(), kAnswerWithin);
  EXPECT_FALSE(radioSwitch()->isChecked());
  EXPECT_EQ(station().radioPortFileDescriptor(), -1);
  EXPECT_TRUE(log.contains("radioPrefsChanged: closing radio port:"));
}

TEST_F(StationSwitchTest, AnotherModelChosenWhileTheRadioIsOnLeavesTheSwitchNamingIt) {
  PtyDevice dev;
  ASSERT_TRUE(dev.ok());
  chooseTs2000(dev);
  radioSwitch()->click();
  ASSERT_TRUE(radioShows("Connected"));
  QComboBox* models = program.stationPreferences().radio->radioPopUp();
  const int ft817 = models->findText("FT-817");
  ASSERT_GE(ft817, 0);
  models->setCurrentIndex(ft817);
  emit models->activated(ft817);
  ASSERT_TRUE(waitFor([&] { return radioSwitch()->toolTip().endsWith("Not Connected"); }, 10000ms));
  EXPECT_EQ(radioSwitch()->toolTip(), "FT-817 Not Connected");
  EXPECT_FALSE(radioSwitch()->isChecked());
}

TEST_F(StationSwitchTest, AClosedSwitchNamesTheModelChosenWhateverClosedIt) {
  PtyDevice dev;
  ASSERT_TRUE(dev.ok());
  chooseTs2000(dev);
  radioSwitch()->click();
  ASSERT_TRUE(radioShows("Connected"));
  radioSwitch()->click();
  ASSERT_TRUE(radioShows("Not Connected"));
  QComboBox* models = program.stationPreferences().radio->radioPopUp();
  const auto choose = [models](const QString& title) {
    const int index = models->findText(title);
    ASSERT_GE(index, 0) << title.toStdString();
    models->setCurrentIndex(index);
    emit models->activated(index);
  };
  const auto shows = [this](const QString& tip) {
    return waitFor([&] { return radioSwitch()->toolTip() == tip; }, 10000ms);
  };
  // Closed after it was open: every model chosen since is named at once.
  const QString udp = radioModelTitle(kRadioDriverUdp);
  const std::pair<QString, QString> chosen[] = {
      {"AOR Receiver", "AOR Receiver Not Connected"}, {udp, udp + " Disabled"}, {"FT-817", "FT-817 Not Connected"}};
  for (const auto& [model, tip] : chosen) {
    choose(model);
    EXPECT_TRUE(shows(tip)) << radioSwitch()->toolTip().toStdString();
    EXPECT_FALSE(radioSwitch()->isChecked());
  }

  // Closed after an opening that failed: the same.
  int alerts = 0;
  ui::setAlertResponder([&alerts](const QString&, const QString&) {
    ++alerts;
    return 0;
  });
  station().setRadioPort(home.path() + "/no-such-port", 9600, false, false);
  radioSwitch()->click();
  ASSERT_TRUE(waitFor([&] { return alerts == 1; }, 10000ms));
  choose("AOR Receiver");
  EXPECT_TRUE(shows("AOR Receiver Not Connected")) << radioSwitch()->toolTip().toStdString();
  EXPECT_FALSE(radioSwitch()->isChecked());
  EXPECT_FALSE(shell().state.getSiteRec().vfo_enabled);
}

TEST_F(StationSwitchTest, ARadioThatAnswersGetsItsStartUpCommandsBeforeTheFirstTuning) {
  PtyDevice dev;
  ASSERT_TRUE(dev.ok());
  dev.onRequest("\r", "?;");
  dev.onRequest("CM;", "CM1;");
  dev.onRequest("AM;", "AM1;");
  chooseTs2000(dev);
  radioSwitch()->click();
  ASSERT_TRUE(radioShows("Connected"));
  const std::string start = "\rTC 1;CM;CM0;AM;AM0;";
  // The tuning queued when the switch showed the radio open follows the start-up commands.
  ASSERT_TRUE(waitFor([&] { return dev.writtenText().size() > start.size(); }, 5000ms)) << dev.writtenText();
  EXPECT_EQ(dev.writtenText().rfind(start, 0), 0u) << dev.writtenText();
  radioSwitch()->click();
  ASSERT_TRUE(radioShows("Not Connected"));
  EXPECT_EQ(station().radioPortFileDescriptor(), -1);
}

TEST_F(StationSwitchTest, TheRotorSwitchedOffBehindSilentReadBacksLeavesTheMainThreadServing) {
  PtyDevice dev;  // a GS-232A controller that never answers
  ASSERT_TRUE(dev.ok());
  station().setRotorDriver(0, {});
  station().setRotorPorts(QString::fromStdString(dev.slavePath()), {}, 9600);
  const QString name = rotorDriverTitle(0);
  {
    MainThreadProbe probe;
    rotorSwitch()->click();
    ASSERT_TRUE(waitFor([&] { return rotorSwitch()->toolTip() == name + " Connected"; }, 5000ms));
    EXPECT_LT(probe.longestWait(), kAnswerWithin);
  }
  ASSERT_GE(station().rotorPortFileDescriptor(), 0);
  // Two read-backs queued, each waiting out its reply time on the silent line.
  station().doReadBackNow();
  station().doReadBackNow();
  MainThreadProbe probe;
  rotorSwitch()->click();
  ASSERT_TRUE(waitFor([&] { return rotorSwitch()->toolTip() == name + " Not Connected"; }, 10000ms));
  EXPECT_LT(probe.longestWait(), kAnswerWithin);
  EXPECT_EQ(station().rotorPortFileDescriptor(), -1);
  EXPECT_FALSE(shell().state.getSiteRec().rotor_enabled);
  EXPECT_FALSE(shell().app.defaults().boolForKey("rotor_enabled", true));
}

}  // namespace
}  // namespace zm::test
