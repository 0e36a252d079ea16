#pragma once
// The radio tab: the two frequency fields with their steppers, the tweak fields, the spring-back
// slider for quick offset changes, the "zero tweaks" button, the beacon / VFO lock / full Doppler /
// show Hz check boxes, the nominal-frequency labels, the transponder description, the satellite and
// channel names, the radio error count, the S-meter, the activity light and the update rate.

#include "station/control/StationController.h"
#include "station/ui/BWMegahertzFormatter.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;

namespace zm::ui {
class Stepper;
}

namespace zm {

class ChannelObject;
class Sound;
struct VFORecord;

// What the panel shows for a channel (updateVFOPanel:), computed without widgets.
struct VFOPanelTexts {
  double downlinkField = 0, uplinkField = 0;  // MHz
  QString downlinkLabel, uplinkLabel;         // nominal frequencies with mode and tone
  QString description;                        // "Inverting Transponder" / "Non-Inverting Transponder"
  QString modeField;
  double downTweak = 0, upTweak = 0;          // MHz
  bool uplinkHidden = false;                  // listening to the beacon
  bool beaconEnabled = false;                 // the channel has a beacon (and not between passes)
};
// betweenPasses: the between-passes channel while the satellite is not up and that tuning is on.
VFOPanelTexts vfoPanelTexts(const ChannelObject& channel, const VFORecord& vfo, bool listenForBeacon,
                            const ChannelObject* betweenPasses);

// How a change of deltaMHz moves the channel's offsets (the lock carries a change to the other side,
// reversed on an inverting transponder).
void applyDownlinkStep(ChannelObject& ch, double deltaMHz, bool beacon, bool locked, bool inverting);
void applyUplinkStep(ChannelObject& ch, double deltaMHz, bool locked, bool inverting);
void applySliderDelta(ChannelObject& ch, double deltaMHz, bool beacon, bool locked, bool inverting);

class VFOPanel : public QWidget {
 public:
  explicit VFOPanel(QWidget* parent = nullptr);
  ~VFOPanel() override;

  // The slider's value units per slider unit (the slider runs over -1..1 in steps of 0.001).
  static constexpr int kSliderScale = 1000;

  void showTexts(const VFOPanelTexts& texts);
  void setSMeter(int value);
  void setLight(StationLight light);
  void setRate(const QString& text);
  void setShowHz(bool on) { formatter_.setShowHz(on); }

  // Controller operations (attachVFOPanel wires them; without a controller they do nothing).
  void updateVFOPanel(SatelliteObject& sat);
  void displaySatName(SatelliteObject* sat);
  void showFrequencies();                 // down and up of the VFO record in the fields
  void tweaksClicked();
  void flashTweaksText();
  void vfoSliderMoved();
  void resetVFOSlider();
  void downlinkClicked(double stepperValue);
  void uplinkClicked(double stepperValue);
  void beaconChanged();
  void vfoLockChanged(bool fromMenuItem);
  void fullDopplerTuningChanged();
  void showHzCBChanged();
  void turnBeaconSwitchOff();
  void showRadioErrors(int errors);
  // The stored settings into the boxes (and their running copies).
  void setUIStateFromPrefs();

  double sliderValue() const;
  double lastPosition() const { return lastPosition_; }

  // The step in Hz the keys held choose; replaceable for tests.
  std::function<int()> stepHz;

  QLineEdit* downlinkField() const { return downlink_; }
  QLineEdit* uplinkField() const { return uplink_; }
  ui::Stepper* downlinkStepper() const { return downStepper_; }
  ui::Stepper* uplinkStepper() const { return upStepper_; }
  QLineEdit* downlinkTweak() const { return downTweak_; }
  QLineEdit* uplinkTweak() const { return upTweak_; }
  QSlider* vfoSlider() const { return slider_; }
  QPushButton* clearTweaks() const { return clearTweaks_; }
  QCheckBox* beaconEnabled() const { return beacon_; }
  QCheckBox* vfoLocked() const { return vfoLocked_; }
  QAction* vfoLockedMenuItem() const { return vfoLockedMenuItem_; }
  // The radio switch (the "vfo_enabled" box) and its menu item, which clicks it.
  QCheckBox* radioSwitch() const { return radioSwitch_; }
  QAction* radioMenuItem() const { return radioMenuItem_; }
  void setConnected(bool on, const QString& toolTip);
  // Menu commands that put the keyboard on a stepper (focusUplink:, focusDownlink:).
  QAction* focusUplinkAction() const { return focusUplink_; }
  QAction* focusDownlinkAction() const { return focusDownlink_; }
  QCheckBox* fullDopplerTuning() const { return fullDoppler_; }
  QCheckBox* showHzCB() const { return showHzCB_; }
  QLabel* downlinkLabel() const { return downLabel_; }
  QLabel* uplinkLabel() const { return upLabel_; }
  QLabel* description() const { return description_; }
  QLabel* modeField() const { return mode_; }
  QLabel* satName() const { return satName_; }
  QLabel* modeName() const { return modeName_; }
  QLabel* radioErrors() const { return errors_; }
  QProgressBar* sMeter() const { return sMeter_; }
  QLabel* light() const { return light_; }
  QLabel* rate() const { return rate_; }

 private:
  friend void attachVFOPanel(StationController& station, VFOPanel& panel);
  void beep();
  // The main satellite and its selected channel, or nothing (after the beep and log of `where`).
  bool mainChannel(SatellitePtr* sat, ChannelPtr* ch) const;
  void afterOffsetChange(SatelliteObject& sat);

  StationController* station_ = nullptr;
  BWMegahertzFormatter formatter_;
  BWMegahertzFormatter tweakFormatter_;
  double lastPosition_ = 0;
  bool flashing_ = false;
  std::unique_ptr<Sound> clickSound_;
  QLineEdit* downlink_;
  QLineEdit* uplink_;
  ui::Stepper* downStepper_;
  ui::Stepper* upStepper_;
  QLineEdit* downTweak_;
  QLineEdit* upTweak_;
  QSlider* slider_;
  QPushButton* clearTweaks_;
  QCheckBox* beacon_;
  QCheckBox* vfoLocked_;
  QAction* vfoLockedMenuItem_;
  QCheckBox* radioSwitch_;
  QAction* radioMenuItem_;
  QAction* focusUplink_;
  QAction* focusDownlink_;
  QCheckBox* fullDoppler_;
  QCheckBox* showHzCB_;
  QLabel* downLabel_;
  QLabel* upLabel_;
  QLabel* description_;
  QLabel* mode_;
  QLabel* satName_;
  QLabel* modeName_;
  QLabel* errors_;
  QProgressBar* sMeter_;
  QLabel* light_;
  QLabel* rate_;
};

// Takes the stored settings into the panel and wires its controls to the controller; what the
// controller shows reaches the panel once it is placed in the station's views (StationPanelViews).
// The satellite's name comes from the composition, after the main window's.
void attachVFOPanel(StationController& station, VFOPanel& panel);

}  // namespace zm
