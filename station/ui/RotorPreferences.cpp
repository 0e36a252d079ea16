/*
 * Moves the rotor settings between three places: the stored defaults, the widgets of a form, and
 * the running copy held by the site record and the controller. setUIStateFromPrefs fills the
 * widgets from the store, setVarsFromUI pushes them into the site record and the controller, and
 * savePrefs writes back to the store, so a load takes effect on the controller only once
 * setVarsFromUI has followed it. Edits come in through signal handlers that return at once while
 * filling_ is set. Edits of the model, a port, the speed or the server address first close a
 * connected rotor; the other edits skip that step.
 */
#include "station/ui/RotorPreferences.h"


#include "shell/AppShell.h"
#include "shell/SettingsLimits.h"
#include "platform/defaults.h"
#include "platform/log.h"
#include "station/control/StationController.h"
#include "station/rotor/RotorCaps.h"
#include "station/rotor/RotorServerClient.h"
#include "station/serial/SerialDiscovery.h"
#include "station/serial/SerialPort.h"
#include "station/ui/RadioPreferences.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace zm {

namespace {

// The parent owns the menu. With titles it starts on the first one; with an empty list, as for the
// ports, its index stays -1 until it is filled, which savePrefs tests for.
QComboBox* popUp(QWidget* parent, const char* name, const QStringList& titles) {
  auto* menu = new QComboBox(parent);
  menu->setObjectName(name);
  menu->addItems(titles);
  return menu;
}

// The field takes its range from the settings' limits of its key, so the store and the field agree.
QDoubleSpinBox* degreesField(QWidget* parent, const char* name) {
  auto* box = new QDoubleSpinBox(parent);
  box->setObjectName(name);
  // The object name doubles as the settings key, so a new field needs an entry in the limits
  // before it can be built here.
  const SettingLimit* limit = findSettingLimit(QLatin1String(name));
  box->setRange(limit->minimum, limit->maximum);
  box->setDecimals(1);
  // With tracking off, valueChanged waits until the typing is finished. Otherwise typing 180 would
  // send 1, 18 and 180 through setVarsFromUI one after the other.
  box->setKeyboardTracking(false);
  return box;
}

// A title the menu does not hold leaves the selection alone, so the choice made in the constructor
// survives an unknown stored text.
void selectTitle(QComboBox* menu, const QString& title) {
  const int i = menu->findText(title);
  if (i >= 0) menu->setCurrentIndex(i);
}

double titleValue(const QComboBox* menu, double fallback) {
  bool ok = false;
  const double v = menu->currentText().toDouble(&ok);
  return ok && std::isfinite(v) ? v : fallback;
}

// Driver 16 has one controller per axis; 19 (UDP report) and 20 (rotor server) use no serial port.
bool usesSecondPort(int driver) { return driver == 16; }
bool usesSerialPort(int driver) { return driver != kRotorDriverUdp && driver != kRotorDriverServer; }

}  // namespace

// The titles stand in driver order, so the index of a menu entry is the driver number.
// setVarsFromUI and showControlsForDriver use the index that way; sorting or filtering this list
// would select wrong drivers.
QStringList rotorModelTitles() {
  QStringList titles;
  for (int d = 0; d < kRotorDriverCount; ++d) titles << rotorDriverTitle(d);
  return titles;
}
// The position is the value kept in deadSpotState and under "deadspot": None is 0, South 1, North
// 2. New entries belong at the end.
QStringList rotorDeadSpotTitles() { return {"None", "South", "North"}; }
QStringList rotorFilterTitles() { return settingItems("site_rotor_filter"); }
QStringList rotorReadBackTitles() { return settingItems("site_rotor_read_back"); }

// Gives each control a start value and connects it, but reads no stored setting. The page shows
// these start values until setUIStateFromPrefs runs, and keeps those for which nothing usable is
// stored.
RotorPreferences::RotorPreferences(StationController& station, QWidget* parent)
    : QWidget(parent), station_(station) {
  setObjectName("rotorPreferences");
  form_ = new QFormLayout(this);
  rotorPopUp_ = popUp(this, "rotorPopUp", rotorModelTitles());
  rotorPortPopUp_ = popUp(this, "rotorPortPopUp", {});
  rotor2PortPopUp_ = popUp(this, "rotor2PortPopUp", {});
  rotorBaudPopUp_ = popUp(this, "rotorBaudPopUp", serialBaudTitles());
  // On a menu that cannot be edited this selects the entry with that text. It stands as the speed
  // when no "rotorbaud" is stored.
  rotorBaudPopUp_->setCurrentText("9600");
  rotctlUrl_ = new QLineEdit(this);
  // Text beyond this length is cut, whether typed or set by code.
  rotctlUrl_->setMaxLength(settingMaxLength("rotctl_url"));
  rotctlUrl_->setObjectName("rotctl_url_text_field");
  rotctlUrl_->setPlaceholderText("127.0.0.1:4533");
  rotctlName_ = new QLineEdit(this);
  rotctlName_->setObjectName("rotctl_rotor_name_text_field");
  rotctlName_->setReadOnly(true);
  parkAz_ = degreesField(this, "siteParkAz");
  parkEl_ = degreesField(this, "siteParkEl");
  azOffset_ = degreesField(this, "siteAzOffset");
  elOffset_ = degreesField(this, "siteElOffset");
  passAdvance_ = new QLineEdit(this);
  passAdvance_->setObjectName("rotorPassAdvance");
  // This is a free text field, not a spin box, so its readers must check that the text is a finite
  // number.
  passAdvance_->setText("0");
  deadspotPopUp_ = popUp(this, "deadspotPopUp", rotorDeadSpotTitles());
  filterPopUp_ = popUp(this, "filterPopUp", rotorFilterTitles());
  filterPopUp_->setCurrentText("2.5");
  readbackPopUp_ = popUp(this, "rotorReadbackPopUp", rotorReadBackTitles());
  readbackPopUp_->setCurrentText("1.0");

  // These two labels are made by hand because addRow with a plain string creates the label itself
  // and leaves no pointer for naming it.
  auto* portTitle = new QLabel(tr("Port:"), this);
  portTitle->setObjectName("rotor_port_title");
  auto* baudTitle = new QLabel(tr("Speed:"), this);
  baudTitle->setObjectName("rotor_baud_title");
  form_->addRow(tr("Rotor controller:"), rotorPopUp_);
  form_->addRow(portTitle, rotorPortPopUp_);
  form_->addRow(tr("Elevation port:"), rotor2PortPopUp_);
  form_->addRow(baudTitle, rotorBaudPopUp_);
  form_->addRow(tr("Rotor server:"), rotctlUrl_);
  form_->addRow(tr("Server's rotor:"), rotctlName_);
  form_->addRow(tr("Park azimuth:"), parkAz_);
  form_->addRow(tr("Park elevation:"), parkEl_);
  form_->addRow(tr("Azimuth offset:"), azOffset_);
  form_->addRow(tr("Elevation offset:"), elOffset_);
  form_->addRow(tr("Pass advance (s):"), passAdvance_);
  form_->addRow(tr("Dead spot:"), deadspotPopUp_);
  form_->addRow(tr("Move filter (degrees):"), filterPopUp_);
  form_->addRow(tr("Read back every (s):"), readbackPopUp_);

  // The menus use activated, which only the operator's choice emits. Filling a menu from the store
  // or after a hot-plug therefore does not disconnect the rotor. Picking the entry already shown
  // emits it too.
  connect(rotorPopUp_, &QComboBox::activated, this, [this] { rotorPrefsChanged(rotorPopUp_); });
  connect(rotorPortPopUp_, &QComboBox::activated, this, [this] { rotorPrefsChanged(rotorPortPopUp_); });
  connect(rotor2PortPopUp_, &QComboBox::activated, this, [this] { rotorPrefsChanged(rotor2PortPopUp_); });
  connect(rotorBaudPopUp_, &QComboBox::activated, this, [this] { rotorPrefsChanged(rotorBaudPopUp_); });
  // editingFinished also comes when the field merely loses the focus, which is why
  // rotorPrefsChanged compares the text with the stored address.
  connect(rotctlUrl_, &QLineEdit::editingFinished, this, [this] { rotorPrefsChanged(rotctlUrl_); });
  for (QDoubleSpinBox* box : {parkAz_, parkEl_, azOffset_, elOffset_})
    connect(box, &QDoubleSpinBox::valueChanged, this, [this] { rotorPrefsSilentChange(); });
  connect(passAdvance_, &QLineEdit::editingFinished, this, [this] { rotorPassAdvanceChanged(); });
  connect(deadspotPopUp_, &QComboBox::activated, this, [this] { deadspotPrefsChanged(); });
  connect(filterPopUp_, &QComboBox::activated, this, [this] { rotorFilterChanged(); });
  connect(readbackPopUp_, &QComboBox::activated, this, [this] { rotorReadbackChanged(); });

  // The server names its rotor some time after the connection; the field follows while shown.
  nameTimer_ = new QTimer(this);
  nameTimer_->setInterval(1000);
  connect(nameTimer_, &QTimer::timeout, this, [this] { showRotorName(); });
  // No activated signal comes for the start selection, so its rows are set here.
  showControlsForDriver(rotorPopUp_->currentIndex());
}

bool RotorPreferences::storedRotorEnabled() const {
  return station_.shell().app.defaults().boolForKey("rotor_enabled", false);
}

void RotorPreferences::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Filled at once, so the field does not wait a second for the first tick.
  showRotorName();
  nameTimer_->start();
}

void RotorPreferences::hideEvent(QHideEvent* event) {
  nameTimer_->stop();
  QWidget::hideEvent(event);
}

// The client is looked up anew at each call, since there may be none; the name is then empty and
// clears the field.
void RotorPreferences::showRotorName() {
  RotorServerClient* server = station_.rotorContext().rotorServer;
  const QString name = server ? server->rotorName() : QString();
  // Setting the same text every second would drop a selection the operator has made for copying.
  if (rotctlName_->text() != name) rotctlName_->setText(name);
}

// A hidden row takes its label along. Driver 16 shows both ports and the speed, the rotor server
// shows only its address and name out of these rows, and the UDP driver shows none of them. The
// read-back menu is disabled instead of hidden and keeps its selection.
void RotorPreferences::showControlsForDriver(int driver) {
  form_->setRowVisible(rotor2PortPopUp_, usesSecondPort(driver));
  form_->setRowVisible(rotorPortPopUp_, usesSerialPort(driver));
  form_->setRowVisible(rotorBaudPopUp_, usesSerialPort(driver));
  form_->setRowVisible(rotctlUrl_, driver == kRotorDriverServer);
  form_->setRowVisible(rotctlName_, driver == kRotorDriverServer);
  readbackPopUp_->setEnabled(rotorCanReadBack(driver));
}

// Loads the widgets, and also the manual and park flags, which have no widget here. Everything
// else stays in the widgets until setVarsFromUI passes it on.
void RotorPreferences::setUIStateFromPrefs() {
  filling_ = true;
  Defaults& d = station_.shell().app.defaults();
  SiteRec& site = station_.shell().state.getSiteRec();
  // The panel's manual and park switches keep their running copies in the site record.
  if (d.contains("rotor_manual")) site.rotor_manual = d.boolForKey("rotor_manual");
  // Unlike the manual flag, which keeps its running value when its key is missing, this one falls
  // back to false.
  site.park = d.boolForKey("park", false);
  // Like filling_, the blockers stop setVarsFromUI from running on a half-filled page: after the
  // first setValue the other three fields still hold their old values.
  const QSignalBlocker b1(parkAz_), b2(parkEl_), b3(azOffset_), b4(elOffset_);
  // A spin box shows NaN as its maximum: every value is checked before it reaches a field.
  parkAz_->setValue(numberSetting(d, "siteParkAz"));
  parkEl_->setValue(numberSetting(d, "siteParkEl"));
  azOffset_->setValue(numberSetting(d, "siteAzOffset"));
  elOffset_->setValue(numberSetting(d, "siteElOffset"));
  passAdvance_->setText(QString::number(numberSetting(d, "rotorPassAdvance")));
  deadspotPopUp_->setCurrentIndex(indexSetting(d, "deadspot", deadspotPopUp_->count()));

  const QString virtualPorts = textSetting(d, "bw_virtual_serial_port");
  // One search serves both menus, so they list the same devices.
  const std::vector<SerialPortItem> ports = findPorts(virtualPorts, false);
  fillPortPopUp(rotorPortPopUp_, ports, textSetting(d, "rotorport_name"), true);
  fillPortPopUp(rotor2PortPopUp_, ports, textSetting(d, "rotor2port_name"), true);
  // Selecting the model by code does not change which rows are visible; the setVarsFromUI that
  // follows does that.
  if (d.contains("rotor_name")) selectTitle(rotorPopUp_, d.stringForKey("rotor_name"));
  if (d.contains("rotorbaud")) selectTitle(rotorBaudPopUp_, d.stringForKey("rotorbaud"));
  selectTitle(filterPopUp_, titleSetting(d, "site_rotor_filter"));
  selectTitle(readbackPopUp_, titleSetting(d, "site_rotor_read_back"));
  rotctlUrl_->setText(textSetting(d, "rotctl_url"));
  filling_ = false;
}

// Passes the whole page on, not just the field that changed, so all widgets must hold valid
// content when it is called.
void RotorPreferences::setVarsFromUI() {
  SiteRec& site = station_.shell().state.getSiteRec();
  // A menu without a selection has index -1, which becomes driver 0.
  const int driver = std::max(0, rotorPopUp_->currentIndex());
  station_.setRotorDriver(driver, rotorPopUp_->currentText());
  setControllerPorts();
  // The position fields are kept at single precision, like the stored floats.
  site.siteParkAz = static_cast<float>(parkAz_->value());
  site.siteParkEl = static_cast<float>(parkEl_->value());
  site.siteAzOffset = static_cast<float>(azOffset_->value());
  site.siteElOffset = static_cast<float>(elOffset_->value());
  bool ok = false;
  const double advance = passAdvance_->text().toDouble(&ok);
  // Text that is no number leaves the earlier advance in place; "75" is taken as 60. The field
  // itself is not corrected here, which rotorPassAdvanceChanged does after an edit.
  if (ok && std::isfinite(advance)) site.rotorPassAdvance = std::clamp(advance, -60.0, 60.0);
  site.deadSpotState = std::max(0, deadspotPopUp_->currentIndex());
  site.rotor_filter = titleValue(filterPopUp_, 2.5);
  site.rotor_readback_interval = titleValue(readbackPopUp_, 1.0);
  showControlsForDriver(driver);
}

// Titles and the address are taken from the widgets, while flags and most numbers come from the
// site record, where the panel changes them too. Call setVarsFromUI first if widgets were changed
// by code, or the old numbers are stored.
void RotorPreferences::savePrefs() {
  Defaults& d = station_.shell().app.defaults();
  const SiteRec& site = station_.shell().state.getSiteRec();
  d.setValue("rotor_name", rotorPopUp_->currentText());
  // With no port present at all the stored choice is kept for when the device is back.
  if (rotorPortPopUp_->currentIndex() >= 0) d.setValue("rotorport_name", rotorPortPopUp_->currentText());
  if (rotor2PortPopUp_->currentIndex() >= 0) d.setValue("rotor2port_name", rotor2PortPopUp_->currentText());
  d.setValue("rotorbaud", rotorBaudPopUp_->currentText());
  d.setValue("rotctl_url", rotctlUrl_->text());
  d.setValue("rotor_enabled", static_cast<bool>(site.rotor_enabled));
  d.setValue("rotor_manual", static_cast<bool>(site.rotor_manual));
  d.setValue("park", static_cast<bool>(site.park));
  d.setValue("siteParkAz", static_cast<float>(site.siteParkAz));
  d.setValue("siteParkEl", static_cast<float>(site.siteParkEl));
  d.setValue("siteAzOffset", static_cast<float>(site.siteAzOffset));
  d.setValue("siteElOffset", static_cast<float>(site.siteElOffset));
  d.setValue("rotorPassAdvance", static_cast<float>(site.rotorPassAdvance));
  d.setValue("deadspot", std::max(0, deadspotPopUp_->currentIndex()));
  // One fixed decimal makes the text match a menu title again: 1 is stored as "1.0", which
  // selectTitle finds, whereas "1" would not match.
  d.setValue("site_rotor_filter", QString::asprintf("%0.1f", static_cast<double>(site.rotor_filter)));
  d.setValue("site_rotor_read_back", QString::asprintf("%0.1f", static_cast<double>(site.rotor_readback_interval)));
}

// Only tells the controller; nothing is stored here. The stored names go along for the case that a
// menu has no usable choice.
void RotorPreferences::setControllerPorts() {
  Defaults& d = station_.shell().app.defaults();
  station_.setRotorPorts(chosenPortTitle(rotorPortPopUp_, d.stringForKey("rotorport_name")),
                         chosenPortTitle(rotor2PortPopUp_, d.stringForKey("rotor2port_name")),
                         popupBaudRate(rotorBaudPopUp_->currentText()));
}

// Refills the menus after the virtual port text was edited, keeping the current choices. The list
// is built from the stored text, so the new text must be in the store before this is called.
void RotorPreferences::refreshPorts() {
  Defaults& d = station_.shell().app.defaults();
  const std::vector<SerialPortItem> ports = findPorts(d.stringForKey("bw_virtual_serial_port"), false);
  // The current title is worked out as an argument, and so before the menu's items change.
  fillPortPopUp(rotorPortPopUp_, ports, chosenPortTitle(rotorPortPopUp_, d.stringForKey("rotorport_name")), true);
  fillPortPopUp(rotor2PortPopUp_, ports, chosenPortTitle(rotor2PortPopUp_, d.stringForKey("rotor2port_name")), true);
  setControllerPorts();
}

// Asks for the stored names where refreshPorts keeps the current titles. A menu that moved to
// another port while its device was away thus returns to the operator's choice.
void RotorPreferences::portsChanged() {
  Defaults& d = station_.shell().app.defaults();
  const std::vector<SerialPortItem> ports = findPorts(d.stringForKey("bw_virtual_serial_port"), false);
  fillPortPopUp(rotorPortPopUp_, ports, d.stringForKey("rotorport_name"), true);
  fillPortPopUp(rotor2PortPopUp_, ports, d.stringForKey("rotor2port_name"), true);
  setControllerPorts();
}

// The order matters: store what the connection reads, close the old connection, then apply the new
// choice. The sender tells which key to store.
void RotorPreferences::rotorPrefsChanged(QObject* sender) {
  if (filling_) return;
  ShellCore& shell = station_.shell();
  Defaults& d = shell.app.defaults();
  if (sender == rotctlUrl_) {
    const QString url = rotctlUrl_->text();
    const QString stored = d.stringForKey("rotctl_url");
    // Leaving the field without a change must not disconnect the rotor. An empty address does not
    // count as unchanged and goes on to the steps below.
    if (!url.isEmpty() && !stored.isEmpty() && url == stored) return;
    // The connection reads the stored address.
    d.setValue("rotctl_url", url);
  }
  // A port the operator picks is the one a later hot-plug selects again.
  if (sender == rotorPortPopUp_ && rotorPortPopUp_->currentIndex() >= 0)
    d.setValue("rotorport_name", rotorPortPopUp_->currentText());
  // Only the menu that was used is stored, so the other key keeps the name of a device that is
  // away.
  if (sender == rotor2PortPopUp_ && rotor2PortPopUp_->currentIndex() >= 0)
    d.setValue("rotor2port_name", rotor2PortPopUp_->currentText());
  if (shell.state.getSiteRec().rotor_enabled) {
    station_.views().beep();
    // rotorDriver still gives the old model here, because setVarsFromUI has not run yet.
    logf("rotorPrefsChanged: closing rotor port:[%d]", station_.rotorDriver());
    // The controller that was connected gets its own release sequence before the new choice applies.
    station_.openCloseRotor(false);
  }
  // Also runs with the rotor off, so the next connection finds the new choice.
  setVarsFromUI();
}

// Park and offset edits apply without a beep and without closing the rotor.
void RotorPreferences::rotorPrefsSilentChange() {
  if (filling_) return;
  setVarsFromUI();
}

// Sets this one value and leaves driver and ports alone, unlike setVarsFromUI. It reaches the
// store with the next savePrefs.
void RotorPreferences::rotorFilterChanged() {
  if (filling_) return;
  station_.shell().state.getSiteRec().rotor_filter = titleValue(filterPopUp_, 2.5);
}

// "0.0" is a valid number and passes as 0; the fallback of 1.0 applies only to text that cannot be
// read.
void RotorPreferences::rotorReadbackChanged() {
  if (filling_) return;
  station_.shell().state.getSiteRec().rotor_readback_interval = titleValue(readbackPopUp_, 1.0);
}

void RotorPreferences::rotorPassAdvanceChanged() {
  if (filling_) return;
  bool ok = false;
  const double typed = passAdvance_->text().toDouble(&ok);
  // NaN marks text that is no number. The station answers with the advance it really uses, and the
  // field then shows that value in place of what was typed.
  const double used = station_.rotorPassAdvanceChanged(ok ? typed : std::nan(""));
  const QSignalBlocker block(passAdvance_);
  passAdvance_->setText(QString::number(used));
}

// A crossing or flip noted under the former dead spot does not carry over to the new one, so both
// flags are cleared. Picking the same entry again clears them as well.
void RotorPreferences::deadspotPrefsChanged() {
  if (filling_) return;
  SiteRec& site = station_.shell().state.getSiteRec();
  site.deadSpotState = std::max(0, deadspotPopUp_->currentIndex());
  site.deadSpotCrossed = false;
  site.flip_manual = false;
}

}  // namespace zm
