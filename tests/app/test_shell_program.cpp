// The shell's entry points in the running program: the saved locations in the site pane, the folders
// made at start with their notification, the time slider moved by the wheel and the keys, the
// automatic element update's text in the preferences, the main window's frame within the screen, and
// the command-line help and version.

#include "app/Composition.h"
#include "shell/Locations.h"
#include "app/ui/LocationsWindow.h"
#include "app/ui/MainWindow.h"
#include "app/ui/PreferencesWindow.h"
#include "app/ui/WindowFrame.h"
#include "foundation/FileHelpers.h"
#include "foundation/ui/Alerts.h"
#include "foundation/ui/DoubleSlider.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/notify.h"
#include "platform/paths.h"
#include "tests/support/Environment.h"
#include "tests/support/EventWaits.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SilentBusPeer.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QWheelEvent>

namespace zm {
namespace {

class ProgramTest : public ::testing::Test {
 protected:
  void start() {
    program = std::make_unique<Composition>();
    ASSERT_TRUE(program->launch({}));
    program->openWindows();
  }
  ~ProgramTest() override {
    program.reset();
    ui::setAlertResponder(nullptr);
    setUserNotifier(nullptr);
  }
  test::TempHome home;
  std::unique_ptr<Composition> program;
};

TEST_F(ProgramTest, SavedLocationsInTheSitePane) {
  ui::setAlertResponder([](const QString&, const QString&) { return 0; });  // "Delete", "Defaults"
  start();
  auto* pane = program->window()->preferences()->findChild<LocationsWindow*>("locationsWindow");
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->parentWidget(), program->window()->preferences()->sitePane());
  const int shipped = pane->locationsPopUp->count();
  EXPECT_GT(shipped, 400);  // the default cities.dat

  const int london = pane->locationsPopUp->findText("London, Britain (UK)");
  ASSERT_GE(london, 0);
  pane->locationsPopUp->setCurrentIndex(london);
  emit pane->locationsPopUp->activated(london);
  SiteRec& site = program->shell().state.getSiteRec();
  EXPECT_NEAR(site.siteLatDegs, 51.5083, 1e-6);
  EXPECT_NEAR(site.siteLongDegs, 0.1253, 1e-6);
  // The site pane shows it, and closing the preferences keeps it.
  EXPECT_NEAR(program->window()->preferences()->latitudeField()->value(), 51.5083, 1e-3);
  program->window()->preferences()->done(0);
  EXPECT_NEAR(site.siteLatDegs, 51.5083, 1e-4);
  EXPECT_EQ(program->shell().defaults.stringForKey("location_city"), "London");

  pane->edit_location->click();
  EXPECT_EQ(pane->editor.windowTitle(), "Edit Location");
  EXPECT_EQ(pane->editor.user_city->text(), "London");
  pane->editor.user_city->setText("Greenwich");
  pane->editor.ok_location->click();
  EXPECT_TRUE(QFile::exists(program->services().locations.userLocationsPath()));
  EXPECT_EQ(pane->locationsPopUp->count(), shipped + 1);
  EXPECT_EQ(pane->locationsPopUp->currentText(), "Greenwich, Britain (UK)");

  pane->remove_location->click();
  EXPECT_EQ(pane->locationsPopUp->count(), shipped);
  pane->defaults_location->click();
  EXPECT_FALSE(QFile::exists(program->services().locations.userLocationsPath()));
  EXPECT_EQ(pane->locationsPopUp->count(), shipped);
}

TEST_F(ProgramTest, FoldersMadeAtStartAreLoggedAndNotified) {
  std::vector<QString> bodies;
  setUserNotifier([&bodies](const QString& title, const QString& body, QString*) {
    if (title == "Create Folder") bodies.push_back(body);
    return true;
  });
  test::LogCapture log;
  start();
  const QString data = paths::dataFilesFolder();
  EXPECT_EQ(log.count("createFolderIfNeeded:created: " + data.toStdString()), 1);
  EXPECT_NE(std::find(bodies.begin(), bodies.end(), "Folder created at " + data), bodies.end());
  EXPECT_NE(std::find(bodies.begin(), bodies.end(), "Folder created at " + paths::scriptsFolder()), bodies.end());
  // Next start: every folder is there, nothing to tell.
  program.reset();
  bodies.clear();
  start();
  EXPECT_TRUE(bodies.empty());
}

TEST_F(ProgramTest, NothingTheProgramQueuedRunsAfterItEnded) {
  start();
  // A calculation cycle finished on its queue hands the status line and the maps their update; the
  // program ends before the main queue's next turn.
  AppShell& shell = program->shell();
  shell.cycle.satCalcTask(false);
  shell.app.zmfc_sat_calculations_queue().drain();
  ASSERT_GT(mainQueue().pendingCount(), 0u);
  // And a delay armed while it ran comes due after its end (or, on a slow machine, at its end,
  // while the program is still whole).
  bool ended = false, ranAfterTheEnd = false;
  mainQueue().postAfter(1.0, [&ended, &ranAfterTheEnd] { ranAfterTheEnd = ended; });
  test::LogCapture log;
  program.reset();
  ended = true;
  EXPECT_EQ(mainQueue().pendingCount(), 0u);
  EXPECT_EQ(mainQueue().pump(), 0);
  EXPECT_EQ(log.count("main-queue tasks left unrun"), 0);  // they ran while the program was whole
  mainQueue().pumpUntil([] { return false; }, 1.5);
  EXPECT_FALSE(ranAfterTheEnd);
}

TEST_F(ProgramTest, FoldersAreMadeWithoutWaitingForTheNotificationService) {
  ZM_REQUIRE_SESSION_BUS();
  // A notification daemon that takes every notification and never answers. It answers on this
  // thread, so a start that waited for it would see every notification time out.
  test::SilentBusPeer daemon("zm-test-silent-notifications", "/org/freedesktop/Notifications");
  ASSERT_TRUE(daemon.ok());
  setDesktopNotificationService(daemon.service());
  test::LogCapture log;
  start();
  const int created = log.count("createFolderIfNeeded:created: ");
  EXPECT_GE(created, 12);  // the first start makes every folder
  EXPECT_EQ(log.count("Notification Error"), 0);
  EXPECT_EQ(log.count("showNotification:"), 0);
  // Every notification went out meanwhile; none was waited for.
  EXPECT_TRUE(test::waitFor([&] { return daemon.calls("Notify") == created; }));
  // A service that goes away unanswered costs a log line per notification, nothing more.
  daemon.leave();
  EXPECT_TRUE(test::waitFor([&] { return log.count("createFolderIfNeeded:Create Folder Notification Error:") == created; }));
  setDesktopNotificationService({});
}

TEST_F(ProgramTest, DisabledControlsLookDisabledInTheDarkAppearance) {
  {
    QSettings stored(home.path() + "/.config/brambleworks/com.brambleworks.Zelmora.conf", QSettings::IniFormat);
    stored.setValue("zmfc_dark_windows_options", "Dark");
  }
  start();
  // The stored choice shows from the start.
  EXPECT_TRUE(program->shell().settings.darkWindows());
  EXPECT_LT(QApplication::palette().color(QPalette::Active, QPalette::Window).toHsl().lightness(), 100);
  auto* appearance = program->window()->preferences()->findChild<QComboBox*>("darkWindowsPopup");
  ASSERT_NE(appearance, nullptr);
  auto* parkNow = program->window()->findChild<QPushButton*>("parkNowButton");
  if (!parkNow && program->rotorPanel()) parkNow = program->rotorPanel()->findChild<QPushButton*>("parkNowButton");
  ASSERT_NE(parkNow, nullptr);
  ASSERT_FALSE(parkNow->isEnabled());  // no park position set
  auto lightness = [](const QColor& c) { return c.toHsl().lightness(); };
  for (const char* title : {"Dark", "Light"}) {
    SCOPED_TRACE(title);
    const int i = appearance->findText(title);
    ASSERT_GE(i, 0);
    appearance->setCurrentIndex(i);
    emit appearance->textActivated(title);
    EXPECT_EQ(program->shell().settings.darkWindows(), std::string(title) == "Dark");
    const QPalette p = parkNow->palette();
    // The disabled text lies between the live text and the button face: greyed, in either appearance.
    for (QPalette::ColorRole text : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text}) {
      const QPalette::ColorRole face = text == QPalette::ButtonText ? QPalette::Button
                                       : text == QPalette::Text     ? QPalette::Base
                                                                    : QPalette::Window;
      const int live = lightness(p.color(QPalette::Active, text));
      const int greyed = lightness(p.color(QPalette::Disabled, text));
      const int background = lightness(p.color(QPalette::Disabled, face));
      EXPECT_NE(greyed, live) << text;
      EXPECT_LT(std::abs(greyed - background), std::abs(live - lightness(p.color(QPalette::Active, face)))) << text;
      EXPECT_GT(std::abs(greyed - background), 40) << text;  // still readable
    }
  }
}

TEST_F(ProgramTest, TheTimeSliderFollowsTheWheelAndTheKeys) {
  start();
  ui::DoubleSlider* slider = program->window()->timeSlider();
  QAbstractSlider* control = slider->control();
  AppShell& shell = program->shell();
  ASSERT_EQ(shell.state.virtualTimeOffsetSeconds(), 0.0);

  // One wheel notch is 1/100 of -720..720: 14.4 minutes of program time.
  const QPointF at(control->width() / 2.0, control->height() / 2.0);
  QWheelEvent wheel(at, control->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(control, &wheel);
  EXPECT_DOUBLE_EQ(slider->value(), 14.4);
  EXPECT_NEAR(shell.state.virtualTimeOffsetSeconds(), 14.4 * 60, 1e-6);
  EXPECT_TRUE(shell.state.timeSliding());

  // A page key moves about an hour more (to the control's resolution).
  QKeyEvent page(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
  QCoreApplication::sendEvent(control, &page);
  EXPECT_NEAR(slider->value(), 74.4, 0.05);
  EXPECT_NEAR(shell.state.virtualTimeOffsetSeconds(), slider->value() * 60, 1e-6);

  // A second after the last move the sliding ends as a release would end it.
  EXPECT_TRUE(test::waitFor([&] { return !shell.state.timeSliding(); }, std::chrono::milliseconds(3000)));
}

TEST_F(ProgramTest, TheElementUpdatesShowUpdatingInThePreferencesField) {
  start();
  QLabel* field = program->window()->preferences()->autoUpdateKepsField();
  ElementUpdatesPort& updates = program->shell().ports.elementUpdates;
  // The midnight update's "Updating", as the shell shows it before the download.
  updates.showAutoUpdateText("Updating");
  EXPECT_EQ(field->text(), "Updating");
  // The shut-down forgets the window before it goes: the text then goes nowhere.
  program->shutDown();
  updates.showAutoUpdateText("Late");
  EXPECT_EQ(field->text(), "Updating");
}

TEST(WindowFrame, KeptWithinTheScreen) {
  const QRect screen(0, 0, 1600, 1000);
  struct Case {
    QRect frame, want;
  } cases[] = {
      {{100, 100, 800, 600}, {100, 100, 800, 600}},     // fits: unchanged
      {{0, 500, 1356, 640}, {0, 360, 1356, 640}},       // off the bottom: moved up
      {{-50, -20, 800, 600}, {0, 0, 800, 600}},         // off the top left
      {{200, 100, 2000, 1400}, {0, 0, 1600, 1000}},     // larger than the screen: shrunk
  };
  for (const Case& c : cases) EXPECT_EQ(frameWithinScreen(c.frame, screen), c.want) << c.frame.x() << "," << c.frame.y();
}

TEST_F(ProgramTest, TheSavedFrameComesBackWithinTheScreen) {
  {
    Defaults defaults(AppController::kSettingsDomain);
    defaults.setValue("main_window_frame", "0 5000 900 600");  // saved on a taller screen
    defaults.sync();
  }
  start();
  const QRect available = program->window()->screen()->availableGeometry();
  const QRect frame = program->window()->geometry();
  EXPECT_TRUE(available.contains(frame)) << frame.y() << " " << frame.height() << " in " << available.height();
  EXPECT_EQ(frame.width(), std::min(900, available.width()));
  program->shutDown();
  EXPECT_FALSE(program->shell().defaults.stringForKey("main_window_frame").isEmpty());
}

TEST(ProgramOptions, HelpAndVersionAnswerWithoutStarting) {
  const QString zelmora = QString::fromStdString(test::programPath("zelmora"));
  struct Case {
    const char* option;
    const char* says;
  } cases[] = {{"--help", "--empty-track-list"}, {"--help", "--reset-settings"}, {"--version", "zelmora " ZM_VERSION_SHORT}};
  for (const Case& c : cases) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");  // nothing to show: the answer needs no display
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    p.setProcessEnvironment(env);
    p.start(zelmora, {c.option});
    ASSERT_TRUE(p.waitForFinished(10000)) << c.option;
    EXPECT_EQ(p.exitCode(), 0) << c.option;
    EXPECT_TRUE(p.readAllStandardOutput().contains(c.says)) << c.option;
  }
}

}  // namespace
}  // namespace zm
