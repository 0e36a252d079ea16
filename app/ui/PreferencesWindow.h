#pragma once
// The preferences window: the site and the shell's switches. Its controls show the settings' working
// copy; every edit goes back into it and runs the matching preference action. Later subsystems add
// their own tabs through its page host.

#include "foundation/ui/WindowHost.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace zm {

class Settings;

class PreferencesWindow : public QDialog, public ui::PreferencesHost {
  Q_OBJECT
 public:
  explicit PreferencesWindow(Settings& settings, QWidget* parent = nullptr);
  ~PreferencesWindow() override;

  void addPreferencesPage(QWidget* page, const QString& title) override;
  void showPreferencesPage(QWidget* page) override;

  // Shows the working copy in the controls.
  void showControls();
  // The window's level: above the others while floating.
  void applyFloating(bool floating);

  QLineEdit* callSignField() const { return callSign_; }
  QDoubleSpinBox* latitudeField() const { return latitude_; }
  QDoubleSpinBox* longitudeField() const { return longitude_; }
  QLabel* gridField() const { return grid_; }
  QComboBox* overHorizonPopup() const { return overHorizon_; }
  QTabWidget* tabs() const { return tabs_; }
  // The site pane (its form takes the saved-locations controls).
  QWidget* sitePane() const { return sitePane_; }
  // The program's CPU load, its up-time and the countdown to the midnight element update.
  QLabel* cpuUsageField() const { return cpuUsage_; }
  QLabel* upTimeField() const { return upTime_; }
  QLabel* autoUpdateKepsField() const { return autoUpdateKeps_; }

 private:
  void siteEdited();
  void switchesEdited();

  Settings& settings_;
  bool showing_ = false;
  QTabWidget* tabs_ = nullptr;
  QWidget* sitePane_ = nullptr;
  QLineEdit* callSign_ = nullptr;
  QLineEdit* locationName_ = nullptr;
  QDoubleSpinBox* latitude_ = nullptr;
  QDoubleSpinBox* longitude_ = nullptr;
  QDoubleSpinBox* altitude_ = nullptr;
  QDoubleSpinBox* minElevation_ = nullptr;
  QDoubleSpinBox* warningMinutes_ = nullptr;
  QLabel* grid_ = nullptr;
  QLabel* gmtOffset_ = nullptr;
  QCheckBox* speech_ = nullptr;
  QCheckBox* sounds_ = nullptr;
  QCheckBox* checkForUpdates_ = nullptr;
  QCheckBox* floating_ = nullptr;
  QCheckBox* debug_ = nullptr;
  QCheckBox* debugRotor_ = nullptr;
  QCheckBox* debugGateway_ = nullptr;
  QCheckBox* kilometers_ = nullptr;
  QCheckBox* utc_ = nullptr;
  QCheckBox* gateway_ = nullptr;
  QComboBox* drawRate_ = nullptr;
  QComboBox* overHorizon_ = nullptr;
  QComboBox* appearance_ = nullptr;
  QLabel* cpuUsage_ = nullptr;
  QLabel* upTime_ = nullptr;
  QLabel* autoUpdateKeps_ = nullptr;
};

}  // namespace zm
