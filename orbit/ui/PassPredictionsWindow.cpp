/*
 * Builds the prediction form and turns its widgets into calls on the PredictionsController, which
 * keeps the choices and does the run. Activation loads the widgets from the controller's saved
 * state with filling_ raised, so that only the operator's own changes are reported back. Calculate
 * obtains a file path first and then goes through startRun, which disables the button once a run
 * has begun. Stop, the close button and the next activation each make Calculate available again.
 */
#include "orbit/ui/PassPredictionsWindow.h"

#include "shell/AppShell.h"
#include "shell/Locations.h"
#include "foundation/ui/SavePanel.h"
#include "orbit/control/PredictionsController.h"
#include "platform/dispatch/Scheduler.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace zm {

namespace {

// A single responder shared by all windows, returned by reference so that the setter can replace
// it. It starts empty, and while it is empty predictWin_calculate opens the real save panel.
PassPredictionsWindow::SavePanelResponder& savePanelResponder() {
  static PassPredictionsWindow::SavePanelResponder responder;
  return responder;
}

}  // namespace

void PassPredictionsWindow::setSavePanelResponder(SavePanelResponder responder) {
  savePanelResponder() = std::move(responder);
}

PassPredictionsWindow::PassPredictionsWindow(AppShell& shell, PredictionsController& predictions, QWidget* parent)
    : QWidget(parent, Qt::Window), shell_(shell), predictions_(predictions) {
  setObjectName("predictionsWindow");
  setWindowTitle(tr("Pass Predictions"));
  beep = [] { QApplication::beep(); };
  auto* form = new QFormLayout(this);

  _predictWinSatellitesPopup = new QComboBox(this);
  _predictWinSatellitesPopup->setObjectName("_predictWinSatellitesPopup");
  form->addRow(tr("Satellite"), _predictWinSatellitesPopup);

  auto* start = new QHBoxLayout;
  predictWin_date = new QDateTimeEdit(this);
  predictWin_date->setObjectName("predictWin_date");
  predictWin_date->setDisplayFormat("yyyy/MM/dd HH:mm:ss");
  predictWin_date->setCalendarPopup(true);
  predictWin_satellite = new QLabel("UTC", this);
  predictWin_satellite->setObjectName("predictWin_satellite");
  start->addWidget(predictWin_date, 1);
  start->addWidget(predictWin_satellite);
  form->addRow(tr("Start"), start);

  auto* second = new QHBoxLayout;
  _useSecondLocation = new QCheckBox(tr("Second station"), this);
  _useSecondLocation->setObjectName("_useSecondLocation");
  _secondLocationPopUp = new QComboBox(this);
  _secondLocationPopUp->setObjectName("_secondLocationPopUp");
  second->addWidget(_useSecondLocation);
  second->addWidget(_secondLocationPopUp, 1);
  form->addRow(second);

  auto* buttons = new QHBoxLayout;
  stopButton = new QPushButton(tr("Stop"), this);
  stopButton->setObjectName("stopButton");
  pWin_calculateButton = new QPushButton(tr("Calculate"), this);
  pWin_calculateButton->setObjectName("pWin_calculateButton");
  pWin_calculateButton->setDefault(true);
  buttons->addStretch(1);
  buttons->addWidget(stopButton);
  buttons->addWidget(pWin_calculateButton);
  form->addRow(buttons);

  // currentIndexChanged also fires when code fills or moves the pop-up, so the handlers here and
  // below stay quiet while filling_ is set.
  connect(_predictWinSatellitesPopup, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) predictWin_satellitePopupChanged();
  });
  connect(_secondLocationPopUp, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) predictWinPrefsChanged();
  });
  connect(_useSecondLocation, &QCheckBox::toggled, this, [this] {
    if (!filling_) predictWinPrefsChanged();
  });
  connect(pWin_calculateButton, &QPushButton::clicked, this, [this] { predictWin_calculate(); });
  connect(stopButton, &QPushButton::clicked, this, [this] { predictWin_stop(); });
}

void PassPredictionsWindow::clockShown(const QDateTime& loopDate) { predictWin_date->setDateTime(loopDate); }

void PassPredictionsWindow::fillLocations() {
  _secondLocationPopUp->clear();
  if (!locations_) return;
  for (const Location& loc : locations_->mLocations()) _secondLocationPopUp->addItem(loc.key);
}

void PassPredictionsWindow::predictWin_activate() {
  // The first item added to an empty pop-up becomes current and emits a change. Without the flag,
  // fillLocations would send the first location to prefsChanged before the saved one is read
  // below.
  filling_ = true;
  const QString mainName = predictions_.activate();
  _predictWinSatellitesPopup->clear();
  _predictWinSatellitesPopup->addItems(predictions_.predictionSatelliteNames());
  // A name that is not in the list gives index -1, which leaves the pop-up with no satellite
  // chosen.
  if (!mainName.isEmpty()) _predictWinSatellitesPopup->setCurrentIndex(_predictWinSatellitesPopup->findText(mainName));
  // wallNow counts seconds and Qt wants milliseconds, so 1.5 becomes 1500.
  setPredictionsClock(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(scheduler().wallNow() * 1000.0), Qt::UTC));
  pWin_calculateButton->setEnabled(true);
  fillLocations();
  // The match covers the whole name but ignores case. When the saved location is not found, the
  // first one stays current.
  const int saved = _secondLocationPopUp->findText(predictions_.savedSecondaryLocation(), Qt::MatchFixedString);
  if (saved >= 0) _secondLocationPopUp->setCurrentIndex(saved);
  _useSecondLocation->setChecked(predictions_.savedUseSecondaryLocation());
  filling_ = false;
  show();
  raise();
  activateWindow();
}

// Shows the same instant in the zone the site record asks for and labels it to match: 12:00 UTC
// reads 14:00 with "Local Time" where the clock is two hours ahead. The picker's time spec is set
// before its value so that the two agree.
void PassPredictionsWindow::setPredictionsClock(const QDateTime& date) {
  const bool utc = shell_.app.getSiteRec().displayUTC;
  predictWin_date->setTimeSpec(utc ? Qt::UTC : Qt::LocalTime);
  predictWin_satellite->setText(utc ? QStringLiteral("UTC") : QStringLiteral("Local Time"));
  predictWin_date->setDateTime(utc ? date.toUTC() : date.toLocalTime());
}

void PassPredictionsWindow::predictWin_satellitePopupChanged() {
  predictions_.satellitePopupChanged(_predictWinSatellitesPopup->currentText());
}

void PassPredictionsWindow::predictWinPrefsChanged() {
  predictions_.prefsChanged(_secondLocationPopUp->currentText(), _useSecondLocation->isChecked());
}

void PassPredictionsWindow::predictWin_calculate() {
  if (!predictions_.canCalculate()) {
    if (beep) beep();
    return;
  }
  const QString proposed = predictions_.proposedFileName();
  // With a responder the answer comes at once, and an empty path counts as cancel.
  if (const auto& responder = savePanelResponder()) {
    const QString path = responder(proposed);
    if (!path.isEmpty()) startRun(path);
    return;
  }
  QFileDialog* panel = ui::makePredictionsSavePanel(this, QStringLiteral("Zelmora Predictions"), proposed);
  connect(panel, &QFileDialog::fileSelected, this, [this](const QString& path) { startRun(path); });
  // open() returns immediately, so the run starts later from fileSelected. A cancelled panel never
  // emits that signal and nothing starts.
  panel->open();
}

void PassPredictionsWindow::startRun(const QString& path) {
  // The date and the second-station box are read now, after the panel has closed, so changes made
  // before then count. A refused start leaves Calculate enabled.
  if (!predictions_.start(path, predictWin_date->dateTime(), _useSecondLocation->isChecked())) return;
  pWin_calculateButton->setEnabled(false);
}

void PassPredictionsWindow::closeEvent(QCloseEvent* event) {
  predictWin_stop();
  QWidget::closeEvent(event);
}

// Also hides the window, and is called on closing whether or not a run is under way.
void PassPredictionsWindow::predictWin_stop() {
  predictions_.stop(true);
  pWin_calculateButton->setEnabled(true);
  hide();
}

}  // namespace zm
