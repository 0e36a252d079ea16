/*
 * Lays out the settings form and leaves its behaviour to the owner. The constructor builds the
 * rows from top to bottom and keeps the editors in public members; it fills in no values, checks
 * no input and connects no signals, so that has to be done from outside through those members.
 */
#include "selenar/ui/SelenarSettingsWindow.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace zm {

SelenarSettingsWindow::SelenarSettingsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("SelenarSettingsWindow");
  setWindowTitle(tr("Selenar Settings"));
  auto* form = new QFormLayout(this);
  const auto edit = [&](const char* name, const QString& label) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    form->addRow(label, e);
    return e;
  };
  stationLatitudeTextField = edit("stationLatitudeTextField", tr("Latitude (° North)"));
  stationLongitudeTextField = edit("stationLongitudeTextField", tr("Longitude (° East)"));
  stationAltitudeMetersTextField = edit("stationAltitudeMetersTextField", tr("Altitude (m)"));
  stationGridSquareTextField = edit("stationGridSquareTextField", tr("Grid Square"));
  // The locator can be shown and copied but not typed; code can still set it with setText.
  stationGridSquareTextField->setReadOnly(true);
  calcSecondsTextBox = edit("calcSecondsTextBox", tr("Calculate every (s)"));

  rotorEnabledCheckBox = new QCheckBox(tr("Turn the Zelmora rotor to the moon"), this);
  rotorEnabledCheckBox->setObjectName("rotorEnabledCheckBox");
  // A check box carries its own text, so it is added as a single widget that spans both columns.
  form->addRow(rotorEnabledCheckBox);
  darkWindowsCheckBox = new QCheckBox(tr("Dark windows"), this);
  darkWindowsCheckBox->setObjectName("darkWindowsCheckBox");
  form->addRow(darkWindowsCheckBox);
  debugEnabledCheckBox = new QCheckBox(tr("Debug log lines"), this);
  debugEnabledCheckBox->setObjectName("debugEnabledCheckBox");
  form->addRow(debugEnabledCheckBox);
  showDebugLogFolderButton = new QPushButton(tr("Show Debug Log Folder"), this);
  showDebugLogFolderButton->setObjectName("showDebugLogFolderButton");
  form->addRow(showDebugLogFolderButton);
}

}  // namespace zm
