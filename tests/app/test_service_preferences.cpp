// The voice and gateway pages of the preferences, driven offscreen against real shell services: the
// voice menu and its stored identifier, the gateway switch (both copies of it) and its port, and the
// screenshot settings with the password kept out of the settings file and the log.

#include "shell/ShellServices.h"
#include "app/ServiceViewsHost.h"
#include "app/SettingsHost.h"
#include "app/ui/GatewayPreferences.h"
#include "app/ui/MainWindow.h"
#include "app/ui/PreferencesWindow.h"
#include "app/ui/ServicePreferences.h"
#include "app/ui/VoicePreferences.h"
#include "platform/defaults.h"
#include "platform/dispatch/MainQueue.h"
#include "tests/app/ShellFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PtyDevice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QTabWidget>

namespace zm::test {
namespace {

// QLineEdit sends editingFinished when Return is pressed or the focus leaves, not on setText(), so
// the signal is sent by hand. Without it, a page that acts at the end of an edit would not see the
// new text.
void type(QLineEdit* field, const QString& text) {
  field->setText(text);
  emit field->editingFinished();
}

// QComboBox sends activated only for a choice made by the user; setCurrentIndex() gives just the
// index signals, so activated is sent here to stand for the operator's pick. The title must match
// exactly. A missing title ends this helper but not the calling test, which runs on with the old
// selection.
void choose(QComboBox* menu, const QString& title) {
  const int i = menu->findText(title);
  ASSERT_GE(i, 0) << title.toStdString();
  menu->setCurrentIndex(i);
  emit menu->activated(i);
}

// Joins the voice and gateway pages to real shell services and stands in for the keychain and the
// beep with members a test can count. A test prepares the stored settings, calls attach(), then
// works the widgets and compares the page, the site record, the service and the store.
class ServicePreferencesTest : public ShellTest {
 protected:
  ServicePreferencesTest() : services(*core, {fakeMaps, fakeRotor, views}), window(shell->settings) {
    // The keychain is replaced by a map the test can read.
    services.gateway.storeSecret = [this](const QString& key, const QString& value, SecretWriteAnswer answer) {
      // The answer is given before the call returns, so a test can check the map and the counts
      // without waiting.
      secrets[key] = value;
      ++secretWrites;
      answer(true);
    };
    services.gateway.readSecret = [this](const QString& key, SecretReadAnswer answer) {
      ++secretReads;
      // A key that was never stored reads as an empty text with success, not as a failed read.
      answer(true, secrets.value(key));
    };
    services.gateway.beep = [this] { ++beeps; };
  }
  // prefs is destroyed with this fixture while fakePreferences lives longer, so the pointer is
  // cleared before the members go.
  ~ServicePreferencesTest() override { fakePreferences.real = nullptr; }

  // The pages, with the settings' saves reaching the gateway page and the services' views reaching
  // the pages as the composition's hosts do.
  ServicePreferencePages attach() {
    // Called by the test rather than by the constructor, so that defaults and secrets can be put
    // in place before the pages are built and filled from them.
    const ServicePreferencePages pages = attachServicePreferences(*shell, services, window);
    prefs.window = &window;
    prefs.gateway = pages.gateway;
    fakePreferences.real = &prefs;
    views.place(*shell, window, pages);
    return pages;
  }

  // The order of these members matters: services is constructed with views, so views has to come
  // first. Destruction runs the other way, and views outlives the services that were given it.
  ServiceViewsHost views;
  ShellServices services;
  SettingsHost prefs{orbitController()};
  PreferencesWindow window;
  QMap<QString, QString> secrets;
  int secretWrites = 0;
  int secretReads = 0;
  int beeps = 0;
};

TEST_F(ServicePreferencesTest, VoiceMenuShowsTheStoredVoiceAndAGoneVoiceStoresNoIdentifier) {
  defaults->setValue("selected_voice", "xx/zm-beta");
  const QList<VoiceInfo> voices = {
      {"xx/zm-alpha", "Zm Alpha"}, {"xx/zm-beta", "Zm Beta"}, {"", "No Identifier"}, {"xx/zm-unnamed", ""}};
  VoicePreferences page(services, [voices] { return voices; });
  // Two of the four voices are left out, the one without an identifier and the one without a name.
  // The stored "xx/zm-beta" then selects the second of the two that remain.
  ASSERT_EQ(page.voicesPopUp()->count(), 2);
  EXPECT_EQ(page.voicesPopUp()->currentText(), "Zm Beta");

  // These voices are not among the platform's: the choice stores an empty identifier.
  LogCapture log;
  choose(page.voicesPopUp(), "Zm Alpha");
  // The key must still be there: a null QString also equals "", so the comparison below could pass
  // for a key that had been removed.
  EXPECT_TRUE(defaults->contains("selected_voice"));
  EXPECT_EQ(defaults->stringForKey("selected_voice"), "");
  EXPECT_TRUE(log.contains("voicesPopUpChanged:selectedVoiceID:[]"));
}

TEST_F(ServicePreferencesTest, VoiceMenuListsThePlatformVoicesAndStoresTheChosenOne) {
  const ServicePreferencePages pages = attach();
  EXPECT_GE(window.tabs()->indexOf(pages.voice), 0);
  const QList<VoiceInfo> voices = Speech::availableVoices();
  // The voices depend on the machine. The skip also keeps front() below from being called on an
  // empty list; the tab has been checked by then.
  if (voices.isEmpty()) GTEST_SKIP() << "no speech voices on this machine";
  ASSERT_GT(pages.voice->voicesPopUp()->count(), 0);
  choose(pages.voice->voicesPopUp(), voices.front().name);
  EXPECT_EQ(defaults->stringForKey("selected_voice"), voices.front().identifier);
}

TEST_F(ServicePreferencesTest, ScreenshotSettingsAreClampedStoredAndThePasswordGoesToTheKeychainOnly) {
  const ServicePreferencePages pages = attach();
  GatewayPreferences& g = *pages.gateway;
  EXPECT_GE(window.tabs()->indexOf(&g), 0);
  // With nothing stored, the page shows its defaults of 60 seconds and compression 0.33.
  EXPECT_EQ(g.screenshotSeconds()->text(), "60");
  EXPECT_EQ(g.screenshotCompression()->text(), "0.33");
  EXPECT_EQ(g.screenshotPassword()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(secretReads, 0);  // no upload set up: the keychain is not asked

  LogCapture log;
  const QString password = "s3cr3t-pw-zm";
  // No editingFinished is sent for these five fields, so their values have to be taken in without
  // one by the time the click on the switch returns.
  g.screenshotUrl()->setText("127.0.0.1/pub");
  g.screenshotUsername()->setText("op");
  g.screenshotPassword()->setText(password);
  // Both numbers lie outside their ranges: 5 seconds is raised to 10, and compression 1.5 is
  // lowered to 1.
  g.screenshotSeconds()->setText("5");
  g.screenshotCompression()->setText("1.5");
  g.screenshotEnabled()->click();

  EXPECT_EQ(g.screenshotSeconds()->text(), "10");
  EXPECT_EQ(g.screenshotCompression()->text(), "1");
  // Two values were corrected, yet the whole step gives a single beep.
  EXPECT_EQ(beeps, 1);
  // The same choice has to arrive in several places: the site record, the stored settings and, for
  // the user name, the gateway service.
  EXPECT_TRUE(shell->state.getSiteRec().gateway_screenshot_enabled);
  EXPECT_TRUE(defaults->boolForKey("gateway_screenshot_enabled"));
  EXPECT_EQ(defaults->stringForKey("gateway_screenshot_username"), "op");
  EXPECT_EQ(defaults->stringForKey("gateway_screenshot_url"), "127.0.0.1/pub");
  EXPECT_EQ(defaults->stringForKey("gateway_screenshot_seconds"), "10");
  EXPECT_EQ(defaults->stringForKey("gateway_screenshot_compression"), "1");
  EXPECT_EQ(secrets.value("gateway_screenshot_password"), password);
  EXPECT_EQ(services.gateway.screenshotUser, "op");

  // An unchanged password is not written again; an interval too long is limited.
  type(g.screenshotSeconds(), "7200");
  EXPECT_EQ(g.screenshotSeconds()->text(), "3600");
  // The one write came from the click. Ending the edit of another field afterwards adds none.
  EXPECT_EQ(secretWrites, 1);

  // Saving and syncing come before the file is read, so the search covers what a quit would leave
  // on disk and not an older state.
  shell->settings.savePrefs();
  defaults->sync();
  QFile file(defaults->filePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray stored = file.readAll();
  EXPECT_FALSE(stored.contains(password.toUtf8()));
  // The key's name is searched for as well, so even an entry with an empty or encoded value would
  // be found.
  EXPECT_FALSE(stored.contains("gateway_screenshot_password"));
  // The capture began before the password was typed, so the lines logged while it was entered and
  // stored are searched too.
  for (const std::string& line : log.lines()) EXPECT_EQ(line.find(password.toStdString()), std::string::npos) << line;
}

TEST_F(ServicePreferencesTest, StoredScreenshotSettingsAndKeychainPasswordFillThePage) {
  defaults->setValue("gateway_screenshot_username", "w1aw");
  defaults->setValue("gateway_screenshot_url", "127.0.0.1/maps");
  defaults->setValue("gateway_screenshot_seconds", "120");
  defaults->setValue("gateway_screenshot_compression", "0.5");
  defaults->setValue("gateway_screenshot_enabled", true);
  defaults->setValue("gatewaybaud", "4800");
  // The secret goes straight into the map, past storeSecret, so secretWrites stays at 0 unless the
  // page itself writes.
  secrets["gateway_screenshot_password"] = "kept-in-keychain";
  const ServicePreferencePages pages = attach();
  GatewayPreferences& g = *pages.gateway;
  EXPECT_EQ(g.screenshotUsername()->text(), "w1aw");
  EXPECT_EQ(g.screenshotUrl()->text(), "127.0.0.1/maps");
  EXPECT_EQ(g.screenshotSeconds()->text(), "120");
  EXPECT_EQ(g.screenshotCompression()->text(), "0.5");
  EXPECT_TRUE(g.screenshotEnabled()->isChecked());
  EXPECT_EQ(g.screenshotPassword()->text(), "kept-in-keychain");
  EXPECT_EQ(g.gatewayBaudPopUp()->currentText(), "4800");
  EXPECT_EQ(services.gateway.gatewayBaud(), 4800);
  // Filling the password field from the keychain is not an edit, so nothing is written back.
  EXPECT_EQ(secretWrites, 0);
}

TEST_F(ServicePreferencesTest, GatewaySwitchWithoutAPortStaysOnWithThePortClosed) {
  const ServicePreferencePages pages = attach();
  GatewayPreferences& g = *pages.gateway;
  // Emptying the menu gives the same start on every machine, whatever serial ports it has.
  g.gatewayPortPopUp()->clear();
  LogCapture log;
  g.gatewayEnabled()->click();
  EXPECT_TRUE(log.contains("No Gateway serial port found."));
  EXPECT_EQ(beeps, 1);
  // The switch and the port are separate states: the switch, the record and the stored setting
  // stay on, while a descriptor of -1 shows that no port is open.
  EXPECT_TRUE(g.gatewayEnabled()->isChecked());
  EXPECT_TRUE(shell->state.getSiteRec().gateway_enabled);
  EXPECT_EQ(services.gateway.gatewayPortFileDescriptor(), -1);
  EXPECT_TRUE(defaults->boolForKey("gateway_enabled"));
  // The shell's copy of the switch shows the same state.
  EXPECT_TRUE(shell->settings.controls().gatewayEnabled);
  // The shell's switch is found by its object name, so renaming the widget makes this test fail.
  auto* shellSwitch = window.findChild<QCheckBox*>("gatewayEnabled");
  ASSERT_NE(shellSwitch, nullptr);
  EXPECT_TRUE(shellSwitch->isChecked());

  // An announcement that finds the port closed switches the gateway off from the speech queue.
  services.gateway.switchOff();
  // pump() runs what is waiting in the main queue on this thread, so both switches are up to date
  // when they are checked.
  mainQueue().pump();
  EXPECT_FALSE(g.gatewayEnabled()->isChecked());
  EXPECT_FALSE(shellSwitch->isChecked());
  EXPECT_FALSE(shell->settings.controls().gatewayEnabled);
}

TEST_F(ServicePreferencesTest, AGatewayPortThatIsAwayIsNotReplacedByAnother) {
  PtyDevice dev;
  ASSERT_TRUE(dev.ok());
  const QString other = QString::fromStdString(dev.slavePath());
  // Naming the pseudo-terminal as the virtual port puts a usable device in the menu, so there is a
  // wrong port that could be chosen.
  defaults->setValue("bw_virtual_serial_port", other);
  defaults->setValue("gatewayport_name", "/dev/ttyGatewayAway0");
  const ServicePreferencePages pages = attach();
  GatewayPreferences& g = *pages.gateway;
  // The stored device is unplugged: nothing is chosen in its place, and the stored name stays.
  EXPECT_EQ(g.gatewayPortPopUp()->currentIndex(), -1);
  // An empty QComboBox selects its first item as soon as it is filled. A refill therefore has to
  // restore "nothing chosen" itself, or the other port would be taken here.
  g.refreshPorts();
  EXPECT_EQ(g.gatewayPortPopUp()->currentIndex(), -1);
  // Saving with no port selected must not replace the stored name with an empty text or with the
  // other port.
  shell->settings.savePrefs();
  EXPECT_EQ(defaults->stringForKey("gatewayport_name"), "/dev/ttyGatewayAway0");
  // The operator's own pick is kept across the next refill.
  choose(g.gatewayPortPopUp(), other);
  // The pick is stored at once, with no savePrefs() in between.
  EXPECT_EQ(defaults->stringForKey("gatewayport_name"), other);
  g.refreshPorts();
  EXPECT_EQ(g.gatewayPortPopUp()->currentText(), other);
  EXPECT_EQ(services.gateway.gatewayPortName(), other);
}

TEST_F(ServicePreferencesTest, GatewaySwitchesOpenAndCloseTheChosenPort) {
  PtyDevice dev;
  ASSERT_TRUE(dev.ok());
  const QString path = QString::fromStdString(dev.slavePath());
  // The first key lists the device in the menu and the second selects it.
  defaults->setValue("bw_virtual_serial_port", path);
  defaults->setValue("gatewayport_name", path);
  const ServicePreferencePages pages = attach();
  GatewayPreferences& g = *pages.gateway;
  EXPECT_EQ(g.gatewayPortPopUp()->currentText(), path);
  choose(g.gatewayBaudPopUp(), "4800");

  g.gatewayEnabled()->click();
  // A descriptor of 0 or more means the port is open; -1 means closed.
  EXPECT_GE(services.gateway.gatewayPortFileDescriptor(), 0);
  EXPECT_EQ(services.gateway.gatewayPortName(), path);
  EXPECT_EQ(services.gateway.gatewayBaud(), 4800);
  g.gatewayEnabled()->click();
  EXPECT_EQ(services.gateway.gatewayPortFileDescriptor(), -1);
  EXPECT_FALSE(shell->state.getSiteRec().gateway_enabled);

  // The shell's own switch opens the port too, and this page's switch follows it.
  auto* shellSwitch = window.findChild<QCheckBox*>("gatewayEnabled");
  ASSERT_NE(shellSwitch, nullptr);
  shellSwitch->click();
  EXPECT_TRUE(g.gatewayEnabled()->isChecked());
  EXPECT_GE(services.gateway.gatewayPortFileDescriptor(), 0);
  shellSwitch->click();
  EXPECT_FALSE(g.gatewayEnabled()->isChecked());
  EXPECT_EQ(services.gateway.gatewayPortFileDescriptor(), -1);

  // The port and speed are written with the other settings at quit.
  shell->settings.savePrefs();
  EXPECT_EQ(defaults->stringForKey("gatewayport_name"), path);
  EXPECT_EQ(defaults->stringForKey("gatewaybaud"), "4800");
}

// Leaves the services and the window to each test, because here the order in which they are
// created and attached around the shell's start-up is part of what is tested.
class ServicePagesStartUpTest : public ShellTest {
 protected:
  ~ServicePagesStartUpTest() override { fakePreferences.real = nullptr; }
};

TEST_F(ServicePagesStartUpTest, PagesJoinTheMainWindowsPreferencesAndQuitWritesTheGatewayPort) {
  defaults->setValue("gatewaybaud", "4800");
  ShellServices services(*core, {fakeMaps, fakeRotor, fakeServiceViews});
  // Replaced before the pages are attached, so that no password is asked of a real keychain.
  services.gateway.readSecret = [](const QString&, SecretReadAnswer answer) { answer(true, QString()); };
  ASSERT_TRUE(shell->startUp.awakeFromNib());
  MainWindow window(shell.get());
  const ServicePreferencePages pages = attachServicePreferences(*shell, services, *window.preferences());
  SettingsHost prefs(orbitController());
  prefs.window = window.preferences();
  prefs.gateway = pages.gateway;
  fakePreferences.real = &prefs;
  QTabWidget* tabs = window.preferences()->tabs();
  EXPECT_EQ(tabs->tabText(tabs->indexOf(pages.voice)), "Voice");
  EXPECT_EQ(tabs->tabText(tabs->indexOf(pages.gateway)), "Gateway");
  shell->startUp.applicationDidFinishLaunching();
  EXPECT_EQ(pages.gateway->gatewayBaudPopUp()->currentText(), "4800");
  // The store began with 4800, so the 19200 found after quit can only come from this choice.
  choose(pages.gateway->gatewayBaudPopUp(), "19200");
  EXPECT_EQ(services.gateway.gatewayBaud(), 19200);
  shell->quit();
  EXPECT_EQ(defaults->stringForKey("gatewaybaud"), "19200");
}

TEST_F(ServicePagesStartUpTest, ScreenshotUploadStartsAtLaunchWithTheGatewayOff) {
  // The upload needs no gateway port: with only the upload on, its timer still runs from the start.
  defaults->setValue("gateway_enabled", false);
  defaults->setValue("gateway_screenshot_enabled", true);
  defaults->setValue("gateway_screenshot_seconds", "10");
  defaults->setValue("check_for_updates", false);  // no downloads from a test
  ShellServices services(*core, {fakeMaps, fakeRotor, fakeServiceViews});
  attachShellServices(*shell, services);
  services.gateway.readSecret = [](const QString&, SecretReadAnswer answer) { answer(true, QString()); };
  LogCapture log;
  ASSERT_TRUE(shell->startUp.awakeFromNib());
  shell->startUp.applicationDidFinishLaunching();
  EXPECT_TRUE(log.contains("applicationDidFinishLaunching:gateway_enabled:NO, gateway_screenshot_enabled:YES"));
  // The message must not be there yet; otherwise the wait below would succeed without the timer
  // having fired.
  EXPECT_FALSE(log.contains("gatewayTimerTask:missing server url"));
  // The test clock moves 11 seconds, just past the 10-second interval, so no real time is spent
  // waiting. No server URL is stored, and the message about it serves as the sign that the timer
  // fired.
  clock.advance(11);
  // The timer fires on the gateway queue, which hands the upload to the main queue.
  EXPECT_TRUE(mainQueue().pumpUntil([&] { return log.contains("gatewayTimerTask:missing server url"); }, 5.0))
      << "the upload's timer fired";
  shell->quit();
  // The timer is stopped while the services it works on still exist.
  services.gateway.stopScreenshotTimer();
}

}  // namespace
}  // namespace zm::test
