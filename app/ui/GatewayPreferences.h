#pragma once
// The gateway page of the preferences: the repeater gateway's switch, port and speed, and the map
// screenshot upload (switch, server, user name, password, interval, PNG compression). The password
// is kept in the keychain only: the field is filled from it and writes back to it, never to the
// settings or the log.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace zm {

class ShellServices;

class GatewayPreferences : public QWidget {
 public:
  explicit GatewayPreferences(ShellServices& services, QWidget* parent = nullptr);

  // The stored gateway and screenshot settings into the controls (and the gateway's copies); the
  // password from the keychain.
  void setUIStateFromPrefs();
  // "gatewayport_name" and "gatewaybaud" (written with the other settings at quit).
  void savePrefs();
  void refreshPorts();

  // Actions.
  void openCloseGateway();
  void gatewayPortChanged();
  void gatewayScreenshotPrefsChanged();
  // The gateway was switched off elsewhere (an announcement found its port closed), or on or off
  // from the shell's own switch: the switch shows the state.
  void showGatewaySwitch(bool on);

  // Called after the switch changed the gateway (the shell's copy of the switch follows).
  std::function<void(bool on)> gatewaySwitchChanged;

  QCheckBox* gatewayEnabled() const { return gatewayEnabled_; }
  QComboBox* gatewayPortPopUp() const { return gatewayPortPopUp_; }
  QComboBox* gatewayBaudPopUp() const { return gatewayBaudPopUp_; }
  QCheckBox* screenshotEnabled() const { return screenshotEnabled_; }
  QLineEdit* screenshotUrl() const { return url_; }
  QLineEdit* screenshotUsername() const { return username_; }
  QLineEdit* screenshotPassword() const { return password_; }
  QLineEdit* screenshotSeconds() const { return seconds_; }
  QLineEdit* screenshotCompression() const { return compression_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void showSnapShotValues();

  ShellServices& services_;
  bool filling_ = false;
  QString keptPassword_;  // what the keychain holds, so an unchanged field is not written again
  QCheckBox* gatewayEnabled_;
  QComboBox* gatewayPortPopUp_;
  QComboBox* gatewayBaudPopUp_;
  QCheckBox* screenshotEnabled_;
  QLineEdit* url_;
  QLineEdit* username_;
  QLineEdit* password_;
  QLineEdit* seconds_;
  QLineEdit* compression_;
};

// The speeds of the gateway's baud menu.
QStringList gatewayBaudTitles();

}  // namespace zm
