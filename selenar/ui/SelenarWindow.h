#pragma once
// The moon companion's main window: the moon's declination, hour angle, distance, elevation and
// azimuth, a bearing slider and the rotor bulb.

#include "selenar/MoonTracker.h"

#include <QMainWindow>

class QAction;
class QLineEdit;
class QSlider;
class QToolButton;

namespace zm {

class SelenarWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit SelenarWindow(QWidget* parent = nullptr);

  // On the main thread.
  void displayMoonRec(const MoonRecord& record, bool ascending);
  void showBulb(Bulb bulb);
  Bulb shownBulb() const { return bulb_; }

  QLineEdit* latitude = nullptr;  // declination
  QLineEdit* longitude = nullptr;  // hour angle
  QLineEdit* distance = nullptr;
  QLineEdit* zenith = nullptr;  // elevation
  QLineEdit* azimuth = nullptr;
  QSlider* bearingSlider = nullptr;
  QToolButton* readBackRotorButton = nullptr;
  QAction* settingsAction = nullptr;
  QAction* predictionsAction = nullptr;
  QAction* debugFolderAction = nullptr;

 private:
  Bulb bulb_ = Bulb::Grey;
};

// A round bulb image of the colour.
QIcon bulbIcon(Bulb bulb);

}  // namespace zm
