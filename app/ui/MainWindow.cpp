/*
 * Builds the program's main window and links its controls to the shell. Input travels inward
 * through handlers such as modeChanged() and sliderAction() to the radio, the main loop and the
 * stored settings; displayStatus(), showMapStatus() and fillChannelPopup() bring state back to the
 * widgets. The constructor lays out the widgets, then makes the preferences window, then calls
 * attach(), which needs both. Without a shell the window is still laid out, but it has no
 * preferences window and its controls are not attached.
 */
#include "app/ui/MainWindow.h"

#include "shell/AppShell.h"
#include "shell/TrackingTick.h"
#include "app/ui/PreferencesWindow.h"
#include "shell/Settings.h"
#include "shell/SettingsLimits.h"
#include "foundation/ui/DoubleSlider.h"
#include "orbit/model/ProgramTime.h"
#include "platform/defaults.h"
#include "platform/dispatch.h"
#include "platform/log.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QToolButton>
#include <QShowEvent>
#include <QSlider>
#include <QSplitter>
#include <QTabWidget>
#include <QTimeZone>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zm {

MainWindow::MainWindow(AppShell* shell, QWidget* parent) : QMainWindow(parent), shell_(shell) {
  setObjectName("ZelmoraMainWindow");
  setWindowTitle("Zelmora");
  resize(1024, 640);
  QMenu* file = menuBar()->addMenu(tr("&File"));
  QAction* prefsAction = file->addAction(tr("Preferences…"));
  prefsAction->setObjectName("preferencesAction");
  prefsAction->setShortcut(QKeySequence::Preferences);
  QAction* quit = file->addAction(tr("Quit Zelmora"));
  quit->setObjectName("quitAction");
  quit->setShortcut(QKeySequence::Quit);
  // The termination request runs while the program still runs; a cancelled one (the full-screen globe
  // only went back to the window) leaves the program running.
  connect(quit, &QAction::triggered, this, [this] {
    if (!shell_ || shell_->quit()) QApplication::quit();
  });
  QMenu* view = menuBar()->addMenu(tr("&View"));
  fullScreenItem_ = view->addAction(tr("Enter Full Screen"));
  fullScreenItem_->setObjectName("lionFullScreenMenuItem");
  fullScreenItem_->setShortcut(QKeySequence::FullScreen);
  connect(fullScreenItem_, &QAction::triggered, this, &MainWindow::toggleFullScreen);
  // The orbit subsystem fills it: predictions, the modes editor, the element and modes commands.
  satelliteMenu_ = menuBar()->addMenu(tr("&Satellite"));
  satelliteMenu_->setObjectName("satelliteMenu");
  QMenu* help = menuBar()->addMenu(tr("&Help"));
  QAction* webSite = help->addAction(tr("Zelmora Web Site"));
  webSite->setObjectName("launchWebSiteAction");
  connect(webSite, &QAction::triggered, this, [this] { launchWebPage("launchWebSite", "Zelmora.html"); });
  QAction* manual = help->addAction(tr("Zelmora Manual"));
  manual->setObjectName("launchOnlineManualAction");
  connect(manual, &QAction::triggered, this, [this] { launchWebPage("launchOnlineManual", "ZelmoraManual.pdf"); });

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  auto* satRow = new QHBoxLayout;
  satName_ = new QLabel(central);
  satName_->setObjectName("satName");
  QFont big = satName_->font();
  // Scaled from the platform's own font, so a 10 point default gives a 16 point name.
  big.setPointSizeF(big.pointSizeF() * 1.6);
  big.setBold(true);
  satName_->setFont(big);
  channels_ = new QComboBox(central);
  channels_->setObjectName("channelPopup");
  channels_->setMinimumContentsLength(16);
  trackList_ = new QCheckBox(tr("Track List"), central);
  trackList_->setObjectName("trackListCheckBox");
  satRow->addWidget(satName_);
  satRow->addWidget(channels_);
  satRow->addStretch(1);
  satRow->addWidget(trackList_);
  column->addLayout(satRow);

  mapStatus_ = new QLabel(central);
  mapStatus_->setObjectName("mapStatus");
  mapStatus_->setTextFormat(Qt::RichText);
  column->addWidget(mapStatus_);

  // The map (2D and 3D tabs) above; the Track List and pass chart tabs below. The maps and the
  // Track List fill their tabs when they attach.
  auto* split = new QSplitter(Qt::Vertical, central);
  split->setObjectName("mainSplitter");
  mapTabs_ = new QTabWidget(split);
  mapTabs_->setObjectName("map2D_3D");
  trackListHorizon_ = new QTabWidget(split);
  trackListHorizon_->setObjectName("trackList_Horizon");
  // Extra height is shared 3 to 2: of 500 added pixels the map gets about 300 and the lower tabs
  // about 200.
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  column->addWidget(split, 1);

  timeSlider_ = new ui::DoubleSlider(central);
  timeSlider_->setObjectName("timeSlider");
  // The range spans 1440 units, one for each minute of a day, with the present in the middle.
  timeSlider_->setRange(-720, 720);
  timeSlider_->setValue(0);
  // The steps below are set on the inner bar in its own whole-number scale, and are skipped if the
  // control is not a QSlider.
  if (auto* bar = qobject_cast<QSlider*>(timeSlider_->control())) {
    bar->setTickPosition(QSlider::TicksBelow);
    // A twelfth of the bar stands for 120 units, or two hours.
    bar->setTickInterval(bar->maximum() / 12);  // 13 tick marks
    // An arrow key moves one unit, a page key an hour's worth.
    bar->setSingleStep(bar->maximum() / 1440);
    // A twenty-fourth of the bar is 60 units. These are integer divisions, so the single step
    // above needs a maximum of at least 1440 to be more than 0.
    bar->setPageStep(bar->maximum() / 24);
  }
  column->addWidget(timeSlider_);
  statusLine_ = new QLabel(central);
  statusLine_->setObjectName("mainStatusLine");
  versionLine_ = new QLabel(central);
  versionLine_->setObjectName("versionTextLine");
  auto* lines = new QHBoxLayout;
  disclosure_ = new QToolButton(central);
  disclosure_->setObjectName("disclosure_triangle");
  disclosure_->setCheckable(true);
  disclosure_->setChecked(true);
  disclosure_->setArrowType(Qt::DownArrow);
  disclosure_->setAutoRaise(true);
  // Connected after setChecked(true), so that building the window does not run disclosureClicked()
  // while the layout is unfinished.
  connect(disclosure_, &QToolButton::toggled, this, &MainWindow::disclosureClicked);
  lines->addWidget(disclosure_);
  lines->addWidget(statusLine_);
  lines->addStretch(1);
  lines->addWidget(versionLine_);
  column->addLayout(lines);
  setCentralWidget(central);

  // attach() uses prefs_ and shell_ without checking them, so it runs only here, once both exist.
  if (shell_) {
    prefs_ = new PreferencesWindow(shell_->settings, this);
    connect(prefsAction, &QAction::triggered, prefs_, [this] {
      prefs_->show();
      prefs_->raise();
    });
    attach();
  }
}

MainWindow::~MainWindow() = default;

void MainWindow::attach() {
  // Set before the connection is made, so the starting state is not written back as if the
  // operator had chosen it.
  trackList_->setChecked(shell_->state.useTrackList());
  connect(trackList_, &QCheckBox::toggled, this, [this](bool on) {
    shell_->selection.setTrackList(on);
    shell_->defaults.setValue("trackListEnabled", on);
  });
  // This signal also fires when code changes the index; modeChanged() tells the two apart by
  // filling_.
  connect(channels_, qOverload<int>(&QComboBox::currentIndexChanged), this, &MainWindow::modeChanged);
  // The number tells sliderAction() what happened: 0 press, 1 drag, 2 release, 3 a step made
  // without holding the handle.
  connect(timeSlider_->control(), &QAbstractSlider::sliderPressed, this, [this] { sliderAction(0); });
  connect(timeSlider_->control(), &QAbstractSlider::sliderReleased, this, [this] { sliderAction(2); });
  // Every move reaches program time: a drag, the wheel, the arrow and page keys.
  connect(timeSlider_, &ui::DoubleSlider::action, this,
          [this] { sliderAction(timeSlider_->control()->isSliderDown() ? 1 : 3); });

  // The tab views' selections are logged and kept for the quit.
  connect(mapTabs_, &QTabWidget::currentChanged, this, [this](int index) { tabSelected(mapTabs_, index); });
  connect(trackListHorizon_, &QTabWidget::currentChanged, this,
          [this](int index) { tabSelected(trackListHorizon_, index); });
  connect(prefs_->tabs(), &QTabWidget::currentChanged, this, [this](int index) { tabSelected(prefs_->tabs(), index); });
  // windowWillClose: for the preferences: the controls into the site record and the settings saved.
  connect(prefs_, &QDialog::finished, this, [this] {
    // Nothing is saved from here during a quit. Otherwise the controls are read before the save,
    // so that the save covers what was just edited.
    if (shell_->state.programQuitting()) return;
    if (const SatellitePtr main = shell_->state.mainSatObj())
      shell_->ports.radio.updateVFOPanel(*main);
    shell_->settings.setVarsFromUI();
    shell_->settings.savePrefs();
  });
}

// Clearing, adding and selecting each can emit currentIndexChanged, and filling_ stops
// modeChanged() from retuning the radio for them. A selection outside the list is ignored, which
// leaves the combo box on the first entry: with 3 titles, 5 shows entry 0.
void MainWindow::fillChannelPopup(const QStringList& titles, int selected) {
  filling_ = true;
  channels_->clear();
  channels_->addItems(titles);
  if (selected >= 0 && selected < titles.size()) channels_->setCurrentIndex(selected);
  filling_ = false;
}

// With no satellite the label is empty and the title reads "Zelmora: Sat?".
void MainWindow::displaySatName(SatelliteObject* sat) {
  satName_->setText(sat ? sat->name() : QString());
  setWindowTitle(QStringLiteral("Zelmora: %1").arg(sat ? sat->name() : QStringLiteral("Sat?")));
}

void MainWindow::displayStatus(SatelliteObject* sat, bool prefsWork) {
  if (!shell_) return;
  displayStatusLines(sat);
  // Checked here because displayPrefsStatus() uses prefs_ directly; a hidden preferences window
  // costs no work.
  if (prefsWork && prefs_ && prefs_->isVisible()) displayPrefsStatus();
}

void MainWindow::showMapStatus(const QString& text, bool red, bool green) {
  // Escaped before the colour spans go in: done later, the spans would show as text, and left out,
  // a "<" in the status would be read as markup.
  QString html = text.toHtmlEscaped();
  // Each arrow is matched together with U+FE0E, the selector for plain text glyphs; an arrow
  // without it keeps its colour. If red and green are both set, red wins.
  const QString arrows[] = {QStringLiteral("\u2B06\uFE0E"), QStringLiteral("\u2B07\uFE0E")};
  for (const QString& a : arrows) {
    if (red) html.replace(a, "<span style='color:#cc0000'>" + a + "</span>");
    else if (green) html.replace(a, "<span style='color:#00a000'>" + a + "</span>");
  }
  html.replace("Sat?", "<span style='color:#cc0000'>Sat?</span>");
  mapStatus_->setText(html);
}

bool MainWindow::leftMouseButtonDown() { return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0; }

// Returns the menu of that title, making it if needed, so callers can share one menu. Ampersands
// are left out of the comparison: "Satellite" finds the menu added as "&Satellite".
QMenu* MainWindow::topMenu(const QString& title) {
  const QString plain = QString(title).remove('&');
  QAction* help = nullptr;
  for (QAction* action : menuBar()->actions()) {
    if (!action->menu()) continue;
    const QString text = action->text().remove('&');
    if (text == plain) return action->menu();
    if (text == QLatin1String("Help")) help = action;
  }
  // Help stays the last menu, as on every desktop here.
  auto* menu = new QMenu(title, menuBar());
  // Help was noted during the search; if there is none, the new menu goes at the end.
  if (help) menuBar()->insertMenu(help, menu);
  else menuBar()->addMenu(menu);
  return menu;
}

// Null when the window was built without a shell.
ui::PreferencesHost* MainWindow::preferencesHost() { return prefs_; }

void MainWindow::tabSelected(QTabWidget* tabs, int index) {
  // A tab widget reports -1 when its last tab goes; there is no label or choice to keep then.
  if (index < 0) return;
  const QString label = tabs->tabText(index);
  PrefsControls& c = shell_->settings.controls();
  if (tabs == mapTabs_) {
    logLine(QStringLiteral("didSelectTabViewItem:2D3D tabView:label:[%1]").arg(label));
    // The index goes both to the running program and to the settings' controls, so the two agree.
    // For the preferences' own tabs the choice is only logged.
    shell_->app._mapTab = index;
    c.mapTab = index;
  } else if (tabs == trackListHorizon_) {
    logLine(QStringLiteral("didSelectTabViewItem:SatelliteHorizon tabView:label:[%1]").arg(label));
    shell_->app._satHorizonTab = index;
    c.trackHorizonTab = index;
  } else {
    logLine(QStringLiteral("didSelectTabViewItem:tabView:label:[%1]").arg(label));
  }
}

// To be called once the tabs have been added, since an index is compared with the present count: a
// stored 2 is ignored while there are two tabs, 0 and 1. A restored index that differs from the
// current one passes through tabSelected() like a click.
void MainWindow::restoreSelectedTabs() {
  if (!shell_) return;
  // From the store: adding the first tab to a view already selected tab 0.
  const auto restore = [this](QTabWidget* tabs, const char* key) {
    if (const auto index = storedIndex(shell_->defaults, key)) {
      if (*index < tabs->count()) tabs->setCurrentIndex(*index);
    }
  };
  restore(mapTabs_, "map2D_3D_tab");
  restore(trackListHorizon_, "track_Horizon_tab");
}

// Folds the lower tabs and the time slider away or brings them back, changing the window's height
// to match. It serves the button and direct calls alike.
void MainWindow::disclosureClicked(bool show) {
  if (disclosure_->isChecked() != show) {
    // Without the blocker, setting the button would call this method again from inside itself.
    const QSignalBlocker block(disclosure_);
    disclosure_->setChecked(show);
  }
  disclosure_->setArrowType(show ? Qt::DownArrow : Qt::RightArrow);
  // Nothing to do if the parts are already in the wanted state; going on would take the height off
  // or add it twice. isVisibleTo() also answers correctly while the window itself is not yet
  // shown.
  if (show == trackListHorizon_->isVisibleTo(this)) return;
  QRect frame = geometry();
  if (!show) {
    // Kept until the parts return, so the same amount is given back. Tabs of 200 and a slider of
    // 25 make 240 with the 15 for spacing, and a 640 high window shrinks to 400.
    additionsHeight_ = trackListHorizon_->height() + timeSlider_->height() + 15;
    disclosedMinimumSize_ = minimumSize();
    trackListHorizon_->hide();
    timeSlider_->hide();
    // Lowered before the new geometry is set, because a window cannot be made smaller than its
    // minimum size. The result is held at 0 or above.
    setMinimumSize(disclosedMinimumSize_.width(), std::max(0, disclosedMinimumSize_.height() - additionsHeight_));
    frame.setHeight(std::max(minimumHeight(), frame.height() - additionsHeight_));
  } else {
    trackListHorizon_->show();
    timeSlider_->show();
    setMinimumSize(disclosedMinimumSize_);
    // The top edge stays; a window that would pass the screen's height takes that height instead.
    int height = frame.height() + additionsHeight_;
    // On a screen with 800 usable pixels, 640 + 240 = 880 becomes 800.
    if (const QScreen* s = screen()) height = std::min(height, s->availableGeometry().height());
    frame.setHeight(height);
  }
  setGeometry(frame);
}

// Only asks for the change; the menu text and the stored setting follow in changeEvent(), which
// also covers full screen entered by the system's own controls.
void MainWindow::toggleFullScreen() {
  if (isFullScreen())
    showNormal();
  else
    showFullScreen();
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Minimising and maximising arrive here too, so the full-screen state is compared with the
  // stored one before anything is written.
  if (event->type() != QEvent::WindowStateChange) return;
  const bool full = isFullScreen();
  fullScreenItem_->setText(full ? tr("Exit Full Screen") : tr("Enter Full Screen"));
  // windowDidEnterFullScreen / windowDidExitFullScreen
  if (shell_ && shownOnce_ && full != fullScreenStored_) {
    fullScreenStored_ = full;
    shell_->defaults.setValue("macos_full_screen", full);
  }
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The saved full-screen state is applied on the first show only; a later hide and show leaves
  // the window as it is.
  if (shownOnce_) return;
  shownOnce_ = true;
  if (!shell_) return;
  // Read before showFullScreen(), so that the change event it causes finds the same value and
  // writes nothing.
  fullScreenStored_ = shell_->defaults.boolForKey("macos_full_screen", false);
  if (fullScreenStored_ && !isFullScreen()) showFullScreen();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // The map is told of each new window size; Qt can send many of these during one drag of the
  // edge.
  if (shell_) shell_->ports.maps.mapTask();
}

// Opens a page below the configured site address; the action name serves the log only.
void MainWindow::launchWebPage(const char* action, const QString& page) {
  QString base = shell_ ? textSetting(shell_->defaults, "web_site_url") : QString();
  if (base.isEmpty()) {
    logLine(QStringLiteral("%1:no web site address (setting web_site_url)").arg(action));
    return;
  }
  // Makes the join work with or without a closing slash: both "docs" and "docs/" lead to
  // "docs/Zelmora.html".
  if (!base.endsWith('/')) base += '/';
  const QUrl url(base + page);
  // Only web addresses go to the browser.
  if (!url.isValid() || (url.scheme() != "https" && url.scheme() != "http")) {
    logLine(QStringLiteral("%1:not a web address: %2").arg(action, base));
    return;
  }
  QDesktopServices::openUrl(url);
}

void MainWindow::displayPrefsStatus() {
  prefs_->cpuUsageField()->setText(shell_->cpuLoad.displayCPU());
  prefs_->upTimeField()->setText(shell_->upTimeString());
  prefs_->autoUpdateKepsField()->setText(shell_->kepTimeString());
}

void MainWindow::modeChanged(int index) {
  // Skips the changes made while fillChannelPopup() runs and the -1 of an emptied list.
  if (filling_ || index < 0) return;
  const SatellitePtr main = shell_->state.mainSatObj();
  if (!main) return;
  RadioPort& radio = shell_->ports.radio;
  radio.resetVFOSlider();
  // The choice takes effect in the satellite at once; only the radio work and the storing wait.
  main->selectedModeIndex = index;
  // The radio's queued commands for the old channel are dropped; the new one is tuned a second later.
  radio.drainRadioSerialQueue(true);
  // The task carries the satellite and index of this pick, so a different main satellite chosen
  // within the second does not change whose channel is stored. It holds the shell rather than the
  // window, which it does not use.
  mainQueue().postAfter(1.0, [shell = shell_, main, index] {
    RadioPort& radio = shell->ports.radio;
    // Dropping ends before the tuning starts, so that the new channel's commands are not dropped
    // with the old ones.
    radio.drainRadioSerialQueue(false);
    radio.updateVFO(*main, true);
    radio.updateVFOPanel(*main);
    const ChannelPtr channel = main->selectedChannel();
    logLine(QStringLiteral("modeChanged:%1 switched to %2").arg(main->name(), channel ? channel->channelName.get() : QString()));
    // Stored under the satellite's name, one choice for each; a satellite without active channels
    // stores none.
    if (main->numberOfActiveChannels >= 1) shell->defaults.setNamedValue(kSelectedChannelGroup, main->name(), index);
  });
}

void MainWindow::sliderAction(int event) {
  // Asks for the keys held at this moment instead of those of the last event. With several held,
  // Alt comes before Control and Control before Shift.
  const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
  MainLoop::SlideModifier modifier = MainLoop::SlideModifier::None;
  if (mods & Qt::AltModifier) modifier = MainLoop::SlideModifier::Alt;
  else if (mods & Qt::ControlModifier) modifier = MainLoop::SlideModifier::Ctrl;
  else if (mods & Qt::ShiftModifier) modifier = MainLoop::SlideModifier::Shift;
  // Any number other than 0, 2 and 3 counts as a drag.
  const auto kind = event == 0   ? MainLoop::SlideEvent::MouseDown
                    : event == 2 ? MainLoop::SlideEvent::MouseUp
                    : event == 3 ? MainLoop::SlideEvent::Step
                                 : MainLoop::SlideEvent::Drag;
  // The main loop decides what the move means. An answer of exactly 0 brings the handle back to
  // the middle; other answers leave it where it is.
  const double value = shell_->loop.timeSlid(timeSlider_->value(), kind, modifier);
  if (value == 0 && timeSlider_->value() != 0) timeSlider_->setValue(0);
}

// Formats program time, which can be shifted from real time, in UTC or the local zone as the site
// record says. Without a shell it takes timeBase() and the local zone.
QString MainWindow::clockText() const {
  const double programSeconds = shell_ ? shell_->state.timeBaseSecs() : timeBase();
  // Rounded to the nearest millisecond, since cutting off could turn a value just below a full
  // second into the second before.
  const QDateTime moment =
      QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(unixFromProgramSeconds(programSeconds) * 1000.0)),
                                     shell_ && shell_->state.getSiteRec().displayUTC ? QTimeZone::utc()
                                                                                    : QTimeZone::systemTimeZone());
  // Colons on even seconds, blanks on odd ones: the separators blink.
  const QString format = moment.time().second() % 2 == 0 ? "yyyy/MM/dd HH:mm:ss" : "yyyy/MM/dd HH mm ss";
  return moment.toString(format) + " " + moment.timeZoneAbbreviation();
}

// Relies on displayStatus() having checked shell_.
void MainWindow::displayStatusLines(SatelliteObject* sat) {
  const QString clock = clockText();
  auto* bar = qobject_cast<QSlider*>(timeSlider_->control());
  // The cast cuts toward zero, so a handle at 0.6 or -0.6 still counts as no offset.
  if (static_cast<int>(timeSlider_->value()) != 0) {
    const double offset = shell_->state.virtualTimeOffsetSeconds();
    // Whole minutes without the sign; leftover seconds are dropped. An offset of 93780 s is 1563
    // minutes: 1 day, then 123 minutes, shown as "+01 02:03".
    const qint64 total = static_cast<qint64>(std::fabs(offset)) / 60;
    const QString text = QString::asprintf("%s%02lld %02lld:%02lld", offset < 0 ? "-" : "+",
                                           static_cast<long long>(total / 1440), static_cast<long long>((total % 1440) / 60),
                                           static_cast<long long>(total % 60));
    statusLine_->setStyleSheet("color: #cc0000");
    statusLine_->setText(text + " " + clock);
    if (bar) bar->setTickInterval(bar->maximum());  // the ends only while an offset shows
  } else {
    statusLine_->setStyleSheet(QString());
    statusLine_->setText(clock);
    // Brings back the 13 marks after an offset reduced them to the two ends.
    if (bar) bar->setTickInterval(bar->maximum() / 12);
  }
  const QString call = shell_->state.stationCallSign();
  const QString version = shell_->startUp.versionString();
  // The path loss appears only while the satellite's aos flag is set, with one decimal: 165.26
  // shows as 165.3 dB.
  if (sat && sat->aos) {
    versionLine_->setText(QString::asprintf("Path Loss: %0.1f dB", static_cast<double>(sat->pathLoss)) + " " + call + " " +
                          version);
  } else {
    versionLine_->setText(call + " " + version);
  }
  // Refreshes the label alone; the window title changes in displaySatName().
  satName_->setText(sat ? sat->name() : QString());
}

}  // namespace zm
