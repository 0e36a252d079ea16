/*
 * Builds the Site and General pages and moves values both ways between their controls and the
 * working copy held by Settings. showControls copies settings into the controls, while siteEdited
 * and the small handlers connected in the constructor copy edits back and then call the Settings
 * method that acts on them. The two directions share the flag showing_, which makes handlers
 * ignore signals raised by filling the controls. Pages added later sit behind the two built here
 * and handle their own values.
 */
#include "app/ui/PreferencesWindow.h"

#include "app/ui/WindowPalette.h"

#include "shell/Settings.h"
#include "shell/SettingsLimits.h"

#include "foundation/ui/QuietCheck.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

namespace zm {

namespace {
// The range is the one the stored key is held to, so what the field shows is what the store keeps.
QDoubleSpinBox* numberField(QWidget* parent, const char* name, const char* key, int decimals) {
  // The key must be one that findSettingLimit knows, because its entry is used directly for the
  // range. The number of decimals also limits what is kept: with four, a stored 51.47786 is shown
  // as 51.4779, and the next edit of the page writes that rounded value back.
  auto* box = new QDoubleSpinBox(parent);
  box->setObjectName(name);
  const SettingLimit* limit = findSettingLimit(QLatin1String(key));
  box->setRange(limit->minimum, limit->maximum);
  box->setDecimals(decimals);
  // Without this, typing 51.5 would report 5, then 51, then 51.5, and each would run the site
  // action. Now typed text counts on Enter or when focus leaves, while the arrows still report at
  // once.
  box->setKeyboardTracking(false);
  return box;
}
QCheckBox* switchBox(QWidget* parent, const QString& title, const char* name) {
  auto* box = new QCheckBox(title, parent);
  box->setObjectName(name);
  return box;
}
// Entries are rebuilt only when their number differs from the choice's, so an ordinary refresh
// just moves the selection. An index of -1 leaves nothing selected.
void fillMenu(QComboBox* popup, const MenuChoice& choice) {
  const QSignalBlocker block(popup);
  if (popup->count() != choice.titles.size()) {
    popup->clear();
    popup->addItems(choice.titles);
  }
  popup->setCurrentIndex(choice.selected);
}
}  // namespace

// Settings is held by reference and must outlive the window. The pages are built first, then the
// handlers are connected, and the controls are filled last.
PreferencesWindow::PreferencesWindow(Settings& settings, QWidget* parent) : QDialog(parent), settings_(settings) {
  setObjectName("prefsWindow");
  setWindowTitle(tr("Preferences"));
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("prefsTabs");
  layout->addWidget(tabs_);

  auto* site = new QWidget(tabs_);
  site->setObjectName("sitePrefsView");
  sitePane_ = site;
  auto* siteForm = new QFormLayout(site);
  callSign_ = new QLineEdit(site);
  callSign_->setObjectName("userCall");
  callSign_->setMaxLength(settingMaxLength("userCallSign"));
  locationName_ = new QLineEdit(site);
  locationName_->setObjectName("locationText");
  locationName_->setMaxLength(settingMaxLength("location_name"));
  latitude_ = numberField(site, "siteLatitude", "site_latitude", 4);
  longitude_ = numberField(site, "siteLongitude", "site_longitude", 4);
  altitude_ = numberField(site, "userAltitude", "siteAltitude", 1);
  minElevation_ = numberField(site, "userMinElev", "siteMinimumElevation", 1);
  grid_ = new QLabel(site);
  grid_->setObjectName("siteGrid");
  gmtOffset_ = new QLabel(site);
  gmtOffset_->setObjectName("gmtOffset");
  overHorizon_ = new QComboBox(site);
  overHorizon_->setObjectName("overHorizonDegreePopup");
  siteForm->addRow(tr("Callsign:"), callSign_);
  siteForm->addRow(tr("Location:"), locationName_);
  siteForm->addRow(tr("Latitude (N):"), latitude_);
  siteForm->addRow(tr("Longitude (E):"), longitude_);
  siteForm->addRow(tr("Grid square:"), grid_);
  siteForm->addRow(tr("Height (m):"), altitude_);
  siteForm->addRow(tr("Minimum elevation:"), minElevation_);
  siteForm->addRow(tr("Over-horizon elevation:"), overHorizon_);
  siteForm->addRow(QString(), gmtOffset_);
  tabs_->addTab(site, tr("Site"));

  auto* general = new QWidget(tabs_);
  auto* generalForm = new QFormLayout(general);
  warningMinutes_ = numberField(general, "warningMinutes", "site_rotor_warning_minutes", 1);  // the rotor-preparation lead
  // The field has one decimal, so 0.1 is the smallest value above zero that it can hold.
  warningMinutes_->setMinimum(0.1);  // a stored 0 stands for the default minute
  speech_ = switchBox(general, tr("Speech"), "wantsSpeech");
  sounds_ = switchBox(general, tr("Sounds"), "wantsSounds");
  checkForUpdates_ = switchBox(general, tr("Check for updates"), "checkForUpdates");
  floating_ = switchBox(general, tr("Floating preferences window"), "floatingPrefs");
  kilometers_ = switchBox(general, tr("Kilometers"), "kmCB");
  utc_ = switchBox(general, tr("UTC"), "utcCB");
  gateway_ = switchBox(general, tr("Repeater gateway"), "gatewayEnabled");
  debug_ = switchBox(general, tr("Debug radio"), "debugCB");
  debugRotor_ = switchBox(general, tr("Debug rotor"), "debugRotorCB");
  debugGateway_ = switchBox(general, tr("Debug gateway"), "debugGatewayCB");
  drawRate_ = new QComboBox(general);
  drawRate_->setObjectName("drawRatePopUp");
  appearance_ = new QComboBox(general);
  appearance_->setObjectName("darkWindowsPopup");
  generalForm->addRow(tr("Warning minutes:"), warningMinutes_);
  for (QCheckBox* box : {speech_, sounds_, checkForUpdates_, floating_, kilometers_, utc_, gateway_, debug_, debugRotor_,
                         debugGateway_})
    generalForm->addRow(QString(), box);
  generalForm->addRow(tr("Map frames per second:"), drawRate_);
  generalForm->addRow(tr("Appearance:"), appearance_);
  cpuUsage_ = new QLabel(general);
  cpuUsage_->setObjectName("cpuUsage");
  upTime_ = new QLabel(general);
  upTime_->setObjectName("stationUptimeTextField");
  autoUpdateKeps_ = new QLabel(general);
  autoUpdateKeps_->setObjectName("autoUpdateKepsText");
  generalForm->addRow(tr("CPU:"), cpuUsage_);
  generalForm->addRow(tr("Up-time:"), upTime_);
  generalForm->addRow(tr("Element update in:"), autoUpdateKeps_);
  tabs_->addTab(general, tr("General"));

  // The choice was read at start, before any window: a dark one shows from the first window on.
  if (settings_.darkWindows()) QApplication::setPalette(windowPalette(true));

  // The signal's value is dropped, as siteEdited reads each field afresh.
  for (QDoubleSpinBox* box : {latitude_, longitude_, altitude_, minElevation_, warningMinutes_})
    connect(box, &QDoubleSpinBox::valueChanged, this, &PreferencesWindow::siteEdited);
  // Text fields report on Enter or on losing focus, so a half-typed callsign never reaches the
  // settings.
  connect(callSign_, &QLineEdit::editingFinished, this, &PreferencesWindow::siteEdited);
  connect(locationName_, &QLineEdit::editingFinished, this, &PreferencesWindow::siteEdited);
  for (QCheckBox* box : {speech_, sounds_, checkForUpdates_, kilometers_, utc_, gateway_})
    connect(box, &QCheckBox::toggled, this, &PreferencesWindow::siteEdited);
  // The debug switches have a route of their own, so flipping one runs the debug action without
  // running the site action as well.
  for (QCheckBox* box : {debug_, debugRotor_, debugGateway_})
    connect(box, &QCheckBox::toggled, this, [this] {
      if (showing_) return;
      switchesEdited();
      settings_.debugPrefsChanged();
    });
  // This only records the choice and reports it. The window flag itself is changed in
  // applyFloating.
  connect(floating_, &QCheckBox::toggled, this, [this](bool on) {
    if (showing_) return;
    settings_.controls().floatingPrefs = on;
    settings_.floatingPrefsChanged();
  });
  // textActivated comes only from a choice made by the user, never from fillMenu, so the three
  // pop-ups need no test of showing_.
  connect(drawRate_, &QComboBox::textActivated, this, [this](const QString& title) { settings_.drawRateChosen(title); });
  connect(overHorizon_, &QComboBox::textActivated, this,
          [this](const QString& title) { settings_.overHorizonChosen(title); });
  // The title is selected in the working copy first, so darkWindowsChanged finds the new choice
  // there.
  connect(appearance_, &QComboBox::textActivated, this, [this](const QString& title) {
    settings_.controls().appearance.selectTitle(title);
    settings_.darkWindowsChanged();
  });
  // currentChanged also fires when code switches the tab, so a page opened through
  // showPreferencesPage is remembered like one that was clicked. Only the switch made by
  // showControls is left out.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    if (!showing_) settings_.controls().prefsTab = index;
  });
  showControls();
}

// The tab widget takes ownership of the page. Pages go at the end, which leaves earlier indexes
// unchanged. As the remembered tab is stored as an index, pages must be added in the same order at
// each start for it to mean the same page.
void PreferencesWindow::addPreferencesPage(QWidget* page, const QString& title) { tabs_->addTab(page, title); }

// A null page, or one that is not among the tabs, still brings the window up, on whichever tab was
// current.
void PreferencesWindow::showPreferencesPage(QWidget* page) {
  if (page && tabs_->indexOf(page) >= 0) tabs_->setCurrentWidget(page);
  show();
  raise();
}

PreferencesWindow::~PreferencesWindow() = default;

// Nothing may return between setting showing_ and clearing it at the end, or later edits would be
// ignored.
void PreferencesWindow::showControls() {
  showing_ = true;
  const PrefsControls& c = settings_.controls();
  // The blockers last until the function returns and keep the five number fields silent. The tab
  // switch further down is not blocked and relies on showing_.
  const QSignalBlocker blocks[] = {QSignalBlocker(latitude_), QSignalBlocker(longitude_), QSignalBlocker(altitude_),
                                   QSignalBlocker(minElevation_), QSignalBlocker(warningMinutes_)};
  callSign_->setText(c.callSign);
  locationName_->setText(c.locationName);
  latitude_->setValue(c.latitude);
  longitude_->setValue(c.longitudeEast);
  altitude_->setValue(c.altitude);
  minElevation_->setValue(c.minElevation);
  warningMinutes_->setValue(c.warningMinutes);
  grid_->setText(c.gridSquare);
  gmtOffset_->setText(c.gmtOffsetLabel);
  // Showing the settings is no operator's change: the switches' own actions stay quiet.
  const std::pair<QCheckBox*, bool> switches[] = {
      {speech_, c.speech},          {sounds_, c.sounds},         {checkForUpdates_, c.checkForUpdates},
      {floating_, c.floatingPrefs}, {kilometers_, c.kilometers}, {utc_, c.utc},
      {gateway_, c.gatewayEnabled}, {debug_, c.debug},           {debugRotor_, c.debugRotor},
      {debugGateway_, c.debugGateway}};
  for (const auto& [box, on] : switches) ui::setCheckedQuietly(box, on);
  fillMenu(drawRate_, c.drawRate);
  fillMenu(overHorizon_, c.overHorizon);
  fillMenu(appearance_, c.appearance);
  // The saved tab may belong to a page not added yet. With only Site and General present, a saved
  // 3 leaves the current tab alone and stays in the working copy, so a later call can still select
  // it.
  if (c.prefsTab >= 0 && c.prefsTab < tabs_->count()) tabs_->setCurrentIndex(c.prefsTab);
  applyFloating(c.floatingPrefs);
  showing_ = false;
}

// Copies the debug switches and runs no action, since both callers follow it with the one that
// suits them.
void PreferencesWindow::switchesEdited() {
  PrefsControls& c = settings_.controls();
  c.debug = debug_->isChecked();
  c.debugRotor = debugRotor_->isChecked();
  c.debugGateway = debugGateway_->isChecked();
}

// Every field is written back, not just the edited one, so the controls must already show the
// working copy before an edit arrives. The floating switch and the pop-ups are absent because
// their own handlers store them.
void PreferencesWindow::siteEdited() {
  if (showing_) return;
  PrefsControls& c = settings_.controls();
  c.callSign = callSign_->text();
  c.locationName = locationName_->text();
  c.latitude = latitude_->value();
  c.longitudeEast = longitude_->value();
  c.altitude = altitude_->value();
  c.minElevation = minElevation_->value();
  c.warningMinutes = warningMinutes_->value();
  c.speech = speech_->isChecked();
  c.sounds = sounds_->isChecked();
  c.checkForUpdates = checkForUpdates_->isChecked();
  c.kilometers = kilometers_->isChecked();
  c.utc = utc_->isChecked();
  c.gatewayEnabled = gateway_->isChecked();
  switchesEdited();
  settings_.sitePrefsChanged();
  // c refers to the live working copy, so reading the grid square after the site action picks up
  // any change the action made to it.
  grid_->setText(c.gridSquare);
}

// Qt hides a window when its flags change. Visibility is therefore noted first and a window that
// was open is shown again, while a hidden one stays hidden.
void PreferencesWindow::applyFloating(bool floating) {
  const bool visible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, floating);
  if (visible) show();
}

}  // namespace zm
