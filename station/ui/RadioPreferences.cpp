/*
 * Runs the radio settings page, moving values between three places: the controls, the stored
 * defaults and the running site record with the station controller. setUIStateFromPrefs fills the
 * controls from the defaults, setVarsFromUI copies the controls to the record and the controller,
 * and savePrefs stores mostly from the record, so it needs setVarsFromUI to have run first.
 * Handlers return at once while filling_ is set, so loading never acts as a user edit. Changes of
 * model, port, speed or address close an open radio before the new values apply; the other
 * handlers leave it open.
 */
#include "station/ui/RadioPreferences.h"

#include "foundation/ui/QuietCheck.h"

#include "shell/AppShell.h"
#include "shell/SettingsLimits.h"
#include "platform/defaults.h"
#include "platform/log.h"
#include "station/control/StationController.h"
#include "station/radio/RadioModels.h"
#include "station/serial/SerialDiscovery.h"
#include "station/serial/SerialPort.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFormLayout>
#include <QLineEdit>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <optional>

namespace zm {

namespace {

QCheckBox* checkBox(QWidget* parent, const QString& title, const char* name) {
  auto* box = new QCheckBox(title, parent);
  box->setObjectName(name);
  return box;
}

QComboBox* popUp(QWidget* parent, const char* name, const QStringList& titles) {
  auto* menu = new QComboBox(parent);
  menu->setObjectName(name);
  menu->addItems(titles);
  return menu;
}

// Selects the item of that title; a title that is not there leaves the selection unchanged.
void selectTitle(QComboBox* menu, const QString& title) {
  const int i = menu->findText(title);
  if (i >= 0) menu->setCurrentIndex(i);
}

// The two hexadecimal digits of the CI-V address field; nothing for other text.
std::optional<int32_t> hexAddress(const QString& text) {
  // Both digits are read as base 16, so "5E" gives 94. Empty text fails the conversion, and "100"
  // gives 256, which is over one byte and refused.
  bool ok = false;
  const uint value = text.trimmed().toUInt(&ok, 16);
  if (!ok || value > 0xFF) return std::nullopt;
  return static_cast<int32_t>(value);
}

QString handShakeText(int fd) {
  int bits = 0;
  handShakeStatus(fd, &bits);
  QString text;
  // Shows the low eight bits, highest first. With only DTR (0x002) and RTS (0x004) set on Linux,
  // the text is "00000110".
  for (int i = 0; i < 8; ++i) text += (bits & (0x80 >> i)) ? '1' : '0';
  return text;
}

}  // namespace

// Titles are listed in driver order, so the index in the pop-up is the driver number.
// setVarsFromUI and updateRadioPrefsPanel rely on that.
QStringList radioModelTitles() {
  QStringList titles;
  for (int d = 0; d < kRadioDriverCount; ++d) titles << radioModelTitle(d);
  return titles;
}

// These titles are also the stored form of "radiobaud". A title changed or removed here no longer
// matches an older stored choice, and selectTitle then leaves the selection as it was.
QStringList serialBaudTitles() {
  return {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
}

QStringList radioUpdatesPerSecondTitles() { return settingItems("radio_updates_per_second"); }

// With no item selected, as after a missing device, the stored title stands in, so the station
// keeps being told the port the user chose.
QString chosenPortTitle(const QComboBox* popUp, const QString& storedTitle) {
  return popUp->currentIndex() >= 0 ? popUp->currentText() : storedTitle;
}

void fillPortPopUp(QComboBox* popUp, const std::vector<SerialPortItem>& items, const QString& title,
                   bool keepMissing) {
  // Clearing the list and adding the first item both move the current index; the blocker keeps
  // listeners from taking that for a choice.
  const QSignalBlocker block(popUp);
  popUp->clear();
  // A font sized in pixels reports a point size of -1, hence the two branches below. Sizes of 3 or
  // less are left alone, so the result stays above zero.
  QFont styled = popUp->font();
  styled.setItalic(true);
  // Links and virtual ports are drawn smaller, like secondary items.
  if (styled.pointSize() > 3)
    styled.setPointSize(styled.pointSize() - 2);
  else if (styled.pixelSize() > 3)
    styled.setPixelSize(styled.pixelSize() - 2);
  for (const SerialPortItem& item : items) {
    popUp->addItem(item.title);
    const int i = popUp->count() - 1;
    popUp->setItemData(i, item.title, Qt::ToolTipRole);
    if (item.styled) popUp->setItemData(i, styled, Qt::FontRole);
  }
  QString chosen = selectSavedTitle(items, title);
  // With keepMissing, a saved port that is not in the list leaves the pop-up without a selection
  // instead of showing another port in its place. An empty title has nothing to protect, so the
  // choice of selectSavedTitle stands.
  if (keepMissing && !title.isEmpty() && chosen != title) chosen.clear();
  popUp->setCurrentIndex(chosen.isEmpty() ? -1 : popUp->findText(chosen));
}

RadioPreferences::RadioPreferences(StationController& station, AppShell& shell, QWidget* parent)
    : QWidget(parent), station_(station), shell_(shell) {
  setObjectName("radioPreferences");
  auto* form = new QFormLayout(this);
  radioPopUp_ = popUp(this, "radioPopUp", radioModelTitles());
  radioPortPopUp_ = popUp(this, "radioPortPopUp", {});
  radioBaudPopUp_ = popUp(this, "radioBaudPopUp", serialBaudTitles());
  radioBaudPopUp_->setCurrentText("9600");
  dtrCB_ = checkBox(this, tr("DTR"), "dtrCB");
  rtsCB_ = checkBox(this, tr("RTS"), "rtsCB");
  icomAddress_ = new QLineEdit(this);
  icomAddress_->setObjectName("icomAddress");
  icomAddress_->setMaxLength(2);
  icomEchoButton_ = checkBox(this, tr("CI-V echo"), "icomEchoButton");
  icomEchoButton_->setChecked(true);
  uplinkFilterTextField_ = new QLineEdit(this);
  uplinkFilterTextField_->setObjectName("uplinkFilterTextField");
  uplinkFilterTextField_->setText("2");
  sMeterEnabled_ = checkBox(this, tr("Read the S-meter"), "s_meter_enabled");
  dialTrackingEnabled_ = checkBox(this, tr("Follow the tuning dial"), "dial_tracking_enabled");
  virtualPortTextField_ = new QLineEdit(this);
  virtualPortTextField_->setObjectName("virtual_port_text_field");
  virtualPortTextField_->setMaxLength(settingMaxLength("bw_virtual_serial_port"));
  virtualPortTextField_->setPlaceholderText(tr("extra port paths, comma separated"));
  updatesPerSecondPopUp_ = popUp(this, "updates_per_second_pop_up", radioUpdatesPerSecondTitles());

  form->addRow(tr("Radio:"), radioPopUp_);
  form->addRow(tr("Port:"), radioPortPopUp_);
  form->addRow(tr("Speed:"), radioBaudPopUp_);
  form->addRow(QString(), dtrCB_);
  form->addRow(QString(), rtsCB_);
  form->addRow(tr("CI-V address (hex):"), icomAddress_);
  form->addRow(QString(), icomEchoButton_);
  form->addRow(tr("Uplink throttle (s):"), uplinkFilterTextField_);
  form->addRow(QString(), sMeterEnabled_);
  form->addRow(QString(), dialTrackingEnabled_);
  form->addRow(tr("Virtual ports:"), virtualPortTextField_);
  form->addRow(tr("Radio updates per second:"), updatesPerSecondPopUp_);

  // Connected last, so the defaults set above reach no handler. QComboBox::activated comes from
  // user choices only, while toggled also follows changes made by code, which is why other methods
  // use setCheckedQuietly.
  connect(radioPopUp_, &QComboBox::activated, this, [this] { radioDriverChanged(); });
  connect(radioPortPopUp_, &QComboBox::activated, this, [this] { radioPrefsChanged(radioPortPopUp_); });
  connect(radioBaudPopUp_, &QComboBox::activated, this, [this] { radioPrefsChanged(radioBaudPopUp_); });
  connect(icomAddress_, &QLineEdit::editingFinished, this, [this] { radioPrefsChanged(icomAddress_); });
  connect(icomEchoButton_, &QCheckBox::toggled, this, [this] { icomEchoChanged(); });
  connect(sMeterEnabled_, &QCheckBox::toggled, this, [this] { radioPrefsSilentChange(); });
  connect(dialTrackingEnabled_, &QCheckBox::toggled, this, [this] { radioPrefsSilentChange(); });
  connect(dtrCB_, &QCheckBox::toggled, this, [this] { dtrRtsChanged(); });
  connect(rtsCB_, &QCheckBox::toggled, this, [this] { dtrRtsChanged(); });
  connect(uplinkFilterTextField_, &QLineEdit::editingFinished, this, [this] { uplinkFilterChanged(); });
  connect(virtualPortTextField_, &QLineEdit::editingFinished, this, [this] { virtualPortTextFieldChanged(); });
  connect(updatesPerSecondPopUp_, &QComboBox::activated, this, [this] { updatesPerSecondChanged(); });
}

bool RadioPreferences::radioIsOn() const { return station_.shell().state.getSiteRec().vfo_enabled; }

// The stored switch, as opposed to the running one in radioIsOn; the two can differ until
// savePrefs writes the record.
bool RadioPreferences::storedRadioEnabled() const {
  return station_.shell().app.defaults().boolForKey("vfo_enabled", false);
}

void RadioPreferences::setUIStateFromPrefs() {
  // Only the three panel switches below are written to the site record here. The other values stay
  // in the controls until setVarsFromUI copies them.
  filling_ = true;
  Defaults& d = station_.shell().app.defaults();
  SiteRec& site = station_.shell().state.getSiteRec();
  // The panel's check boxes keep their running copies in the site record.
  if (d.contains("vfo_locked")) site.vfo_locked = d.integerForKey("vfo_locked") != 0;
  if (d.contains("beacon_enabled")) site.listenForBeacon = d.integerForKey("beacon_enabled") != 0;
  if (d.contains("full_doppler_tuning")) site.fullDopplerTuning = d.integerForKey("full_doppler_tuning") != 0;

  ui::setCheckedQuietly(sMeterEnabled_, d.boolForKey("s_meter_enabled", false));
  ui::setCheckedQuietly(dialTrackingEnabled_, d.boolForKey("dial_tracking_enabled", false));
  // A stored address wins over the one in the site record. Both are shown as two hex digits: 94
  // becomes "5E" and 4 becomes "04". A stored value that storedNumber cannot deliver leaves the
  // field as it was.
  if (d.contains("icomAddress")) {
    if (const auto address = storedNumber(d, "icomAddress"))
      icomAddress_->setText(QString::asprintf("%02X", static_cast<int>(*address)));
  } else {
    icomAddress_->setText(QString::asprintf("%02X", static_cast<int>(site.icomAddress) & 0xFF));
  }
  ui::setCheckedQuietly(icomEchoButton_, d.boolForKey("requires_icom_echo", true));
  uplinkFilterTextField_->setText(QString::number(numberSetting(d, "uplink_delay")));
  ui::setCheckedQuietly(dtrCB_, d.integerForKey("dtr", 0) != 0);
  ui::setCheckedQuietly(rtsCB_, d.integerForKey("rts", 0) != 0);

  const QString virtualPorts = textSetting(d, "bw_virtual_serial_port");
  virtualPortTextField_->setText(virtualPorts);
  // The serial layer gets the same text that findPorts uses on the next line, so its log flag and
  // the port list agree.
  setVirtualSerialPortSetting(virtualPorts);
  fillPortPopUp(radioPortPopUp_, findPorts(virtualPorts, false), textSetting(d, "radioport_name"), true);
  if (d.contains("radio_name")) selectTitle(radioPopUp_, d.stringForKey("radio_name"));
  if (d.contains("radiobaud")) selectTitle(radioBaudPopUp_, d.stringForKey("radiobaud"));
  // A stored rate that is not among the titles gives -1 from findText and falls back to the first
  // item.
  updatesPerSecondPopUp_->setCurrentIndex(
      std::max(0, updatesPerSecondPopUp_->findText(titleSetting(d, "radio_updates_per_second"))));
  filling_ = false;
}

void RadioPreferences::updateRadioPrefsPanel() {
  const int driver = radioPopUp_->currentIndex();
  const bool serial = radioIsSerial(driver);
  for (QWidget* w : std::initializer_list<QWidget*>{radioPortPopUp_, radioBaudPopUp_, dtrCB_, rtsCB_})
    w->setEnabled(serial);
  const bool dial = radioCanReadTuningDial(driver) || driver == kRadioDriverSdr;
  const bool sMeter = radioCanReadSMeter(driver) || driver == kRadioDriverSdr;
  dialTrackingEnabled_->setEnabled(dial);
  // Unticked quietly, so radioPrefsSilentChange does not run and the stored setting survives a
  // switch to a model without this feature. The site record follows only when setVarsFromUI copies
  // the boxes.
  if (!dial) ui::setCheckedQuietly(dialTrackingEnabled_, false);
  sMeterEnabled_->setEnabled(sMeter);
  if (!sMeter) ui::setCheckedQuietly(sMeterEnabled_, false);
  uplinkFilterTextField_->setEnabled(radioCanFilterUplink(driver));
  // The address and echo controls apply to drivers 6 to 16, both ends included. A new model that
  // needs them must fall in this range or the test must grow.
  const bool icom = driver >= 6 && driver <= 16;
  icomAddress_->setEnabled(icom);
  icomEchoButton_->setEnabled(icom);
  // Has to come after the general S-meter step, which would enable the box again for a driver that
  // radioCanReadSMeter accepts.
  if (driver == 7) sMeterEnabled_->setEnabled(false);  // its state is kept
}

void RadioPreferences::setVarsFromUI() {
  SiteRec& site = station_.shell().state.getSiteRec();
  // An empty selection has index -1 and is taken as driver 0.
  const int driver = std::max(0, radioPopUp_->currentIndex());
  station_.setRadioDriver(driver);
  station_.setRadioPort(chosenPortTitle(radioPortPopUp_, station_.shell().app.defaults().stringForKey("radioport_name")),
                        popupBaudRate(radioBaudPopUp_->currentText()), dtrCB_->isChecked(), rtsCB_->isChecked());
  // The boxes a model cannot use are cleared before their state is copied.
  updateRadioPrefsPanel();
  site.s_meter_enabled = sMeterEnabled_->isChecked();
  site.dial_tracking_enabled = dialTrackingEnabled_->isChecked();
  // Unreadable text leaves the previous address in force.
  if (const auto address = hexAddress(icomAddress_->text())) site.icomAddress = *address;
  site.icomEcho = icomEchoButton_->isChecked();
  bool ok = false;
  const double delay = uplinkFilterTextField_->text().toDouble(&ok);
  // The conversion accepts "nan" and "inf", so finiteness is tested as well. A typed 75 is used as
  // 60 and -1 as 0, while text that is no number keeps the previous delay. The field itself is not
  // rewritten here.
  if (ok && std::isfinite(delay)) site.uplinkFilter = std::clamp(delay, 0.0, 60.0);
}

// Port, model, speed and modem lines come from the controls, the rest from the site record. The
// virtual ports and the update rate are not among these keys; their own handlers store them.
void RadioPreferences::savePrefs() {
  Defaults& d = station_.shell().app.defaults();
  const SiteRec& site = station_.shell().state.getSiteRec();
  d.setValue("radio_name", radioPopUp_->currentText());
  // With no port present at all the stored choice is kept for when the device is back.
  if (radioPortPopUp_->currentIndex() >= 0) d.setValue("radioport_name", radioPortPopUp_->currentText());
  d.setValue("radiobaud", radioBaudPopUp_->currentText());
  d.setValue("vfo_enabled", static_cast<bool>(site.vfo_enabled));
  d.setValue("vfo_locked", site.vfo_locked ? 1 : 0);
  d.setValue("beacon_enabled", site.listenForBeacon ? 1 : 0);
  d.setValue("full_doppler_tuning", site.fullDopplerTuning ? 1 : 0);
  d.setValue("icomAddress", static_cast<int>(site.icomAddress));
  d.setValue("requires_icom_echo", static_cast<bool>(site.icomEcho));
  d.setValue("uplink_delay", static_cast<double>(site.uplinkFilter));
  d.setValue("s_meter_enabled", static_cast<bool>(site.s_meter_enabled));
  d.setValue("dial_tracking_enabled", static_cast<bool>(site.dial_tracking_enabled));
  d.setValue("dtr", dtrCB_->isChecked() ? 1 : 0);
  d.setValue("rts", rtsCB_->isChecked() ? 1 : 0);
}

void RadioPreferences::refreshPorts() {
  const QString stored = station_.shell().app.defaults().stringForKey("radioport_name");
  // The current choice is read as an argument, before fillPortPopUp clears the list, so a port
  // picked but not yet stored survives the refresh. The search uses the text in the field, not the
  // stored setting.
  fillPortPopUp(radioPortPopUp_, findPorts(virtualPortTextField_->text(), false),
                chosenPortTitle(radioPortPopUp_, stored), true);
  // If the chosen port has vanished, the selection is now empty and the station gets the stored
  // title instead.
  station_.setRadioPort(chosenPortTitle(radioPortPopUp_, stored), popupBaudRate(radioBaudPopUp_->currentText()),
                        dtrCB_->isChecked(), rtsCB_->isChecked());
}

void RadioPreferences::portsChanged() {
  const QString stored = station_.shell().app.defaults().stringForKey("radioport_name");
  // Selects by the stored title, unlike refreshPorts, so a device that comes back is chosen again.
  // While it is away the selection stays empty and the station's port settings are not touched.
  fillPortPopUp(radioPortPopUp_, findPorts(virtualPortTextField_->text(), false), stored, true);
  if (radioPortPopUp_->currentIndex() >= 0)
    station_.setRadioPort(radioPortPopUp_->currentText(), popupBaudRate(radioBaudPopUp_->currentText()),
                          dtrCB_->isChecked(), rtsCB_->isChecked());
}

void RadioPreferences::closeOpenRadio(const char* logPrefix) {
  if (!radioIsOn()) return;
  logLine(QString("%1 closing radio port:[%2]").arg(logPrefix, radioPortPopUp_->currentText()));
  // The model that was opened gets its own closing commands, before the new choice applies.
  station_.openCloseRadio(false);
}

void RadioPreferences::radioDriverChanged() {
  if (filling_) return;
  // The close must come first: setVarsFromUI hands the new driver to the station, and the old
  // radio would then be closed as the wrong model.
  closeOpenRadio("radioDriverChanged:");
  setVarsFromUI();
  updateRadioPrefsPanel();
}

void RadioPreferences::radioPrefsChanged(QObject* sender) {
  if (filling_) return;
  ShellCore& shell = station_.shell();
  SiteRec& site = shell.state.getSiteRec();
  // editingFinished also comes when the field merely loses focus. Without this comparison, leaving
  // the field unchanged would close an open radio.
  if (sender == icomAddress_) {
    const auto address = hexAddress(icomAddress_->text());
    if (address && *address == site.icomAddress) return;
  }
  if (radioIsOn()) {
    station_.views().beep();
    closeOpenRadio("radioPrefsChanged:");
  }
  // The record must hold the new values before the settings are saved on the next line.
  setVarsFromUI();
  shell_.settings.savePrefs();
  shell.state.mVFO().squelched = true;
}

// Serves both the S-meter and the dial box, so it copies both states whichever was toggled. It
// goes around setVarsFromUI and closeOpenRadio, and the radio stays open.
void RadioPreferences::radioPrefsSilentChange() {
  if (filling_) return;
  ShellCore& shell = station_.shell();
  SiteRec& site = shell.state.getSiteRec();
  site.s_meter_enabled = sMeterEnabled_->isChecked();
  site.dial_tracking_enabled = dialTrackingEnabled_->isChecked();
  shell.state.mVFO().squelched = true;
  shell.app.defaults().setValue("s_meter_enabled", sMeterEnabled_->isChecked());
  shell.app.defaults().setValue("dial_tracking_enabled", dialTrackingEnabled_->isChecked());
}

void RadioPreferences::icomEchoChanged() {
  if (filling_) return;
  station_.shell().state.getSiteRec().icomEcho = icomEchoButton_->isChecked();
  station_.shell().app.defaults().setValue("requires_icom_echo", icomEchoButton_->isChecked());
}

void RadioPreferences::dtrRtsChanged() {
  if (filling_) return;
  // The station gets the new line states even when the radio is off, so they are in place for a
  // later opening.
  setVarsFromUI();
  const int fd = station_.radioPortFileDescriptor();
  // The lines are set at once only on a serial radio that is on and whose descriptor is open; in
  // other cases the change ends here.
  if (!radioIsOn() || !radioIsSerial(station_.radioDriver()) || !serialDescriptorIsOpen(fd)) return;
  setHandShake(fd, dtrCB_->isChecked(), rtsCB_->isChecked());
  logLine(QString("dtrRtsChanged:radio:[%1] fd:[%2] handshake:[%3]")
              .arg(station_.radioDriverString())
              .arg(fd)
              .arg(handShakeText(fd)));
}

void RadioPreferences::uplinkFilterChanged() {
  if (filling_) return;
  bool ok = false;
  const double typed = uplinkFilterTextField_->text().toDouble(&ok);
  // Text that is no number counts as out of range: it beeps and becomes 0.
  const double used = station_.uplinkFilterChanged(ok ? typed : std::nan(""));
  const QSignalBlocker block(uplinkFilterTextField_);
  uplinkFilterTextField_->setText(QString::number(used));
}

void RadioPreferences::updatesPerSecondChanged() {
  if (filling_) return;
  ShellCore& shell = station_.shell();
  const QString title = updatesPerSecondPopUp_->currentText();
  bool ok = false;
  const double rate = title.toDouble(&ok);
  // Written as !(rate > 0) so that NaN is refused along with zero and negative rates. Running rate
  // and stored title then both stay as they are.
  if (!ok || !(rate > 0)) return;
  shell.state.setRadioUpdatesPerSecond(rate);
  const SatellitePtr sat = shell.state.mainSatObj();
  // The timer is adjusted after the new rate is in the state, and only for a main satellite whose
  // aos is set.
  if (sat && sat->aos) shell_.loop.adjustTimer(sat);
  logf("updates_per_secondChanged:%f", rate);
  // The title is stored, not the number, because loading looks the setting up among the pop-up's
  // titles.
  shell.app.defaults().setValue("radio_updates_per_second", title);
}

void RadioPreferences::virtualPortTextFieldChanged() {
  if (filling_) return;
  const QString text = virtualPortTextField_->text();
  station_.shell().app.defaults().setValue("bw_virtual_serial_port", text);
  setVirtualSerialPortSetting(text);
  // Rebuilds the list from the new text and passes the port on to the station; an open radio is
  // not closed here.
  refreshPorts();
}

}  // namespace zm
