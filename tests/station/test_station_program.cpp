// Station control as the program builds it: the between-passes channel reaching the radio and the
// panel, the satellite's name on both tabs, the park announcement, a rotor server that refuses or goes away, and the rotor dials,
// frequency steppers and preference fields under the operator's mouse, keys and wheel.

#include "shell/Announcements.h"
#include "app/Composition.h"
#include "app/ui/MainWindow.h"
#include "app/ui/PreferencesWindow.h"
#include "foundation/ui/CircularDial.h"
#include "foundation/ui/DoubleSlider.h"
#include "foundation/ui/Stepper.h"
#include "shell/AppDefaults.h"
#include "shell/UdpReports.h"
#include "station/rotor/RotorCaps.h"
#include "foundation/ui/Alerts.h"
#include "orbit/control/OrbitController.h"
#include "orbit/model/ChannelObject.h"
#include "orbit/model/ModeObject.h"
#include "platform/bus.h"
#include "platform/defaults.h"
#include "tests/support/Environment.h"
#include "tests/support/EventWaits.h"
#include "tests/support/FakeStationViews.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PtyDevice.h"
#include "tests/support/RotctldProcess.h"
#include "tests/support/TempHome.h"
#include "tests/support/UdpReceiver.h"
#include "tests/support/WidgetClicks.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>
#include <thread>

// Last: the X headers' macros stay out of everything above.
#include <X11/XKBlib.h>
#include <dlfcn.h>

namespace zm::test {
namespace {

using namespace std::chrono_literals;

SatellitePtr passSatellite() {
  auto sat = std::make_shared<SatelliteObject>(QStringLiteral("TESTSAT"));
  auto channel = std::make_shared<ChannelObject>(QStringLiteral("FM"));
  channel->downlink = 435.25;
  channel->uplink = 145.96;
  sat->setModes({channel});
  sat->numberOfActiveChannels = 1;
  sat->aos = false;
  sat->elevationDegs = -20.0;
  return sat;
}

// Locks Caps Lock on the X server (the test's own display) for the object's life.
class CapsLock {
 public:
  CapsLock() {
    if (!std::getenv("DISPLAY")) return;
    lib_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!lib_) return;
    auto open = reinterpret_cast<Display* (*)(const char*)>(dlsym(lib_, "XOpenDisplay"));
    lock_ = reinterpret_cast<Bool (*)(Display*, unsigned int, unsigned int, unsigned int)>(dlsym(lib_, "XkbLockModifiers"));
    sync_ = reinterpret_cast<int (*)(Display*, Bool)>(dlsym(lib_, "XSync"));
    close_ = reinterpret_cast<int (*)(Display*)>(dlsym(lib_, "XCloseDisplay"));
    if (open && lock_ && sync_ && close_) display_ = open(nullptr);
    if (display_) set(true);
  }
  ~CapsLock() {
    if (!display_) return;
    set(false);
    close_(display_);
  }
  bool ok() const { return display_ != nullptr; }

 private:
  void set(bool on) {
    lock_(display_, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
    sync_(display_, False);
  }
  void* lib_ = nullptr;
  Display* display_ = nullptr;
  Bool (*lock_)(Display*, unsigned int, unsigned int, unsigned int) = nullptr;
  int (*sync_)(Display*, Bool) = nullptr;
  int (*close_)(Display*) = nullptr;
};

class StationProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The notices of the station alone: no version check on the network.
    program.shell().defaults.setValue("check_for_updates", false);
    program.shell().notifications.post = [this](const QString& title, const QString& text, const QString&) {
      notifications << title + "|" + text;
    };
    ASSERT_TRUE(program.launch({}));
    program.openWindows();
    // The station's views as placed, with the beeps counted (and not sounded).
    views.wrap(program.stationViews().placed());
    program.stationViews().place(&views);
    ui::setAlertResponder([this](const QString& message, const QString& informative) {
      alerts << message + "|" + informative;
      return 0;
    });
  }
  void TearDown() override {
    ui::setAlertResponder(nullptr);
    program.shutDown();
  }
  StationController& station() { return program.station(); }
  AppShell& shell() { return program.shell(); }

  // An FT-991 on the emulator, switched on.
  void openRadio(PtyDevice& dev) {
    dev.onRequest("TX;", "TX0;");
    station().setRadioDriver(5);
    station().setRadioPort(QString::fromStdString(dev.slavePath()), 38400, false, false);
    station().openCloseRadio(true);
    shell().app.queue(AppController::Queue::tuneRadio).drain();
    mainQueue().pump();  // the first tuning follows the opening
    shell().app.queue(AppController::Queue::tuneRadio).drain();
    ASSERT_GE(station().radioPortFileDescriptor(), 0);
  }

  TempHome home;
  Composition program;
  RecordingStationViews views;
  int beeps() const { return views.beeps(); }
  QStringList notifications;
  QStringList alerts;
};

TEST_F(StationProgramTest, BetweenPassesTheRadioParksOnTheCatalogueChannel) {
  PtyDevice dev;
  ASSERT_TRUE(dev.ok());
  OrbitController& orbit = program.orbit();
  const ModePtr bp = orbit.findSatMode(QStringLiteral("BetweenPasses"));
  ASSERT_TRUE(bp);
  ASSERT_FALSE(bp->channels.empty());
  bp->enabled = true;
  const ChannelPtr parking = bp->channels.front();
  parking->downlink = 145.5;
  parking->uplink = 435.5;
  const SatellitePtr sat = passSatellite();
  shell().state.setMainSatObj(sat);
  openRadio(dev);
  shell().app.queue(AppController::Queue::tuneRadio).drain();

  // The tick's call with changed NO still parks with every command sent (changed YES).
  dev.clearWritten();
  shell().ports.radio.updateVFO(*sat, false);
  shell().app.queue(AppController::Queue::tuneRadio).drain();
  ASSERT_TRUE(dev.waitForBytes(1, 2000ms));
  std::this_thread::sleep_for(100ms);
  const std::string sent = dev.writtenText();
  EXPECT_NE(sent.find("FA145500000;"), std::string::npos) << sent;
  EXPECT_NE(sent.find("FB435500000;"), std::string::npos) << sent;
  EXPECT_NE(sent.find("MD0"), std::string::npos) << "the mode goes out too: " << sent;
  // The radio tab shows the parking channel.
  shell().ports.radio.updateVFOPanel(*sat);
  EXPECT_EQ(program.vfoPanel()->downlinkField()->text(), "145.500.00");
  EXPECT_EQ(program.vfoPanel()->uplinkField()->text(), "435.500.00");

  // The entry enabled without channels: nothing is sent.
  QFile modes(shell().app.paths().userModesPath);
  ASSERT_TRUE(modes.open(QIODevice::WriteOnly));
  modes.write("Satellite:\tBetweenPasses\nChannel: \nEnabled:\t1\nPriority:\t5\n\n");
  modes.close();
  orbit.readAllModes();
  ASSERT_TRUE(orbit.betweenPassesEnabled());
  ASSERT_EQ(orbit.bp_mode_rec(), nullptr);
  dev.clearWritten();
  shell().ports.radio.updateVFO(*sat, true);
  shell().app.queue(AppController::Queue::tuneRadio).drain();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(dev.writtenText(), "");
  station().openCloseRadio(false);
}

TEST_F(StationProgramTest, ARadioFloodingItsPortLeavesAFewLinesAndACount) {
  PtyDevice dev;
  ASSERT_TRUE(dev.ok());
  openRadio(dev);
  LogCapture log;
  // The device talks without pause and nobody reads: the channel overruns again and again.
  const std::string noise(4096, 'Z');
  int sent = 0;
  for (const auto end = std::chrono::steady_clock::now() + 1500ms; std::chrono::steady_clock::now() < end;)
    sent += dev.send(noise) ? 1 : 0;
  ASSERT_GT(sent, 20);
  station().openCloseRadio(false);
  shell().app.queue(AppController::Queue::tuneRadio).drain();

  const int overruns = log.count("processRadioReadChannel:buffer overrun");
  EXPECT_GE(overruns, 1);
  EXPECT_LE(overruns, 20);
  // The rest is counted in one line when the channel stops.
  std::string summary;
  size_t bytes = 0;
  for (const std::string& line : log.lines()) {
    bytes += line.size() + 1;
    if (line.find("more buffer overruns not logged") != std::string::npos) summary = line;
  }
  ASSERT_FALSE(summary.empty());
  EXPECT_EQ(summary.rfind("processRadioReadChannel:", 0), 0u) << summary;
  EXPECT_GT(std::stoll(summary.substr(std::string("processRadioReadChannel:").size())), 0) << summary;
  EXPECT_LT(bytes, 16u * 1024) << "lines: " << log.lines().size();
}

TEST_F(StationProgramTest, TheRadioAndRotorTabsShowTheMainSatellitesNameAfterTheMainWindow) {
  const SatellitePtr sat = passSatellite();
  sat->aos = true;
  shell().ports.statusDisplay.displaySatName(sat.get());
  EXPECT_EQ(program.window()->windowTitle(), "Zelmora: TESTSAT");
  EXPECT_EQ(program.vfoPanel()->satName()->text(), "TESTSAT");
  EXPECT_EQ(program.rotorPanel()->satName()->text(), "TESTSAT");
  EXPECT_TRUE(program.rotorPanel()->satName()->styleSheet().contains("color"));  // in a pass
  shell().ports.statusDisplay.displaySatName(nullptr);
  EXPECT_EQ(program.window()->windowTitle(), "Zelmora: Sat?");
  EXPECT_EQ(program.vfoPanel()->satName()->text(), "Sat?");
  EXPECT_EQ(program.rotorPanel()->satName()->text(), "Sat?");
}

TEST_F(StationProgramTest, ParkingRingsTheParkSoundWithOrWithoutSpeech) {
  // A rotor that counts as connected but has not started: the announcement, no move.
  SiteRec& site = shell().state.getSiteRec();
  site.rotor_enabled = true;
  site.rotor_manual = false;
  site.siteParkAz = 180.0f;
  site.siteParkEl = 10.0f;
  struct Case {
    bool speech, sounds;
    const char* text;
    int sound;
  } cases[] = {
      {false, true, "", kParkSound},
      {true, true, "Parking rotors at 180.0 degrees azimuth and 10.0 degrees elevation", kParkSound},
      {true, false, "Parking rotors at 180.0 degrees azimuth and 10.0 degrees elevation", kNoSound},
  };
  for (const Case& c : cases) {
    program.services().announcements.dumpSpeechBuffer();
    site.wants_speech = c.speech;
    site.wants_sounds = c.sounds;
    station().parkRotorTask(true);
    const std::vector<announcement> queued = program.services().announcements.announcements();
    ASSERT_EQ(queued.size(), 1u) << c.speech << c.sounds;
    EXPECT_EQ(queued[0].text(), QString::fromUtf8(c.text));
    EXPECT_EQ(queued[0].sound(), c.sound);
  }
  // Neither wanted: nothing is queued.
  program.services().announcements.dumpSpeechBuffer();
  site.wants_speech = false;
  site.wants_sounds = false;
  station().parkRotorTask(true);
  EXPECT_TRUE(program.services().announcements.announcements().empty());
  site.rotor_enabled = false;
}

TEST_F(StationProgramTest, ARotorServerThatRefusesOrGoesAwayIsReported) {
  Defaults& d = shell().app.defaults();
  station().setRotorDriver(kRotorDriverServer, {});
  SiteRec& site = shell().state.getSiteRec();

  // Nobody listening: a beep and the alert, the switch stored off.
  d.setValue("rotor_enabled", true);
  d.setValue("rotctl_url", QString("127.0.0.1:%1").arg(freeLoopbackPort()));
  station().openCloseRotor(true);
  ASSERT_TRUE(waitFor([&] { return !alerts.isEmpty(); }, 5000ms));
  EXPECT_EQ(alerts, QStringList{"Hamlib NET rotctl Failure.|No Hamlib NET rotctl Server available"});
  EXPECT_EQ(beeps(), 1);
  EXPECT_FALSE(site.rotor_enabled);
  EXPECT_FALSE(d.boolForKey("rotor_enabled", true));

  // A server that answers: the switch is stored on once connected.
  RotctldProcess server;
  if (!server.running()) GTEST_SKIP() << "rotctld not available";
  d.setValue("rotctl_url", QString("127.0.0.1:%1").arg(server.port()));
  station().openCloseRotor(true);
  EXPECT_FALSE(d.boolForKey("rotor_enabled", false)) << "not before the connection exists";
  ASSERT_TRUE(waitFor([&] { return station().rotorDriverStarted(); }, 5000ms));
  EXPECT_TRUE(site.rotor_enabled);
  EXPECT_TRUE(d.boolForKey("rotor_enabled", false));

  // The server goes away: a beep and the notification, the switch stored off.
  server.stop();
  ASSERT_TRUE(waitFor([&] { return !notifications.isEmpty(); }, 5000ms));
  EXPECT_TRUE(notifications.front().startsWith("Rotctld disconnected|")) << notifications.join(";").toStdString();
  EXPECT_EQ(beeps(), 2);
  EXPECT_EQ(alerts.size(), 1);
  EXPECT_FALSE(site.rotor_enabled);
  EXPECT_FALSE(d.boolForKey("rotor_enabled", true));

  // Closed by the operator: no beep, alert or notification.
  RotctldProcess second;
  ASSERT_TRUE(second.running());
  d.setValue("rotctl_url", QString("127.0.0.1:%1").arg(second.port()));
  station().openCloseRotor(true);
  ASSERT_TRUE(waitFor([&] { return station().rotorDriverStarted(); }, 5000ms));
  station().openCloseRotor(false);
  settle(300);
  mainQueue().pump();
  EXPECT_EQ(beeps(), 2);
  EXPECT_EQ(notifications.size(), 1);
  EXPECT_FALSE(d.boolForKey("rotor_enabled", true));
}

TEST_F(StationProgramTest, EveryPanelFieldSaysWhatItIs) {
  // Each value a panel shows has a tool tip naming it, and the values that are bare numbers also a
  // caption beside them.
  struct Field {
    QWidget* panel;
    const char* name;
    bool caption;
  };
  QWidget* radio = program.vfoPanel();
  QWidget* rotor = program.rotorPanel();
  const Field fields[] = {
      {radio, "downlink_frequency", true},        {radio, "uplink_frequency", true},
      {radio, "downlink_stepper", false},         {radio, "uplink_stepper", false},
      {radio, "downlink_tweak", true},            {radio, "uplink_tweak", false},
      {radio, "vfo_slider", true},                {radio, "clear_tweaks", false},
      {radio, "uncorrected_downlink", false},     {radio, "uncorrected_uplink", false},
      {radio, "transponder_description", false}, {radio, "radio_panel_sat_name", false},
      {radio, "radio_panel_mode_name", false},    {radio, "radioErrorTotal", true},
      {radio, "s_meter", true},                   {radio, "pollButton", false},
      {radio, "updates_per_second_text_field", true},
      {rotor, "sat_azimuth_calculated", true},    {rotor, "sat_elevation_calculated", false},
      {rotor, "sat_azimuth_reported", true},      {rotor, "sat_elevation_reported", false},
      {rotor, "sat_circular_azimuth", true},      {rotor, "sat_circular_elevation", false},
      {rotor, "rotorErrorTotal", true},           {rotor, "readBackRotorButton", true},
      {rotor, "max_elevation", false},            {rotor, "sat_altitude", false},
      {rotor, "sat_velocity", false},             {rotor, "sat_range", false},
  };
  for (const Field& f : fields) {
    auto* w = f.panel->findChild<QWidget*>(f.name);
    ASSERT_NE(w, nullptr) << f.name;
    EXPECT_FALSE(w->toolTip().isEmpty()) << f.name;
    if (!f.caption) continue;
    bool captioned = false;
    for (QLabel* label : f.panel->findChildren<QLabel*>())
      captioned = captioned || (label->buddy() == w && !label->text().trimmed().isEmpty());
    EXPECT_TRUE(captioned) << f.name;
  }
  // The dials carry their compass marks.
  auto* azMarks = rotor->findChild<QLabel*>("sat_circular_azimuth_marks");
  auto* elMarks = rotor->findChild<QLabel*>("sat_circular_elevation_marks");
  ASSERT_TRUE(azMarks && elMarks);
  for (const char* mark : {"N 0", "E 90", "S 180", "W 270"}) EXPECT_TRUE(azMarks->text().contains(mark)) << mark;
  for (const char* mark : {"Horizon 0", "Zenith 90"}) EXPECT_TRUE(elMarks->text().contains(mark)) << mark;
  // And on their faces, where a click there points them.
  const RotorPanel& panel = *program.rotorPanel();
  const auto marks = [](const ui::DoubleSlider* dial) {
    QStringList texts;
    for (const ui::CircularDial::Mark& m : dial->dial()->marks()) texts << QString("%1@%2").arg(m.text).arg(m.turn);
    return texts.join(' ');
  };
  EXPECT_EQ(marks(panel.azimuthSlider()), "N@0 E@0.25 S@0.5 W@0.75");
  EXPECT_EQ(marks(panel.elevationSlider()), "0@0.75 90@0 180@0.25");
}

TEST_F(StationProgramTest, RotorDialsPointWhereTheOperatorClicksAndTheWheelGoesRound) {
  SiteRec& site = shell().state.getSiteRec();
  UdpReceiver reports;  // the UDP rotor's reports, on a free port of this test's
  ASSERT_TRUE(reports.ok());
  appDefaults().setValue(kReportPortKey, reports.port());
  station().setRotorDriver(kRotorDriverUdp, "UDP Rotor");
  RotorPanel& panel = *program.rotorPanel();
  panel.connectBox()->click();
  ASSERT_TRUE(waitFor([&] { return site.rotor_enabled && panel.connectBox()->isChecked(); }));
  if (!panel.manualBox()->isChecked()) panel.manualBox()->click();
  ASSERT_TRUE(site.rotor_manual);
  mainQueue().pump();
  reports.receiveAll(100);

  const auto click = [](ui::DoubleSlider* dial, double turn) {
    ui::CircularDial* face = dial->dial();
    QTest::mouseClick(face, Qt::LeftButton, Qt::NoModifier, face->pointForTurn(turn, 0.8).toPoint());
    mainQueue().pump();
  };
  // Azimuth: north up, east right, clockwise; the rotor is sent where the click points.
  click(panel.azimuthSlider(), 0.25);
  EXPECT_EQ(site.rotor_az, 90);
  const std::string east = reports.receive();
  EXPECT_NE(east.find("Azimuth:90.00, Elevation:0.00"), std::string::npos) << east;
  const struct {
    double turn;
    int azimuth;
  } azimuths[] = {{0.5, 180}, {0.75, 270}, {0.125, 45}, {0.0, 0}};
  for (const auto& c : azimuths) {
    click(panel.azimuthSlider(), c.turn);
    EXPECT_EQ(site.rotor_az, c.azimuth) << c.turn;
  }
  // Elevation: 0 at the horizon mark (left), 90 at the zenith mark (top), 180 over the top (right).
  click(panel.elevationSlider(), 0.0);
  EXPECT_EQ(site.rotor_el, 90);
  reports.receiveAll(100);
  const struct {
    double turn;
    int elevation;
  } elevations[] = {{0.75, 0}, {0.875, 45}, {0.25, 180}, {0.0, 90}};
  for (const auto& c : elevations) {
    click(panel.elevationSlider(), c.turn);
    EXPECT_EQ(site.rotor_el, c.elevation) << c.turn;
  }
  const std::vector<std::string> sent = reports.receiveAll(300);
  ASSERT_FALSE(sent.empty());
  EXPECT_NE(sent.back().find("Elevation:90.00"), std::string::npos) << sent.back();
  // Below the horizon is no pointing: a beep, the horizon, the dial back on its mark.
  EXPECT_EQ(beeps(), 0);
  click(panel.elevationSlider(), 0.5);
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(site.rotor_el, 0);
  EXPECT_DOUBLE_EQ(panel.elevationSlider()->value(), 270);

  // A wheel line is 1/100 of the turn, 3.6 degrees, going round past north.
  QAbstractSlider* azFace = panel.azimuthSlider()->control();
  scrollLines(azFace, -1);
  EXPECT_NEAR(panel.azimuthSlider()->value(), 356.4, 1e-9);
  EXPECT_EQ(site.rotor_az, 356);
  scrollLines(azFace, 1);
  EXPECT_NEAR(panel.azimuthSlider()->value(), 360, 1e-9);  // the top again: north
  EXPECT_EQ(site.rotor_az, 0);
  scrollLines(azFace, 1);
  EXPECT_NEAR(panel.azimuthSlider()->value(), 3.6, 1e-9);  // past the top: minimum + |step|
  EXPECT_EQ(site.rotor_az, 4);
  // Up from the horizon, and down from it into the dead range, which snaps back.
  QAbstractSlider* elFace = panel.elevationSlider()->control();
  scrollLines(elFace, 1);
  EXPECT_EQ(site.rotor_el, 4);
  scrollLines(elFace, -2);
  EXPECT_EQ(beeps(), 2);
  EXPECT_EQ(site.rotor_el, 0);
  EXPECT_DOUBLE_EQ(panel.elevationSlider()->value(), 270);
  panel.connectBox()->click();
}

TEST_F(StationProgramTest, FrequencySteppersStepByTheKeyHeldOnAClickAndAWheelLine) {
  const SatellitePtr sat = passSatellite();
  shell().state.setMainSatObj(sat);
  const ChannelPtr ch = sat->selectedChannel();
  const VFORecord& vfo = shell().state.mVFO();
  VFOPanel& panel = *program.vfoPanel();
  ui::Stepper* down = panel.downlinkStepper();
  ui::Stepper* up = panel.uplinkStepper();
  const auto click = [](ui::Stepper* stepper, bool upArrow, Qt::KeyboardModifiers held) {
    QTest::mouseClick(stepper, Qt::LeftButton, held, test::spinBoxArrowPoint(*stepper, upArrow));
    mainQueue().pump();
  };
  // Each key of the table moves the frequency sent to the radio by its own step, once per click:
  // Ctrl is 100 kHz, not ten times that.
  // (The plain click comes last, so no key stays held for what follows.)
  std::vector<std::pair<Qt::KeyboardModifiers, int>> keys;
  for (const FrequencyStepKey& key : frequencyStepKeys())
    if (key.modifiers != Qt::NoModifier) keys.emplace_back(key.modifiers, key.hz);
  keys.emplace_back(Qt::NoModifier, kPlainFrequencyStepHz);
  ASSERT_EQ(keys.size(), 5u);
  station().updateVFO(*sat, false);  // the frequencies before any step
  for (const auto& [held, hz] : keys) {
    for (const bool upArrow : {true, false}) {
      const double rx = ch->rxOffset, tx = ch->txOffset, downlink = vfo.down, uplink = vfo.up;
      const double step = (upArrow ? hz : -hz) / 1e6;
      click(down, upArrow, held);
      EXPECT_NEAR(ch->rxOffset - rx, step, 1e-12) << hz;
      EXPECT_NEAR(vfo.down - downlink, step, 1e-9) << hz;
      click(up, upArrow, held);
      EXPECT_NEAR(ch->txOffset - tx, step, 1e-12) << hz;
      EXPECT_NEAR(vfo.up - uplink, step, 1e-9) << hz;
      EXPECT_EQ(down->value(), 0);
      EXPECT_EQ(up->value(), 0);
    }
  }
  // The tool tips are read off the same table.
  for (ui::Stepper* stepper : {down, up}) {
    const QString tip = stepper->toolTip();
    for (const char* text : {": 100 Hz;", "Caps Lock 1 Hz", "Shift 10 Hz", "Super 1 kHz", "Alt 10 kHz", "Ctrl 100 kHz"})
      EXPECT_TRUE(tip.contains(text)) << tip.toStdString() << " / " << text;
  }
  EXPECT_EQ(down->toolTip(), frequencyStepToolTip("Step the downlink"));

  // A wheel line is 1/100 of the stepper's range, one step of the key held, as a click is; a device
  // that reports its direction inverted turns the wheel's sign.
  for (const auto& [held, hz] : keys) {
    for (const bool inverted : {false, true}) {
      for (const double lines : {1.0, -1.0}) {
        const double rx = ch->rxOffset, tx = ch->txOffset, downlink = vfo.down, uplink = vfo.up;
        const double step = (inverted ? -lines : lines) * hz / 1e6;
        scrollLines(down, lines, inverted, held);
        mainQueue().pump();
        EXPECT_NEAR(ch->rxOffset - rx, step, 1e-12) << hz << " " << inverted << " " << lines;
        EXPECT_NEAR(vfo.down - downlink, step, 1e-9) << hz;
        scrollLines(up, lines, inverted, held);
        mainQueue().pump();
        EXPECT_NEAR(ch->txOffset - tx, step, 1e-12) << hz << " " << inverted << " " << lines;
        EXPECT_NEAR(vfo.up - uplink, step, 1e-9) << hz;
        EXPECT_EQ(down->value(), 0);
        EXPECT_EQ(up->value(), 0);
      }
    }
  }
}

// The preferences' number fields are fields, not steppers: a wheel line moves one shown step, whatever
// their range (a hundredth would be 7.2 degrees of azimuth offset).
TEST_F(StationProgramTest, PreferenceFieldsMoveOneShownStepPerWheelLine) {
  PreferencesWindow* prefs = program.window()->preferences();
  std::set<QString> seen;
  for (QDoubleSpinBox* box : prefs->findChildren<QDoubleSpinBox*>()) {
    if (qobject_cast<ui::Stepper*>(box) || !box->isEnabled()) continue;
    SCOPED_TRACE(box->objectName().toStdString());
    seen.insert(box->objectName());
    box->setValue(std::round((box->minimum() + box->maximum()) / 2));
    for (const double lines : {1.0, -2.0}) {
      const double before = box->value();
      scrollLines(box, lines);
      EXPECT_NEAR(box->value(), before + lines * box->singleStep(), 1e-9) << lines;
    }
  }
  for (const char* name : {"siteLatitude", "siteLongitude", "siteAzOffset", "siteElOffset", "siteParkAz"})
    EXPECT_TRUE(seen.count(name)) << name;
}

TEST_F(StationProgramTest, TheQuickTweakSliderMovesAHundredthOfItsRangePerWheelLine) {
  const SatellitePtr sat = passSatellite();
  shell().state.setMainSatObj(sat);
  const ChannelPtr ch = sat->selectedChannel();
  SiteRec& site = shell().state.getSiteRec();
  site.vfo_locked = false;
  site.listenForBeacon = false;
  QSlider* slider = program.vfoPanel()->vfoSlider();
  ASSERT_EQ(slider->objectName(), "vfo_slider");
  // One line is 1/100 of the slider's range: 200 Hz on the uplink's tweak (the slider springs back
  // after each move).
  const double tx = ch->txOffset;
  scrollLines(slider, 1);
  mainQueue().pump();
  EXPECT_NEAR(ch->txOffset - tx, 0.0002, 1e-12);
  scrollLines(slider, 2, true);  // a device that reports its direction inverted
  mainQueue().pump();
  EXPECT_NEAR(ch->txOffset - tx, -0.0002, 1e-12);
}

// While the moon companion points the rotor, the satellite's moves wait but the rotor tab does not:
// it shows the moon as the target and what the rotor reads back on its way there.
TEST_F(StationProgramTest, WhileTheMoonIsFollowedTheRotorPanelShowsTheMoonAndTheRotorsReadBack) {
  ZM_REQUIRE_SESSION_BUS();
  RotctldProcess server;
  if (!server.running()) GTEST_SKIP() << "rotctld not available";
  shell().app.defaults().setValue("rotctl_url", QString("127.0.0.1:%1").arg(server.port()));
  station().setRotorDriver(kRotorDriverServer, {});
  station().openCloseRotor(true);
  ASSERT_TRUE(waitFor([&] { return station().rotorDriverStarted(); }, 5000ms));
  SiteRec& site = shell().state.getSiteRec();
  ASSERT_TRUE(site.rotor_enabled);

  const SatellitePtr sat = passSatellite();  // below the horizon in the south
  sat->azimuthDegs = 175.18;
  sat->elevationDegs = -16.57;
  shell().state.setMainSatObj(sat);
  ASSERT_TRUE(bus::post("com.brambleworks.selenar_rotate", "string object",
                        {{"azimuth", 100.0}, {"elevation", 40.0}, {"range", 384400.0}}));
  ASSERT_TRUE(waitFor([&] { return site.rotor_az == 100.0; }));

  // The tracking tick goes on once a second or so; the read-back follows the rotor's turn.
  RotorPanel& panel = *program.rotorPanel();
  ASSERT_TRUE(waitFor(
      [&] {
        shell().tick.checkVisibility(sat);
        return panel.elevationReported()->text().toDouble() > 5.0;
      },
      5000ms))
      << panel.elevationReported()->text().toStdString();
  EXPECT_EQ(panel.azimuthCalculated()->text(), "100.00");
  EXPECT_EQ(panel.elevationCalculated()->text(), "40.00");
  EXPECT_DOUBLE_EQ(site.rotor_az, 100.0) << "the satellite's moves wait";
  EXPECT_DOUBLE_EQ(site.rotor_el, 40.0);
  station().openCloseRotor(false);
  settle(300);
  mainQueue().pump();
}

TEST_F(StationProgramTest, CapsLockStepsTheDownlinkByOneHertz) {
  const SatellitePtr sat = passSatellite();
  shell().state.setMainSatObj(sat);
  const ChannelPtr ch = sat->selectedChannel();
  VFOPanel& panel = *program.vfoPanel();
  EXPECT_EQ(panel.stepHz(), 100);  // no key held
  CapsLock caps;
  if (!caps.ok()) GTEST_SKIP() << "no X display to lock Caps Lock on";
  EXPECT_EQ(panel.stepHz(), 1);
  panel.downlinkStepper()->stepBy(1);
  mainQueue().pump();
  EXPECT_NEAR(ch->rxOffset, 1e-6, 1e-12);
}

}  // namespace
}  // namespace zm::test
