#pragma once
// The radio tab's tuning display: the two frequency fields, the nominal-frequency labels, the
// transponder description, the tweak fields, the S-meter, the activity light and the update rate.

#include "station/StationController.h"
#include "station/ui/BWMegahertzFormatter.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QProgressBar;

namespace zm {

class ChannelObject;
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

class VFOPanel : public QWidget {
 public:
  explicit VFOPanel(QWidget* parent = nullptr);

  void showTexts(const VFOPanelTexts& texts);
  void setSMeter(int value);
  void setLight(StationLight light);
  void setRate(const QString& text);
  void setShowHz(bool on) { formatter_.setShowHz(on); }

  QLineEdit* downlinkField() const { return downlink_; }
  QLineEdit* uplinkField() const { return uplink_; }
  QLabel* downlinkLabel() const { return downLabel_; }
  QLabel* uplinkLabel() const { return upLabel_; }
  QLabel* description() const { return description_; }
  QProgressBar* sMeter() const { return sMeter_; }
  QLabel* light() const { return light_; }
  QLabel* rate() const { return rate_; }

 private:
  BWMegahertzFormatter formatter_;
  BWMegahertzFormatter tweakFormatter_;
  QLineEdit* downlink_;
  QLineEdit* uplink_;
  QLineEdit* downTweak_;
  QLineEdit* upTweak_;
  QLabel* downLabel_;
  QLabel* upLabel_;
  QLabel* description_;
  QLabel* mode_;
  QProgressBar* sMeter_;
  QLabel* light_;
  QLabel* rate_;
};

// Shows the station's radio state on the panel (fills the controller's radio views).
void attachVFOPanel(StationController& station, VFOPanel& panel);

}  // namespace zm
