/*
 * Adds the shell's entries to the View and Help menus and prepares the problem report.
 * sendDebugLog starts a chain of pictureStep calls on the main queue that share one ReportSteps;
 * each of the first three handles one preferences pane, and the last restores the window and hands
 * the report to the maintenance queue.
 */
#include "app/ui/ShellMenus.h"

#include "foundation/ui/QuietCheck.h"

#include "shell/AppShell.h"
#include "shell/ProblemReport.h"
#include "shell/SettingsLimits.h"
#include "shell/ShellServices.h"
#include "app/ui/MainWindow.h"
#include "app/ui/PreferencesWindow.h"
#include "platform/dispatch.h"
#include "platform/log.h"
#include "platform/paths.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>
#include <QTabWidget>

#include <memory>

namespace zm {

namespace {

QMenu* menuTitled(MainWindow& window, const QString& title) { return window.topMenu(title); }

// Drops the ampersand that marks a keyboard shortcut, so "&Radio" matches "Radio". Returns -1 when
// no tab has the title.
int tabTitled(QTabWidget* tabs, const QString& title) {
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->tabText(i).remove('&') == title) return i;
  return -1;
}

// Each queued step holds a shared pointer to this, so it lives until the last one has run. The
// window can close between steps, hence the QPointer; the shell must outlive the chain.
struct ReportSteps {
  AppShell* shell;
  QPointer<PreferencesWindow> prefs;
  int rememberedTab = 0;
  std::vector<ProblemReportPicture> pictures;
};

// One pane a step, each on the main queue after the one before, so each is laid out when pictured.
void pictureStep(std::shared_ptr<ReportSteps> steps, size_t index) {
  static const char* const kPanes[3][2] = {{"Radio", "radio_prefs.png"}, {"Rotor", "rotor_prefs.png"},
                                           {"Site", "site_prefs.png"}};
  // If the window has gone, the chain stops here and no report is made.
  if (!steps->prefs) return;
  QTabWidget* tabs = steps->prefs->tabs();
  // Indexes 0, 1 and 2 picture Radio, Rotor and Site; index 3 falls through to the finishing work.
  // A missing pane is logged and the chain goes on.
  if (index < 3) {
    const int tab = tabTitled(tabs, kPanes[index][0]);
    if (tab < 0) {
      logf("sendDebugLog:no %s pane to picture", kPanes[index][0]);
    } else {
      tabs->setCurrentIndex(tab);
      QWidget* pane = tabs->widget(tab);
      // A pane with no width or height would give an empty picture. It gets the larger of each
      // dimension: tabs of 400 by 300 and a hint of 350 by 500 make 400 by 500.
      if (pane->size().isEmpty()) pane->resize(tabs->size().expandedTo(pane->sizeHint()));
      // Stored as QImage because a QPixmap belongs to the GUI thread and the report is sent from
      // another queue.
      steps->pictures.push_back({kPanes[index][1], pane->grab().toImage()});
    }
    mainQueue().post([steps, index] { pictureStep(steps, index + 1); });
    return;
  }
  steps->prefs->setPalette(QPalette());  // the program's appearance again
  // Each tab switch above also overwrote the remembered tab in the settings, through the window's
  // currentChanged handler. Going back here puts that right too.
  tabs->setCurrentIndex(steps->rememberedTab);

  AppShell& shell = *steps->shell;
  ProblemReportRequest request;
  request.debugLogFilePath = shell.startUp.paths().debugLogFilePath;
  request.reportFolder = paths::zelmoraFilesFolder() + "/problem_reports/" +
                         QDateTime::currentDateTime().toString("yyyyMMdd_HHmmss");
  request.supportAddress = textSetting(shell.defaults, "support_email_address", kDefaultSupportAddress);
  request.pictures = std::move(steps->pictures);
  // Reading a log of many megabytes and the mail client run off the main thread.
  shell.app.queue(AppController::Queue::maintenance).post([request] {
    const ProblemReportOutcome outcome = sendProblemReport(request);
    if (!outcome.saved) logLine("sendDebugLog:the problem report could not be written");
  });
}

}  // namespace

void sendDebugLog(AppShell& shell, MainWindow& window) {
  PreferencesWindow* prefs = window.preferences();
  if (!prefs) return;
  auto steps = std::make_shared<ReportSteps>();
  steps->shell = &shell;
  steps->prefs = prefs;
  // Must be read before the first step runs, as that changes the tab.
  steps->rememberedTab = prefs->tabs()->currentIndex();
  // The pictures show the light appearance whatever the program's.
  if (shell.settings.darkWindows()) prefs->setPalette(QApplication::style()->standardPalette());
  mainQueue().post([steps] { pictureStep(steps, 0); });
}

// The menus own the actions, whose handlers keep references to shell and services, so both must
// outlive the menus.
ShellMenuItems attachShellMenus(AppShell& shell, ShellServices& services, MainWindow& window) {
  ShellMenuItems items;

  QMenu* view = menuTitled(window, "View");
  items.speech = view->addAction(QObject::tr("Speech"));
  items.speech->setObjectName("speech_menuItem");
  items.speech->setCheckable(true);
  // From here on the settings show the switch in it as it changes, whichever control changed it.
  ui::setCheckedQuietly(items.speech, shell.state.getSiteRec().wants_speech);
  QPointer<QAction> speech(items.speech);
  QObject::connect(items.speech, &QAction::toggled, items.speech, [&services, &shell, speech](bool on) {
    // With speech off, a click gives on = true, which differs from the record, so speechChanged
    // runs. If the record already agrees, nothing is announced as changed. The tick is then set
    // from the record, which has the last word.
    if (on != shell.state.getSiteRec().wants_speech) services.announcements.speechChanged();
    if (speech) ui::setCheckedQuietly(speech, shell.state.getSiteRec().wants_speech);
  });

  QMenu* help = menuTitled(window, "Help");
  help->addSeparator();
  items.checkForUpdates = help->addAction(QObject::tr("Check for Updates…"));
  items.checkForUpdates->setObjectName("checkForUpdatesAction");
  QObject::connect(items.checkForUpdates, &QAction::triggered, items.checkForUpdates,
                   [&services] { services.checkForUpdates(true); });
  items.showDebugLogFolder = help->addAction(QObject::tr("Show Debug Log Folder"));
  items.showDebugLogFolder->setObjectName("showDebugLogFolderAction");
  QObject::connect(items.showDebugLogFolder, &QAction::triggered, items.showDebugLogFolder,
                   [&shell] { showDebugLogFolder(shell.startUp.paths().debugPath); });
  items.sendDebugLog = help->addAction(QObject::tr("Send Problem Report…"));
  items.sendDebugLog->setObjectName("sendDebugLogAction");
  QPointer<MainWindow> windowPtr(&window);
  QObject::connect(items.sendDebugLog, &QAction::triggered, items.sendDebugLog, [&shell, windowPtr] {
    if (windowPtr) sendDebugLog(shell, *windowPtr);
  });
  return items;
}

}  // namespace zm
