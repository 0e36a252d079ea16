#pragma once
// A slider with a floating-point value, linear (a bar) or circular (a compass dial: the minimum at the
// top, growing clockwise, one turn to the maximum). The scroll wheel moves it by 1/100 of its range
// per line, round past the ends when circular.

#include <QWidget>

class QAbstractSlider;

namespace zm::ui {

class CircularDial;

class DoubleSlider : public QWidget {
  Q_OBJECT

 public:
  explicit DoubleSlider(QWidget* parent = nullptr);

  bool isCircular() const { return circular_; }
  void setCircular(bool circular);
  void setOrientation(Qt::Orientation orientation);

  double minValue() const { return min_; }
  double maxValue() const { return max_; }
  void setRange(double minValue, double maxValue);

  double value() const { return value_; }
  // Kept within the range; a value that is not a number is ignored.
  void setValue(double value);

  // The value as the natural logarithm of x (x > 0), and back.
  void setLogValue(double x);
  double getLogValue() const;

  // The control shown inside.
  QAbstractSlider* control() const { return control_; }
  // The dial shown when circular, else nullptr.
  CircularDial* dial() const;

 signals:
  // The user changed the value (drag, keys, wheel).
  void action(double value);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // Whole degrees of a dial's turn are whole ticks.
  static constexpr int kTicks = 360000;

  void buildControl(Qt::Orientation orientation);
  void scrolled(const QWheelEvent& event);
  void controlMoved(int position);
  void showValue();

  bool circular_ = false;
  double min_ = 0;
  double max_ = 1;
  double value_ = 0;
  bool showing_ = false;
  QAbstractSlider* control_ = nullptr;
};

}  // namespace zm::ui
