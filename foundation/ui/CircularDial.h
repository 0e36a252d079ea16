#pragma once
// A circular control drawn as a compass: the minimum at the top, values growing clockwise, one full
// turn from the minimum to the maximum (the two meet at the top). A click points the dial where it
// lands, so a dial of 0..360 gives 90 on the right and 180 at the bottom; the arrow keys go round
// past the top.

#include <QAbstractSlider>
#include <QList>
#include <QString>

#include <optional>

namespace zm::ui {

class CircularDial : public QAbstractSlider {
  Q_OBJECT

 public:
  // A label drawn inside the rim at a fraction of the turn (0 top, 0.25 right, 0.5 bottom).
  struct Mark {
    double turn;
    QString text;
  };

  explicit CircularDial(QWidget* parent = nullptr);

  void setMarks(const QList<Mark>& marks);
  const QList<Mark>& marks() const { return marks_; }

  // The position a point of the widget points at; the hub (a tenth of the radius) points nowhere.
  std::optional<int> positionFromPoint(const QPointF& point) const;
  // The widget point at a fraction of the turn, at a fraction of the dial's radius.
  QPointF pointForTurn(double turn, double radiusFraction = 1.0) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QPointF centre() const;
  double radius() const;
  void pointAt(const QPointF& point);

  QList<Mark> marks_;
};

}  // namespace zm::ui
