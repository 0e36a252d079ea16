// The main window's shell duties: closing the preferences saves them, full screen is stored and its
// menu item retitled, a resize draws the map once, and the web links open only web addresses.

#include "app/ui/MainWindow.h"
#include "app/ui/PreferencesWindow.h"
#include "foundation/ui/DoubleSlider.h"
#include "tests/app/ShellFixture.h"
#include "tests/support/LogCapture.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenuBar>
#include <QScreen>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>

namespace zm::test {
namespace {

// Drives a MainWindow on the shell supplied by the ShellTest base, through its menu items, buttons
// and public methods, and reads the outcome from the stored settings, the recorded calls, the fake
// maps or the log. The shell outlives the windows, so a test can build a second one and see what
// the first left behind. Resizes and full screen changes are followed by processEvents, because
// their effects may arrive as queued events.
class MainWindowExtrasTest : public ShellTest {};

// Searches by object name and gives null without a match, so the strings used here must equal the
// names the window sets.
QAction* findAction(MainWindow& window, const char* name) { return window.findChild<QAction*>(name); }

TEST_F(MainWindowExtrasTest, ClosingThePreferencesSavesThemUnlessQuitting) {
  MainWindow window(shell.get());
  shell->state.setMainSatObj(satWithChannel("AO-91"));
  PreferencesWindow* prefs = window.preferences();
  prefs->show();
  shell->settings.controls().callSign = "DL1ABC";
  // Closing through reject still saves; the edit is not discarded.
  prefs->reject();  // the window closes
  EXPECT_TRUE(calls.has("updateVFOPanel"));
  EXPECT_EQ(defaults->stringForKey("userCallSign"), "DL1ABC");

  shell->state.setProgramQuitting(true);
  // The first close already recorded updateVFOPanel, which would make the check for its absence
  // fail.
  calls.clear();
  prefs->show();
  shell->settings.controls().callSign = "DL9XYZ";
  prefs->reject();
  EXPECT_FALSE(calls.has("updateVFOPanel"));
  EXPECT_EQ(defaults->stringForKey("userCallSign"), "DL1ABC");
}

TEST_F(MainWindowExtrasTest, FullScreenIsStoredRetitledAndRestoredAtTheNextStart) {
  {
    MainWindow window(shell.get());
    window.show();
    QAction* item = window.fullScreenMenuItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "Enter Full Screen");
    window.toggleFullScreen();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isFullScreen());
    // The title names what the item will do next, so it is the reverse of the current state.
    EXPECT_EQ(item->text(), "Exit Full Screen");
    EXPECT_TRUE(defaults->boolForKey("macos_full_screen"));
  }
  MainWindow next(shell.get());
  next.show();
  QCoreApplication::processEvents();
  // Nothing toggled this window, so its state can only come from what the first one stored.
  EXPECT_TRUE(next.isFullScreen());
  next.toggleFullScreen();
  QCoreApplication::processEvents();
  // The fallback is true, so this passes only if false was really written, not if the key is
  // missing.
  EXPECT_FALSE(defaults->boolForKey("macos_full_screen", true));
  EXPECT_EQ(next.fullScreenMenuItem()->text(), "Enter Full Screen");
}

TEST_F(MainWindowExtrasTest, AResizeRunsTheMapTaskOnce) {
  MainWindow window(shell.get());
  window.show();
  QCoreApplication::processEvents();
  // Showing the window may run the task too, so those events are drained first and the count
  // covers the resize alone.
  fakeMaps.mapTasks = 0;
  window.resize(900, 500);
  QCoreApplication::processEvents();
  EXPECT_EQ(fakeMaps.mapTasks, 1);
}

TEST_F(MainWindowExtrasTest, WebLinksNeedAWebAddressSetting) {
  LogCapture log;
  MainWindow window(shell.get());
  QAction* site = findAction(window, "launchWebSiteAction");
  ASSERT_NE(site, nullptr);
  site->trigger();
  EXPECT_TRUE(log.contains("launchWebSite:no web site address (setting web_site_url)"));
  // Both links depend on this one setting: changing it makes the manual's action report the
  // address.
  defaults->setValue("web_site_url", "file:///etc");
  findAction(window, "launchOnlineManualAction")->trigger();
  EXPECT_TRUE(log.contains("launchOnlineManual:not a web address: file:///etc"));
}

TEST_F(MainWindowExtrasTest, TheQuitItemAsksTheShellAndACancelledRequestKeepsTheProgram) {
  MainWindow window(shell.get());
  fakeMaps.fullScreen = true;
  // The request ends the maps' full screen, but the quitting flag must stay unset, since closing
  // the preferences skips saving while it is set.
  findAction(window, "quitAction")->trigger();
  EXPECT_FALSE(fakeMaps.fullScreen);
  EXPECT_FALSE(shell->state.programQuitting());
}

TEST_F(MainWindowExtrasTest, TheDisclosureTriangleHidesAndShowsTheLowerHalfWithinTheScreen) {
  MainWindow window(shell.get());
  window.setMinimumSize(400, 420);
  window.resize(1000, 700);
  window.show();
  QCoreApplication::processEvents();
  const int fullHeight = window.height();

  window.disclosureTriangle()->click();  // hide
  QCoreApplication::processEvents();
  EXPECT_FALSE(window.trackListHorizonTabs()->isVisible());
  EXPECT_FALSE(window.timeSlider()->isVisible());
  EXPECT_LT(window.height(), fullHeight);
  // Hiding has to lower the minimum of 420 as well, or it would hold the window open at that
  // height.
  EXPECT_LT(window.minimumHeight(), 420);

  window.disclosureTriangle()->click();  // show again: the minimum size in force before hiding
  QCoreApplication::processEvents();
  EXPECT_TRUE(window.trackListHorizonTabs()->isVisible());
  EXPECT_EQ(window.minimumSize(), QSize(400, 420));
  EXPECT_EQ(window.height(), fullHeight);

  // A window that fills the screen stays within its height.
  const int screenHeight = window.screen()->availableGeometry().height();
  window.disclosureClicked(false);
  // Sized to the full screen while the lower half is hidden, so adding that half's height would
  // overshoot unless the result is limited.
  window.resize(1000, screenHeight);
  window.disclosureClicked(true);
  QCoreApplication::processEvents();
  EXPECT_LE(window.height(), screenHeight);
}

}  // namespace
}  // namespace zm::test
