#pragma once
// The rotor page of the preferences: controller model, ports and speed, the rotor-server address,
// park position, offsets, pass advance, dead-spot handling, the move filter and the read-back
// interval. The controls are the working copy of the rotor settings (setUIStateFromPrefs,
// setVarsFromUI, savePrefs as on the radio page). Changing the model, a port, the speed or the
// server address disconnects a connected rotor; the operator connects again with the new settings.

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLineEdit;
class QTimer;

namespace zm {

class StationController;

QStringList rotorModelTitles();
QStringList rotorDeadSpotTitles();     // the first is "None"
QStringList rotorFilterTitles();       // degrees
QStringList rotorReadBackTitles();     // seconds; "0.0" reads nothing back

class RotorPreferences : public QWidget {
 public:
  explicit RotorPreferences(StationController& station, QWidget* parent = nullptr);

  void setUIStateFromPrefs();
  void setVarsFromUI();
  void savePrefs();
  void refreshPorts();
  // A serial device came or went: both port menus select the stored "rotorport_name" and
  // "rotor2port_name"; while a stored device is absent the controller and the stored name keep it.
  void portsChanged();
  // The connect switch's state stored at the last run ("rotor_enabled").
  bool storedRotorEnabled() const;

  // Actions.
  void rotorPrefsChanged(QObject* sender);
  void rotorPrefsSilentChange();
  void rotorFilterChanged();
  void rotorReadbackChanged();
  void rotorPassAdvanceChanged();
  void deadspotPrefsChanged();
  // The rotor server's name for its rotor.
  void showRotorName();

  QComboBox* rotorPopUp() const { return rotorPopUp_; }
  QComboBox* rotorPortPopUp() const { return rotorPortPopUp_; }
  QComboBox* rotor2PortPopUp() const { return rotor2PortPopUp_; }
  QComboBox* rotorBaudPopUp() const { return rotorBaudPopUp_; }
  QLineEdit* rotctlUrlTextField() const { return rotctlUrl_; }
  QLineEdit* rotctlRotorNameTextField() const { return rotctlName_; }
  QComboBox* deadspotPopUp() const { return deadspotPopUp_; }
  QComboBox* filterPopUp() const { return filterPopUp_; }
  QComboBox* rotorReadbackPopUp() const { return readbackPopUp_; }
  QDoubleSpinBox* siteParkAz() const { return parkAz_; }
  QDoubleSpinBox* siteParkEl() const { return parkEl_; }
  QDoubleSpinBox* siteAzOffset() const { return azOffset_; }
  QDoubleSpinBox* siteElOffset() const { return elOffset_; }
  QLineEdit* rotorPassAdvance() const { return passAdvance_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // The chosen ports (or the stored ones while absent) into the controller.
  void setControllerPorts();
  void showControlsForDriver(int driver);

  StationController& station_;
  bool filling_ = false;
  QFormLayout* form_;
  QComboBox* rotorPopUp_;
  QComboBox* rotorPortPopUp_;
  QComboBox* rotor2PortPopUp_;
  QComboBox* rotorBaudPopUp_;
  QLineEdit* rotctlUrl_;
  QLineEdit* rotctlName_;
  QComboBox* deadspotPopUp_;
  QComboBox* filterPopUp_;
  QComboBox* readbackPopUp_;
  QDoubleSpinBox* parkAz_;
  QDoubleSpinBox* parkEl_;
  QDoubleSpinBox* azOffset_;
  QDoubleSpinBox* elOffset_;
  QLineEdit* passAdvance_;
  QTimer* nameTimer_;
};

}  // namespace zm
