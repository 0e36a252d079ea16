#pragma once
// The companion's settings: station position and locator, rotor switch, calculation interval,
// dark windows and debug lines.

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace zm {

class SelenarSettingsWindow : public QWidget {
  Q_OBJECT
 public:
  explicit SelenarSettingsWindow(QWidget* parent = nullptr);

  QLineEdit* stationLatitudeTextField = nullptr;
  QLineEdit* stationLongitudeTextField = nullptr;
  QLineEdit* stationAltitudeMetersTextField = nullptr;
  QLineEdit* stationGridSquareTextField = nullptr;
  QCheckBox* rotorEnabledCheckBox = nullptr;
  QLineEdit* calcSecondsTextBox = nullptr;
  QCheckBox* darkWindowsCheckBox = nullptr;
  QCheckBox* debugEnabledCheckBox = nullptr;
  QPushButton* showDebugLogFolderButton = nullptr;
};

}  // namespace zm
