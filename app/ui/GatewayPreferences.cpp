#include "app/ui/GatewayPreferences.h"

#include "foundation/ui/QuietCheck.h"
#include "shell/SettingsLimits.h"
#include "shell/AppShell.h"
#include "shell/ShellServices.h"
#include "platform/defaults.h"
#include "platform/log.h"
#include "station/serial/SerialDiscovery.h"
#include "station/serial/SerialPort.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>

#include <cmath>

namespace zm {

namespace {

QLineEdit* textField(QWidget* parent, const char* name) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(name);
  return field;
}

// A field's number; text that is not a number is NaN, which the clamps take as out of range.
double fieldValue(const QLineEdit* field) {
  bool ok = false;
  const double v = field->text().toDouble(&ok);
  return ok ? v : std::nan("");
}

}  // namespace

QStringList gatewayBaudTitles() { return {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}; }

GatewayPreferences::GatewayPreferences(ShellServices& services, QWidget* parent)
    : QWidget(parent), services_(services) {
  setObjectName("gatewayPreferences");
  auto* form = new QFormLayout(this);
  gatewayEnabled_ = new QCheckBox(tr("Transmit announcements through the repeater gateway"), this);
  gatewayEnabled_->setObjectName("gateway_enabled");
  gatewayPortPopUp_ = new QComboBox(this);
  gatewayPortPopUp_->setObjectName("gatewayPortPopUp");
  gatewayBaudPopUp_ = new QComboBox(this);
  gatewayBaudPopUp_->setObjectName("gatewayBaudPopUp");
  gatewayBaudPopUp_->addItems(gatewayBaudTitles());
  gatewayBaudPopUp_->setCurrentText("9600");
  screenshotEnabled_ = new QCheckBox(tr("Upload a map screenshot"), this);
  screenshotEnabled_->setObjectName("gatewayScreenshot_enabled");
  url_ = textField(this, "gatewayScreenshot_url");
  url_->setPlaceholderText(tr("host/path"));
  username_ = textField(this, "gatewayScreenshot_username");
  url_->setMaxLength(settingMaxLength("gateway_screenshot_url"));
  username_->setMaxLength(settingMaxLength("gateway_screenshot_username"));
  password_ = textField(this, "gatewayScreenshot_password");
  password_->setEchoMode(QLineEdit::Password);
  seconds_ = textField(this, "gatewayScreenshot_seconds");
  compression_ = textField(this, "gatewayScreenshot_compression");

  form->addRow(QString(), gatewayEnabled_);
  form->addRow(tr("Gateway port:"), gatewayPortPopUp_);
  form->addRow(tr("Gateway speed:"), gatewayBaudPopUp_);
  form->addRow(QString(), screenshotEnabled_);
  form->addRow(tr("FTP server:"), url_);
  form->addRow(tr("User name:"), username_);
  form->addRow(tr("Password:"), password_);
  form->addRow(tr("Every (s):"), seconds_);
  form->addRow(tr("PNG compression (0-1):"), compression_);

  connect(gatewayEnabled_, &QCheckBox::toggled, this, [this] { openCloseGateway(); });
  connect(gatewayPortPopUp_, &QComboBox::activated, this, [this] { gatewayPortChanged(); });
  connect(gatewayBaudPopUp_, &QComboBox::activated, this, [this] { gatewayPortChanged(); });
  connect(screenshotEnabled_, &QCheckBox::toggled, this, [this] { gatewayScreenshotPrefsChanged(); });
  for (QLineEdit* field : {url_, username_, password_, seconds_, compression_})
    connect(field, &QLineEdit::editingFinished, this, [this] { gatewayScreenshotPrefsChanged(); });
}

void GatewayPreferences::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refreshPorts();
}

void GatewayPreferences::refreshPorts() {
  Defaults& d = services_.core.defaults;
  // The stored port first: after a hot-plug the menu must come back to the operator's device, and
  // while that device is away nothing else is chosen in its place.
  QString title = textSetting(d, "gatewayport_name");
  if (title.isEmpty()) title = gatewayPortPopUp_->currentText();
  const std::vector<SerialPortItem> items = findPorts(textSetting(d, "bw_virtual_serial_port"), false);
  const QSignalBlocker block(gatewayPortPopUp_);
  gatewayPortPopUp_->clear();
  for (const SerialPortItem& item : items) gatewayPortPopUp_->addItem(item.title);
  QString chosen = selectSavedTitle(items, title);
  if (!title.isEmpty() && chosen != title) chosen.clear();
  gatewayPortPopUp_->setCurrentIndex(chosen.isEmpty() ? -1 : gatewayPortPopUp_->findText(chosen));
  if (!chosen.isEmpty()) services_.gateway.setGatewayPortName(chosen);
}

void GatewayPreferences::setUIStateFromPrefs() {
  filling_ = true;
  Defaults& d = services_.core.defaults;
  Gateway& g = services_.gateway;
  refreshPorts();
  if (d.contains("gatewaybaud")) {
    const int i = gatewayBaudPopUp_->findText(d.stringForKey("gatewaybaud"));
    if (i >= 0) gatewayBaudPopUp_->setCurrentIndex(i);
  }
  g.setGatewayBaud(popupBaudRate(gatewayBaudPopUp_->currentText()));
  ui::setCheckedQuietly(gatewayEnabled_, d.boolForKey("gateway_enabled", false));
  ui::setCheckedQuietly(screenshotEnabled_, d.boolForKey("gateway_screenshot_enabled", false));
  if (const auto user = storedText(d, "gateway_screenshot_username")) g.screenshotUser = *user;
  if (const auto url = storedText(d, "gateway_screenshot_url")) g.screenshotServer = *url;
  g.snapShot = checkGatewaySnapShotValues(storedSnapShotValues(d), nullptr);
  username_->setText(g.screenshotUser);
  url_->setText(g.screenshotServer);
  // The keychain is asked only once the upload has been set up, so that it never prompts otherwise;
  // its answer fills the field when it comes.
  const bool uploadSetUp = screenshotEnabled_->isChecked() || !g.screenshotUser.isEmpty();
  keptPassword_.clear();
  password_->clear();
  if (uploadSetUp) {
    g.whenPasswordKnown([self = QPointer<GatewayPreferences>(this)](const QString& password) {
      // What the operator typed meanwhile stays.
      if (!self || self->password_->text() != self->keptPassword_) return;
      self->keptPassword_ = password;
      self->password_->setText(password);
    });
  }
  showSnapShotValues();
  filling_ = false;
}

void GatewayPreferences::showSnapShotValues() {
  const SnapShotValues& v = services_.gateway.snapShot;
  seconds_->setText(QString::number(v.seconds));
  compression_->setText(QString::number(v.compression));
}

void GatewayPreferences::savePrefs() {
  Defaults& d = services_.core.defaults;
  // With no port present at all the stored choice is kept for when the device is back.
  if (gatewayPortPopUp_->currentIndex() >= 0) d.setValue("gatewayport_name", gatewayPortPopUp_->currentText());
  d.setValue("gatewaybaud", gatewayBaudPopUp_->currentText());
}

void GatewayPreferences::gatewayPortChanged() {
  if (filling_) return;
  // Stored at once, so that a hot-plug before the next save keeps the operator's pick.
  if (gatewayPortPopUp_->currentIndex() >= 0)
    services_.core.defaults.setValue("gatewayport_name", gatewayPortPopUp_->currentText());
  services_.gateway.setGatewayPortName(gatewayPortPopUp_->currentText());
  services_.gateway.setGatewayBaud(popupBaudRate(gatewayBaudPopUp_->currentText()));
}

void GatewayPreferences::openCloseGateway() {
  if (filling_) return;
  gatewayPortChanged();
  const bool on = gatewayEnabled_->isChecked();
  services_.gateway.openCloseGateway(on, services_.core.state.radioDebug());
  if (gatewaySwitchChanged) gatewaySwitchChanged(on);
}

void GatewayPreferences::showGatewaySwitch(bool on) {
  ui::setCheckedQuietly(gatewayEnabled_, on);
}

void GatewayPreferences::gatewayScreenshotPrefsChanged() {
  if (filling_) return;
  Gateway& g = services_.gateway;
  g.screenshotUser = username_->text();
  g.screenshotServer = url_->text();
  g.snapShot.seconds = fieldValue(seconds_);
  g.snapShot.compression = fieldValue(compression_);
  if (password_->text() != keptPassword_) {
    // Taken as kept at once, so later edits do not write it again while the keychain works; a failure
    // lets the next change try again.
    const QString typed = password_->text();
    keptPassword_ = typed;
    g.setScreenshotPassword(typed, [self = QPointer<GatewayPreferences>(this), typed](bool stored) {
      if (stored) return;
      logLine("gatewayScreenshotPrefsChanged: the password could not be stored in the keychain");
      if (self && self->keptPassword_ == typed) self->keptPassword_.clear();
    });
  }
  // Clamps the interval and the compression (with a beep), stores the settings and arms the timer.
  g.gatewayScreenshotPrefsChanged(screenshotEnabled_->isChecked(),
                                  services_.core.app.queue(AppController::Queue::gateway));
  showSnapShotValues();
}

}  // namespace zm
