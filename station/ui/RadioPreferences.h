#pragma once
// The radio page of the preferences: model, port, speed, CI-V address and echo, uplink throttle,
// S-meter and dial tracking, DTR and RTS, the extra (virtual) port paths and the tuning rate. The
// controls are the working copy of the radio settings: setUIStateFromPrefs fills them from the
// user defaults, setVarsFromUI copies them into the station controller and the site record, and
// savePrefs writes them back. Changing the model, port, speed or CI-V address closes an open radio;
// the operator switches it on again for the new choice.

#include <QStringList>
#include <QWidget>

#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace zm {

class AppShell;
class StationController;
struct SerialPortItem;

// The menus' titles (the titles are what the settings store).
QStringList radioModelTitles();
QStringList serialBaudTitles();
QStringList radioUpdatesPerSecondTitles();

// Fills a port pop-up with the items and selects `title` when present. A title that is missing
// selects the first item, or, with `keepMissing` and a non-empty title, nothing: a stored device that
// is not plugged in is never replaced by another one.
void fillPortPopUp(QComboBox* popUp, const std::vector<SerialPortItem>& items, const QString& title,
                   bool keepMissing = false);
// The selected title, or the stored one while nothing is selected.
QString chosenPortTitle(const QComboBox* popUp, const QString& storedTitle);

class RadioPreferences : public QWidget {
 public:
  // The shell saves the settings after a change and sets the tuning rate.
  RadioPreferences(StationController& station, AppShell& shell, QWidget* parent = nullptr);

  // The radio keys: defaults into the controls, and the running copies without a control here
  // ("vfo_locked", "beacon_enabled", "full_doppler_tuning") into the site record.
  void setUIStateFromPrefs();
  // Controls into the controller and the site record.
  void setVarsFromUI();
  // Which controls the chosen model can use.
  void updateRadioPrefsPanel();
  // Writes the radio keys.
  void savePrefs();
  // Refills the port menu from the devices present, keeping the selection when it is still there.
  void refreshPorts();
  // A serial device came or went: the menu is refilled and selects the stored "radioport_name";
  // while that device is absent the controller keeps its port and the stored name stays.
  void portsChanged();
  // The radio switch's state stored at the last run ("vfo_enabled").
  bool storedRadioEnabled() const;

  // Actions.
  void radioDriverChanged();
  void radioPrefsChanged(QObject* sender);
  void radioPrefsSilentChange();
  void icomEchoChanged();
  void dtrRtsChanged();
  void uplinkFilterChanged();
  void updatesPerSecondChanged();
  void virtualPortTextFieldChanged();

  QComboBox* radioPopUp() const { return radioPopUp_; }
  QComboBox* radioPortPopUp() const { return radioPortPopUp_; }
  QComboBox* radioBaudPopUp() const { return radioBaudPopUp_; }
  QLineEdit* icomAddress() const { return icomAddress_; }
  QCheckBox* icomEchoButton() const { return icomEchoButton_; }
  QLineEdit* uplinkFilterTextField() const { return uplinkFilterTextField_; }
  QCheckBox* sMeterEnabled() const { return sMeterEnabled_; }
  QCheckBox* dialTrackingEnabled() const { return dialTrackingEnabled_; }
  QCheckBox* dtrCB() const { return dtrCB_; }
  QCheckBox* rtsCB() const { return rtsCB_; }
  QLineEdit* virtualPortTextField() const { return virtualPortTextField_; }
  QComboBox* updatesPerSecondPopUp() const { return updatesPerSecondPopUp_; }

 private:
  // Closes the radio when it is on (preference changes that touch the open port).
  void closeOpenRadio(const char* logPrefix);
  bool radioIsOn() const;

  StationController& station_;
  AppShell& shell_;
  bool filling_ = false;  // the controls are being filled: no action runs
  QComboBox* radioPopUp_;
  QComboBox* radioPortPopUp_;
  QComboBox* radioBaudPopUp_;
  QLineEdit* icomAddress_;
  QCheckBox* icomEchoButton_;
  QLineEdit* uplinkFilterTextField_;
  QCheckBox* sMeterEnabled_;
  QCheckBox* dialTrackingEnabled_;
  QCheckBox* dtrCB_;
  QCheckBox* rtsCB_;
  QLineEdit* virtualPortTextField_;
  QComboBox* updatesPerSecondPopUp_;
};

}  // namespace zm
