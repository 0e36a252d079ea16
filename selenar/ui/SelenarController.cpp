/*
 * Joins the three windows to the moon tracker, the predictions runs and the stored settings. Edits
 * arrive as Qt signals; a handler reads the widget, updates a cached member where there is one,
 * and passes the value to the tracker, the predictions object or the defaults. Results travel back
 * through callbacks handed over at construction. After construction, applicationDidFinishLaunching
 * loads the settings and starts the loop; applicationWillTerminate has to run before destruction,
 * since it stores the station texts.
 */
#include "selenar/ui/SelenarController.h"

#include "foundation/FileHelpers.h"
#include "foundation/StringAdditions.h"
#include "foundation/ui/ExitWindows.h"
#include "foundation/ui/QuietCheck.h"
#include "foundation/ui/SavePanel.h"
#include "platform/log.h"
#include "platform/version.h"
#include "selenar/SelenarDebugLog.h"
#include "selenar/ui/PredictionsWindow.h"
#include "selenar/ui/SelenarSettingsWindow.h"
#include "selenar/ui/SelenarWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimeZone>

#include <algorithm>
#include <cinttypes>

namespace zm {
namespace {

namespace k = selenar_keys;

// One function object for the whole process, shared by all controllers and created on first use.
// While it is empty, predictWin_calculate shows the real save dialog.
SelenarController::SavePanelResponder& savePanelResponder() {
  static SelenarController::SavePanelResponder responder;
  return responder;
}

SelenarController::FileOpener& fileOpener() {
  static SelenarController::FileOpener opener;
  return opener;
}

// No colour group is named, so each colour applies to active, inactive and disabled widgets alike.
QPalette darkPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(45, 45, 48));
  p.setColor(QPalette::WindowText, QColor(230, 230, 230));
  p.setColor(QPalette::Base, QColor(30, 30, 32));
  p.setColor(QPalette::AlternateBase, QColor(45, 45, 48));
  p.setColor(QPalette::Text, QColor(230, 230, 230));
  p.setColor(QPalette::Button, QColor(60, 60, 64));
  p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
  p.setColor(QPalette::Highlight, QColor(60, 110, 200));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::ToolTipBase, QColor(60, 60, 64));
  p.setColor(QPalette::ToolTipText, QColor(230, 230, 230));
  return p;
}

}  // namespace

// Passing an empty function brings the real save dialog back.
void SelenarController::setSavePanelResponder(SavePanelResponder responder) {
  savePanelResponder() = std::move(responder);
}

void SelenarController::setFileOpener(FileOpener opener) { fileOpener() = std::move(opener); }

// The windows are built in the initializer list because the callbacks made in the body need
// pointers to them. Connections come last, when the tracker and predictions objects that the
// handlers use exist.
SelenarController::SelenarController(Options options)
    : options_(options),
      defaults_(QString::fromLatin1(kSelenarDomain)),
      zelmoraDefaults_(QString::fromLatin1(kZelmoraDomain), true),
      window_(std::make_unique<SelenarWindow>()),
      settingsWindow_(std::make_unique<SelenarSettingsWindow>()),
      predictionsWindow_(std::make_unique<PredictionsWindow>()) {
  writeSettingsAsOperatorFiles();
  // Updates queued on the main queue (a bulb going grey later) may outlive the windows.
  QPointer<SelenarWindow> w = window_.get();
  MoonTracker::Hooks hooks;
  hooks.display = [w](const MoonRecord& rec, bool ascending) {
    if (w) w->displayMoonRec(rec, ascending);
  };
  hooks.showBulb = [w](Bulb bulb) {
    if (w) w->showBulb(bulb);
  };
  tracker_ = std::make_unique<MoonTracker>(hooks);
  QPointer<PredictionsWindow> pw = predictionsWindow_.get();
  // Built after the tracker because it takes a reference to it; the destructor releases the two in
  // the opposite order.
  predictions_ = std::make_unique<MoonPredictions>(*tracker_, [pw](double unixSeconds) {
    if (!pw) return;
    // Seconds become whole milliseconds, with any smaller fraction cut off: 1700000000.5 becomes
    // 1700000000500.
    pw->predictWin_date->setDateTime(
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(unixSeconds * 1000.0), QTimeZone::utc()));
  });

  connect(w->settingsAction, &QAction::triggered, this, &SelenarController::settingsActivate);
  connect(w->predictionsAction, &QAction::triggered, this, &SelenarController::predictWin_activate);
  connect(w->debugFolderAction, &QAction::triggered, this, &SelenarController::showDebugLogFolder);

  SelenarSettingsWindow* s = settingsWindow_.get();
  // editingFinished comes from Return or loss of focus, not from setText, so filling these fields
  // from stored settings does not call the handlers.
  connect(s->stationLatitudeTextField, &QLineEdit::editingFinished, this, &SelenarController::latEntered);
  connect(s->stationLongitudeTextField, &QLineEdit::editingFinished, this, &SelenarController::lonEntered);
  connect(s->stationAltitudeMetersTextField, &QLineEdit::editingFinished, this, &SelenarController::altitudeEntered);
  connect(s->calcSecondsTextBox, &QLineEdit::editingFinished, this, &SelenarController::calcSecondsTextBoxChanged);
  // Unlike editingFinished, toggled also fires when code changes the box, so loadPrefs sets the
  // boxes through setCheckedQuietly and calls the handlers it wants itself.
  connect(s->rotorEnabledCheckBox, &QCheckBox::toggled, this, &SelenarController::openCloseRotor);
  connect(s->darkWindowsCheckBox, &QCheckBox::toggled, this, &SelenarController::darkWindowsChanged);
  connect(s->debugEnabledCheckBox, &QCheckBox::toggled, this, &SelenarController::debugChanged);
  connect(s->showDebugLogFolderButton, &QPushButton::clicked, this, &SelenarController::showDebugLogFolder);

  // activated reports a choice made by the user; the setCurrentText call in loadPrefs does not
  // trigger it.
  connect(pw->timeBasePopup, &QComboBox::activated, this, &SelenarController::predictWin_prefsChanged);
  connect(pw->timeIntervalTextField, &QLineEdit::editingFinished, this, &SelenarController::predictWin_prefsChanged);
  connect(pw->pWin_calculateButton, &QPushButton::clicked, this, &SelenarController::predictWin_calculate);
  connect(pw->stopButton, &QPushButton::clicked, this, &SelenarController::predictWin_stop);
}

SelenarController::~SelenarController() {
  // The windows are destroyed after the tracker: from here on none of them reaches this controller,
  // whatever focus or field they still hold.
  for (QWidget* w : {static_cast<QWidget*>(window_.get()), static_cast<QWidget*>(settingsWindow_.get()),
                     static_cast<QWidget*>(predictionsWindow_.get())})
    ui::disconnectWindow(w, this);
  // Stop the work that reaches the windows before they go.
  predictions_.reset();
  tracker_.reset();
  // The window members still exist until this body ends, so updates run here find their windows.
  // One that runs later sees a null QPointer and does nothing.
  mainQueue().pump();
}

void SelenarController::beep() {
  ++beeps_;
  QApplication::beep();
}

// The order matters: the log is redirected before the first line is written, and the loop starts
// last, when station, interval and rotor setting have reached the tracker.
void SelenarController::applicationDidFinishLaunching() {
  if (QWidget* focus = window_->focusWidget()) focus->clearFocus();
  debugPath_ = selenarDebugFolder() + u'/';
  if (options_.redirectLog) redirectConsoleLogToDocumentFolder();
  int64_t major = 0, minor = 0, patch = 0;
  getOSVersion(&major, &minor, &patch);
  // Each later arg call fills the lowest-numbered marker left, so the three numbers land in %3, %4
  // and %5: 14, 2 and 1 read as 14.2.1.
  logLine(QStringLiteral("Selenar %1 is running on %2 %3.%4.%5")
              .arg(displayLongVersionString(), osName())
              .arg(major)
              .arg(minor)
              .arg(patch));
  readStationPosition();
  loadPrefs();
  preCalcSite();
  updateGrid();
  tracker_->calculationsLoop();
}

void SelenarController::redirectConsoleLogToDocumentFolder() {
  // The folder is the sibling logger's; without it the program runs on without a log file.
  debugLogFilePath_ = openSelenarDebugLog(selenarDebugFolder(), QDateTime::currentDateTime());
}

// Fills the fields and the cached numbers but does not inform the tracker; the caller follows up
// with preCalcSite.
void SelenarController::readStationPosition() {
  // The zm:: is needed because this method hides the free function of the same name.
  const StationPosition p = zm::readStationPosition(defaults_, zelmoraDefaults_);
  SelenarSettingsWindow* s = settingsWindow_.get();
  s->stationLongitudeTextField->setText(p.longitudeText);
  s->stationLatitudeTextField->setText(p.latitudeText);
  s->stationAltitudeMetersTextField->setText(p.altitudeText);
  stationLongitude_ = p.longitude;
  stationLatitude_ = p.latitude;
  stationAltitudeMeters_ = p.altitudeMeters;
  updateGrid();
}

void SelenarController::loadPrefs() {
  const SelenarPrefs prefs = loadSelenarPrefs(defaults_);
  SelenarSettingsWindow* s = settingsWindow_.get();
  PredictionsWindow* pw = predictionsWindow_.get();

  debugEnabled_ = prefs.debugEnabled;
  tracker_->setDebugEnabled(debugEnabled_);
  ui::setCheckedQuietly(s->debugEnabledCheckBox, debugEnabled_);

  pw->timeBasePopup->setCurrentText(prefs.timeBase);
  utc_ = prefs.utc;
  predictions_->setUtc(utc_);

  pw->timeIntervalTextField->setText(prefs.intervalText);
  predictions_->setIntervalMinutes(prefs.intervalMinutes);

  s->calcSecondsTextBox->setText(QString::number(prefs.calcSeconds));
  tracker_->setCalcSeconds(prefs.calcSeconds);

  // Dark windows and rotor are optional: with nothing stored, the box and the palette stay as they
  // are. The box must be set before darkWindowsChanged, which reads its state from there.
  if (prefs.darkWindows) {
    ui::setCheckedQuietly(s->darkWindowsCheckBox, *prefs.darkWindows);
    darkWindowsChanged();
  }
  if (prefs.rotorEnabled) {
    ui::setCheckedQuietly(s->rotorEnabledCheckBox, *prefs.rotorEnabled);
    tracker_->setRotorEnabled(*prefs.rotorEnabled);
    // openCloseRotor logs the opening and writes the setting back. A stored "off" reaches the
    // tracker through the line above and logs nothing.
    if (*prefs.rotorEnabled) openCloseRotor();
  }
}

void SelenarController::applicationWillTerminate() {
  // A station field still being edited takes its text now, with the tracker still running.
  ui::putAwayWindowsForExit();
  // The field texts are passed on, not the cached numbers. The handlers for these fields change
  // memory only, so a run that ends without this call loses the session's station edits.
  SelenarSettingsWindow* s = settingsWindow_.get();
  storeStationTexts(defaults_, s->stationLatitudeTextField->text(), s->stationLongitudeTextField->text(),
                    s->stationAltitudeMetersTextField->text());
}

void SelenarController::showDebugLogFolder() {
  // The log path stays empty until a log has been opened, and then the debug folder is used. With
  // a log at /logs/run.txt, /logs is shown.
  const QString target = debugLogFilePath_.isEmpty() ? selenarDebugFolder() : debugLogFilePath_;
  // The desktop's file viewer shows the folder; a file would open in its text application.
  openFileWithApp(QFileInfo(target).isDir() ? target : QFileInfo(target).absolutePath(), QStringLiteral("Finder"));
}

// Works from the cached numbers, not the field texts, so callers assign the new coordinate first.
void SelenarController::updateGrid() {
  settingsWindow_->stationGridSquareTextField->setText(maidenheadLocator(true, stationLatitude_, stationLongitude_));
}

void SelenarController::latEntered() {
  stationLatitude_ = doubleValue(settingsWindow_->stationLatitudeTextField->text());
  updateGrid();
  preCalcSite();
}

void SelenarController::lonEntered() {
  stationLongitude_ = doubleValue(settingsWindow_->stationLongitudeTextField->text());
  updateGrid();
  preCalcSite();
}

// The grid square depends on latitude and longitude alone, so it is not refreshed here.
void SelenarController::altitudeEntered() {
  stationAltitudeMeters_ = doubleValue(settingsWindow_->stationAltitudeMetersTextField->text());
  preCalcSite();
}

// The tracker gets all three values together, even when one field changed, so the cached members
// must be current before the call.
void SelenarController::preCalcSite() {
  tracker_->setStation(stationLatitude_, stationLongitude_, stationAltitudeMeters_);
}

void SelenarController::darkWindowsChanged() {
  const bool dark = settingsWindow_->darkWindowsCheckBox->isChecked();
  defaults_.setValue(k::kDarkWindows, dark);
  darkAppearance_ = dark;
  applyAppearance();
}

void SelenarController::applyAppearance() {
  // Tests whether a choice exists at all, while the dereference below tests which one it is.
  // Dropping this check would dereference an empty optional.
  if (!darkAppearance_) return;
  const QPalette palette = *darkAppearance_ ? darkPalette() : QApplication::palette();
  for (QWidget* w : {static_cast<QWidget*>(window_.get()), static_cast<QWidget*>(predictionsWindow_.get()),
                     static_cast<QWidget*>(settingsWindow_.get())})
    w->setPalette(palette);
}

void SelenarController::debugChanged() {
  debugEnabled_ = settingsWindow_->debugEnabledCheckBox->isChecked();
  tracker_->setDebugEnabled(debugEnabled_);
  defaults_.setValue(k::kDebug, debugEnabled_);
}

// Takes the state from the check box, so it serves both the toggled signal and the direct call in
// loadPrefs.
void SelenarController::openCloseRotor() {
  const bool on = settingsWindow_->rotorEnabledCheckBox->isChecked();
  tracker_->setRotorEnabled(on);
  logLine(on ? "openCLoseRotor:Open" : "openCLoseRotor:Close");
  defaults_.setValue(k::kRotorEnabled, on);
}

void SelenarController::settingsActivate() {
  settingsWindow_->show();
  settingsWindow_->raise();
  settingsWindow_->activateWindow();
}

// The loop is stopped while the interval changes and restarted with the new one. Values below 1
// are raised: entering 0 beeps, shows 1 and stores "1". The text is stored after that correction,
// so the defaults match what the tracker got.
void SelenarController::calcSecondsTextBoxChanged() {
  tracker_->stopCalculationsLoop();
  QLineEdit* field = settingsWindow_->calcSecondsTextBox;
  long long seconds = longLongValue(field->text());
  if (seconds < 1) {
    seconds = 1;
    beep();
    field->setText(QStringLiteral("1"));
  }
  tracker_->setCalcSeconds(seconds);
  defaults_.setValue(k::kCalcInterval, field->text());
  tracker_->calculationsLoop();
}

// Each opening resets the start time to now and brings back the Calculate button that
// startPredictions hid. A run may still be going then; predictWin_calculate answers a click with a
// beep.
void SelenarController::predictWin_activate() {
  setPredictionsClock(QDateTime::currentDateTimeUtc());
  predictionsWindow_->pWin_calculateButton->show();
  predictionsWindow_->show();
  predictionsWindow_->raise();
  predictionsWindow_->activateWindow();
}

void SelenarController::setPredictionsClock(const QDateTime& date) {
  PredictionsWindow* pw = predictionsWindow_.get();
  pw->predictWin_date->setTimeSpec(Qt::UTC);
  pw->predictWin_satellite->setText(QStringLiteral("UTC"));
  // The instant is kept and only its expression changes: 14:00 at two hours east of Greenwich
  // shows as 12:00.
  pw->predictWin_date->setDateTime(date.toTimeZone(QTimeZone::utc()));
}

// Serves both the time base list and the step field, so a change in either stores and applies
// both.
void SelenarController::predictWin_prefsChanged() {
  PredictionsWindow* pw = predictionsWindow_.get();
  const QString title = pw->timeBasePopup->currentText();
  defaults_.setValue(k::kTimeBase, title);
  utc_ = title == QStringLiteral("UTC");
  predictions_->setUtc(utc_);

  QLineEdit* field = pw->timeIntervalTextField;
  const long long minutes = longLongValue(field->text());
  // Steps are held to 1 through 60 minutes: 90 becomes 60 and 0 becomes 1, each with a beep. The
  // corrected text is put back first, because the lines below store and parse the field.
  const long long limited = std::clamp(minutes, 1LL, 60LL);
  if (limited != minutes) {
    beep();
    field->setText(QString::number(limited));
  }
  defaults_.setValue(k::kTimeInterval, field->text());
  predictions_->setIntervalMinutes(longLongValue(field->text()));
}

void SelenarController::predictWin_calculate() {
  if (predictions_->isRunning()) {
    beep();
    return;
  }
  // The start is fixed at the click, in seconds with a fraction: 1700000000500 ms gives
  // 1700000000.5. Editing the date while the save dialog is open does not alter the run.
  const double start =
      static_cast<double>(predictionsWindow_->predictWin_date->dateTime().toMSecsSinceEpoch()) / 1000.0;
  if (const auto& responder = savePanelResponder()) {
    const QString path = responder();
    if (!path.isEmpty()) startPredictions(path, start);
    return;
  }
  QFileDialog* panel = ui::makePredictionsSavePanel(predictionsWindow_.get(), QStringLiteral("Selenar Predictions"),
                                                   QStringLiteral("Moon Predictions.txt"));
  panel->setPalette(predictionsWindow_->palette());
  // open returns at once, so the run starts from this signal later. Cancelling sends no
  // fileSelected, and nothing starts.
  connect(panel, &QFileDialog::fileSelected, this, [this, start](const QString& path) { startPredictions(path, start); });
  panel->open();
}

void SelenarController::startPredictions(const QString& path, double start) {
  // A file that cannot be created leaves the program idle (logged).
  if (!predictions_->start(path, start)) return;
  // Hidden only once a run has started, so after a failed start the user can try again with
  // another file.
  predictionsWindow_->pWin_calculateButton->hide();
}

// An empty path from stop means there is no file to open; the window is hidden in either case.
void SelenarController::predictWin_stop() {
  const QString path = predictions_->stop();
  if (!path.isEmpty()) {
    if (const auto& opener = fileOpener()) {
      opener(path);
    } else {
      openFileWithApp(path, QStringLiteral("TextEdit"));
    }
  }
  predictionsWindow_->hide();
}

}  // namespace zm
