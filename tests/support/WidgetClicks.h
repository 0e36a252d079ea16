#pragma once
// Where the operator clicks on a widget's parts, as its style lays them out, and the wheel over it.

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QWheelEvent>

#include <utility>

namespace zm::test {

// The middle of a spin box's up or down arrow.
inline QPoint spinBoxArrowPoint(const QAbstractSpinBox& box, bool up) {
  QStyleOptionSpinBox option;
  option.initFrom(&box);
  option.rect = box.rect();
  option.frame = box.hasFrame();
  option.buttonSymbols = box.buttonSymbols();
  option.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp |
                       QStyle::SC_SpinBoxDown;
  option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
  return box.style()
      ->subControlRect(QStyle::CC_SpinBox, &option, up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown, &box)
      .center();
}

// Wheel lines over the middle of a widget (one notch is 120 eighths of a degree); an inverted device
// says so in the event.
// With Alt held the window system turns the wheel's turn sideways, as X11 does. The keys are held down
// around the turn, so the program knows them as it does from the window system.
inline void scrollLines(QWidget* target, double lines, bool inverted = false,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  Qt::Key key = Qt::Key_unknown;
  for (const auto& [flag, k] : {std::pair{Qt::ShiftModifier, Qt::Key_Shift}, std::pair{Qt::ControlModifier, Qt::Key_Control},
                                std::pair{Qt::AltModifier, Qt::Key_Alt}, std::pair{Qt::MetaModifier, Qt::Key_Meta}})
    if (modifiers & flag) key = k;
  if (key != Qt::Key_unknown) QTest::keyPress(target, key, modifiers);
  const QPointF at(target->width() / 2.0, target->height() / 2.0);
  const int eighths = static_cast<int>(lines * 120);
  const QPoint delta = modifiers & Qt::AltModifier ? QPoint(eighths, 0) : QPoint(0, eighths);
  QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), delta, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                    inverted);
  QCoreApplication::sendEvent(target, &wheel);
  if (key != Qt::Key_unknown) QTest::keyRelease(target, key, Qt::NoModifier);
}

}  // namespace zm::test
