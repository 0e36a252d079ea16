#pragma once
// The bearing window's compass: a rose, a white pointer toward the target (shorter the higher it
// stands), a green pointer toward the rotor's reported bearing and a readout line. While the mouse is
// over it the readout shows the bearing under the mouse; a click sends that bearing to the rotor.

#include "maps/MapPath.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <mutex>

class QLabel;

namespace zm {

class BWCompassView : public QWidget {
  Q_OBJECT

 public:
  static constexpr long long kNoRotor = 2147483647;

  explicit BWCompassView(QWidget* parent = nullptr);

  struct Outlets {
    QLabel* compassText = nullptr;
    QLabel* westText = nullptr;
    QLabel* eastText = nullptr;
    QLabel* northText = nullptr;
  };
  void setOutlets(const Outlets& outlets);
  // The controller's compassBeam: (empty: the controller does not answer it; clicks do nothing).
  void setCompassBeam(std::function<void(double bearing)> compassBeam) { compassBeam_ = std::move(compassBeam); }
  // The controller's distanceString: (km or miles).
  void setDistanceString(std::function<QString(double km)> distanceString) { distanceString_ = std::move(distanceString); }

  // Fed from any queue; the redisplay is queued on the main queue.
  void displayHUDRotor(long long bearing, long long elevation);
  void displayHUDCompass(double bearing, double elevation, double distance, const QString& title);

  // Bearing of p2 seen from p1 in y-down view coordinates: atan2 in degrees, single precision,
  // a when above 0, else 360 + a.
  static double pointPairToBearingDegrees(QPointF p1, QPointF p2);
  // The geometry of one draw, for the bounds: centre, radius and the readout's font size.
  static int fontSizeForRadius(double radius);

  QString readoutText() const { return readout_; }
  QString titleText() const { return title_; }
  double mouseBearing() const { return _mouseBearing; }
  bool mouseOverCompass() const { return _mouseOverCompass; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  double bearingAt(QPointF p) const;
  void redisplay();

  QPointer<QLabel> compassText, westText, eastText, northText;
  std::function<void(double)> compassBeam_;
  std::function<QString(double)> distanceString_;
  QDateTime _flashTime;
  bool _mouseOverCompass = false;
  double _mouseBearing = 0;

  mutable std::mutex mutex_;  // the fed values
  double _bearing = 0, _elevation = 0, _distance = 0;
  long long _rotor_bearing = kNoRotor, _rotor_elevation = 0;
  QString _callSign;

  MapPath _whiteMarkerPath, _grayMarkerPath, _pointerMarkerPath, _rotorMarkerPath;
  QString readout_, title_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace zm
