// Control additions: guarded pop-up selection, selection from settings, table font and row height,
// brighter colours, colour wells, scroll-wheel steps on steppers and sliders, a stepper's click, and
// the compass dial's clicks, keys and pointer.

#include "foundation/ui/CircularDial.h"
#include "foundation/ui/ColorAdditions.h"
#include "foundation/ui/ColorWell.h"
#include "foundation/ui/DoubleSlider.h"
#include "foundation/ui/PopUpButtonAdditions.h"
#include "foundation/ui/Stepper.h"
#include "foundation/ui/TableViewAdditions.h"
#include "foundation/ui/WheelRule.h"
#include "platform/defaults.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"
#include "tests/support/WidgetClicks.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QSlider>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace zm::ui {
namespace {

// Values sent with a control's action signal.
template <class Control>
std::shared_ptr<std::vector<double>> recordActions(Control* control) {
  // The caller and the connected lambda share ownership of the vector, so it stays valid whichever
  // of them goes first. The connection has no receiver object and lasts until the control is
  // destroyed.
  auto values = std::make_shared<std::vector<double>>();
  QObject::connect(control, &Control::action, [values](double v) { values->push_back(v); });
  return values;
}

// Titles run A, B, C and so on, with 0, 10, 20 as their data. A combo box filled from empty
// selects its first item, so the tests start at index 0, or at -1 when no items are asked for.
std::unique_ptr<QComboBox> popUp(int items) {
  auto box = std::make_unique<QComboBox>();
  for (int i = 0; i < items; ++i) box->addItem(QString(QChar(u'A' + i)), i * 10);
  return box;
}

TEST(PopUpAdditions, SafeSelectionKeepsTheSelectionOutOfRange) {
  struct Case {
    int index;
    int selectedAfter;
    const char* logged;  // nullptr: nothing logged
  };
  // Valid indexes are 0 to 2 and B is selected beforehand. 3 and -2 are refused and leave B
  // selected, while -1 is let through without a log line because it is how a combo box expresses
  // "no selection".
  const Case cases[] = {
      {3, 1, "safeSelectItemAtIndex:3 is out of range items:3 in popup:[B]"},
      {-2, 1, "safeSelectItemAtIndex:-2 is out of range items:3 in popup:[B]"},
      {-1, -1, nullptr},
      {2, 2, nullptr},
      {0, 0, nullptr},
  };
  for (const Case& c : cases) {
    auto box = popUp(3);
    box->setCurrentIndex(1);
    // Capturing starts after the pop-up has been prepared, so the lines counted below come from
    // the call under test.
    test::LogCapture log;
    safeSelectItemAtIndex(box.get(), c.index);
    EXPECT_EQ(box->currentIndex(), c.selectedAfter) << c.index;
    if (c.logged) {
      // Asserted rather than expected, because the next line reads the first entry and must not
      // run on an empty log.
      ASSERT_EQ(log.lines().size(), 1u) << c.index;
      EXPECT_EQ(log.lines()[0], c.logged);
    } else {
      EXPECT_TRUE(log.lines().empty()) << c.index;
    }
  }
  safeSelectItemAtIndex(nullptr, 0);  // a missing pop-up is no fault
}

TEST(PopUpAdditions, SafeItemAtIndex) {
  auto box = popUp(3);
  test::LogCapture log;
  // Index 2 is the last valid one of three: the title is C and the data 2 * 10 = 20.
  const auto item = safeItemAtIndex(box.get(), 2);
  ASSERT_TRUE(item.has_value());
  EXPECT_EQ(item->title, "C");
  EXPECT_EQ(item->data.toInt(), 20);
  EXPECT_TRUE(log.lines().empty());

  EXPECT_FALSE(safeItemAtIndex(box.get(), 3).has_value());
  EXPECT_FALSE(safeItemAtIndex(box.get(), -1).has_value());
  // The message names the selected item, not the one asked for: a fresh pop-up has A selected,
  // hence [A] for both bad indexes. Unlike selecting, reading does not accept -1.
  EXPECT_TRUE(log.contains("safeItemAtIndex:3 is out of range items:3 in popup:[A]"));
  EXPECT_TRUE(log.contains("safeItemAtIndex:-1 is out of range items:3 in popup:[A]"));
}

TEST(PopUpAdditions, SelectionFromStoredIndexIsClamped) {
  // Declared before the settings so that it is in place when they are opened and is destroyed
  // after them.
  test::TempHome home;
  Defaults defaults("com.brambleworks.ControlsTest");
  defaults.setValue("too_high", 7);
  defaults.setValue("too_low", -3);
  defaults.setValue("fits", 1);
  // A named value sits under a key together with a name, so one key can hold an index for several
  // names. 7 is again beyond the last item of the pop-ups used here.
  defaults.setNamedValue("channel_index", "AO-7 B/Mode", 7);

  struct Case {
    const char* key;
    int defaultIndex;
    int selected;
  };
  // With five items the valid range is 0 to 4: a stored 7 becomes 4 and a stored -3 becomes 0. The
  // default 2 is used only where nothing is stored; for "fits" the stored 1 wins over the default
  // 3.
  const Case cases[] = {{"too_high", 0, 4}, {"too_low", 0, 0}, {"nothing_stored", 2, 2}, {"fits", 3, 1}};
  for (const Case& c : cases) {
    auto box = popUp(5);
    // None of the cases expects 3, so a call that leaves the selection alone cannot pass by
    // chance.
    box->setCurrentIndex(3);
    setPopupWithPrefIndex(box.get(), c.key, c.defaultIndex, defaults);
    EXPECT_EQ(box->currentIndex(), c.selected) << c.key;
  }

  auto box = popUp(5);
  // The stored 7 is clamped to 4. The second name, FO-29, has nothing stored under the same key
  // and so falls back to its default 2.
  setPopupWithNamedPrefIndex(box.get(), "channel_index", "AO-7 B/Mode", 0, defaults);
  EXPECT_EQ(box->currentIndex(), 4);
  setPopupWithNamedPrefIndex(box.get(), "channel_index", "FO-29", 2, defaults);
  EXPECT_EQ(box->currentIndex(), 2);

  // An empty key or menu changes nothing.
  box->setCurrentIndex(3);
  setPopupWithPrefIndex(box.get(), "", 0, defaults);
  EXPECT_EQ(box->currentIndex(), 3);
  // With no items there is nothing to clamp to: the stored 1 is not applied and the index stays at
  // -1.
  auto empty = popUp(0);
  setPopupWithPrefIndex(empty.get(), "fits", 0, defaults);
  EXPECT_EQ(empty->currentIndex(), -1);
}

TEST(PopUpAdditions, SelectionFromStoredTitle) {
  test::TempHome home;
  Defaults defaults("com.brambleworks.ControlsTest");
  defaults.setValue("port_known", "C");
  defaults.setValue("port_gone", "/dev/ttyUSB9");
  struct Case {
    const char* key;
    int selected;
  };
  // C is the third title, so index 2. A title that is not in the menu and a key without a value
  // both select the first item.
  for (const Case& c : {Case{"port_known", 2}, Case{"port_gone", 0}, Case{"nothing_stored", 0}}) {
    auto box = popUp(4);
    // Starting at the last item makes the fall back to index 0 a visible change.
    box->setCurrentIndex(3);
    setPopupWithPrefTitle(box.get(), c.key, defaults);
    EXPECT_EQ(box->currentIndex(), c.selected) << c.key;
  }
}

TEST(TableAdditions, RowHeightFromFontMetrics) {
  // The second argument is the descent as a negative number. A text height of 12.3 + 3.2 = 15.5
  // gives a row of 22, and 12 + 3 = 15 gives 20.
  EXPECT_EQ(tableRowHeight(12.3, -3.2), 22);
  EXPECT_EQ(tableRowHeight(12.0, -3.0), 20);
}

TEST(TableAdditions, SetTableFontSizesRowsAndKeepsHeaderFont) {
  QStandardItemModel model(3, 2);
  QTableView table;
  table.setObjectName("satTable");
  table.setModel(&model);
  // Taken before the font changes, for comparison afterwards.
  const QFont headerFont = table.horizontalHeader()->font();

  QFont font = table.font();
  font.setPointSizeF(font.pointSizeF() * 2.5);
  setTableFont(&table, &font);

  const QFontMetricsF metrics(font);
  // Qt reports the descent as a positive number while tableRowHeight expects a negative one, hence
  // the sign.
  const int expected = tableRowHeight(metrics.ascent(), -metrics.descent());
  EXPECT_EQ(table.font(), font);
  // The header is a child widget and would inherit a font set on the table, so this holds only if
  // its own font is kept on purpose.
  EXPECT_EQ(table.horizontalHeader()->font().toString(), headerFont.toString());
  for (int row = 0; row < model.rowCount(); ++row) EXPECT_EQ(table.rowHeight(row), expected);

  test::LogCapture log;
  // A missing font is logged under the table's object name, and the font set before stays in
  // place.
  setTableFont(&table, nullptr);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"setTableFont:satTable table font missing"});
  EXPECT_EQ(table.font(), font);
}

TEST(ColorAdditions, BrighterColorChangesOnlyBrightness) {
  struct Case {
    QColor in;
    qreal delta;
    QColor out;
  };
  // The delta is added to the HSV brightness, not multiplied. In the second case the brightness
  // goes from 0.5 to 0.75, so the channels grow by the factor 1.5 (0.25 becomes 0.375) and the
  // alpha of 0.5 is untouched. In the last one 0.2 - 0.5 stops at 0.
  const Case cases[] = {
      {QColor::fromRgbF(1, 0, 0), -0.25, QColor::fromRgbF(0.75, 0, 0)},
      {QColor::fromRgbF(0.5, 0.25, 0.25, 0.5), 0.25, QColor::fromRgbF(0.75, 0.375, 0.375, 0.5)},
      {QColor::fromHsvF(0.5, 0.5, 0.9), 0.25, QColor::fromHsvF(0.5, 0.5, 1.0)},  // kept within range
      {QColor::fromRgbF(0.2, 0.2, 0.2), -0.5, QColor::fromRgbF(0, 0, 0)},
  };
  for (const Case& c : cases) {
    const QColor got = brighterColor(c.in, c.delta);
    // A colour given as RGB must come back as RGB and one given as HSV as HSV, even though the
    // brightness is an HSV quantity.
    EXPECT_EQ(got.spec(), c.in.spec());
    // The tolerance is a little more than one step of an 8-bit channel (1/255, about 0.004) and
    // absorbs rounding between the colour models.
    EXPECT_NEAR(got.redF(), c.out.redF(), 0.005) << c.in.name().toStdString();
    EXPECT_NEAR(got.greenF(), c.out.greenF(), 0.005) << c.in.name().toStdString();
    EXPECT_NEAR(got.blueF(), c.out.blueF(), 0.005) << c.in.name().toStdString();
    EXPECT_NEAR(got.alphaF(), c.out.alphaF(), 0.005) << c.in.name().toStdString();
  }

  test::LogCapture log;
  // A default-constructed QColor is invalid; it must come back invalid, with one line in the log.
  const QColor invalid;
  EXPECT_FALSE(brighterColor(invalid, 0.1).isValid());
  EXPECT_EQ(log.count("brighterColor:Error Exception:["), 1);
}

TEST(ColorWell, ColourKeptInSettings) {
  test::TempHome home;
  Defaults defaults("com.brambleworks.ControlsTest");
  ColorWell well;
  // The alpha of 40 matters: it has to survive the trip through the settings along with the three
  // colour channels.
  well.setColor(QColor(10, 20, 30, 40));
  EXPECT_EQ(well.saveColorWithKey("grid_colour", defaults), QColor(10, 20, 30, 40));
  well.saveColorWithKey("", defaults);  // stores nothing

  // A second well shows that the colour comes from the settings and not from the state of the
  // first one. The default red must not appear, since the key has a value.
  ColorWell other;
  EXPECT_EQ(other.setColorWithPrefKey("grid_colour", Qt::red, defaults), QColor(10, 20, 30, 40));
  EXPECT_EQ(other.color(), QColor(10, 20, 30, 40));

  // A stored text that is no colour counts as no value, so the default is returned and shown.
  defaults.setValue("not_a_colour", "rm -rf /");
  EXPECT_EQ(other.setColorWithPrefKey("not_a_colour", QColor(Qt::green), defaults), QColor(Qt::green));
  EXPECT_EQ(other.color(), QColor(Qt::green));
  // With neither a stored colour nor a default there is nothing to show: the result is empty and
  // the well keeps its green.
  EXPECT_FALSE(other.setColorWithPrefKey("missing", std::nullopt, defaults).has_value());
  EXPECT_EQ(other.color(), QColor(Qt::green));
}

TEST(ScrollWheel, StepperMovesOneHundredthOfItsRangePerLine) {
  // Alt held: the same turn arrives sideways and still steps.
  for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::AltModifier)}) {
    for (const bool inverted : {false, true}) {
      Stepper stepper;
      // One line is 50 / 100 = 0.5, so two lines move the value by 1: from 10 to 11, or to 9 when
      // the direction is inverted.
      stepper.setRange(0, 50);
      stepper.setValue(10);
      const auto actions = recordActions(&stepper);
      test::scrollLines(&stepper, 2, inverted, modifiers);
      EXPECT_DOUBLE_EQ(stepper.value(), inverted ? 9.0 : 11.0) << modifiers.toInt();
      // The two lines arrive as one action, which already carries the new value.
      EXPECT_EQ(*actions, std::vector<double>{stepper.value()});
    }
  }
}

TEST(ScrollWheel, SliderStepsWrapWhenCircularAndStopWhenLinear) {
  struct Case {
    bool circular;
    double min, max, start, lines;
    double expected;
  };
  // A line is a hundredth of the range, 3.6 for the dial. 359 + 7.2 passes 360 and gives 7.2, not
  // the 6.2 that carrying the overshoot would give; 1 - 7.2 gives 360 - 7.2 = 352.8. On the range
  // -10 to 10 a line is 0.2, so -3 lines make -0.6.
  const Case cases[] = {
      {true, 0, 360, 359, 2, 7.2},     // past the maximum: minimum + |step|
      {true, 0, 360, 1, -2, 352.8},    // below the minimum: maximum - |step|
      {true, 0, 360, 90, 1, 93.6},
      {false, 0, 100, 99, 2, 100},     // a linear slider stops at its end
      {false, -10, 10, 0, -3, -0.6},
  };
  for (const Case& c : cases) {
    DoubleSlider slider;
    slider.setCircular(c.circular);
    slider.setRange(c.min, c.max);
    slider.setValue(c.start);
    const auto actions = recordActions(&slider);
    // The wheel reaches the control under the pointer.
    test::scrollLines(slider.control(), c.lines, false);
    EXPECT_NEAR(slider.value(), c.expected, 1e-9) << c.start << " " << c.lines;
    // Wrapping or stopping at an end must still send exactly one action; the assertion also guards
    // front() below.
    ASSERT_EQ(actions->size(), 1u);
    EXPECT_EQ(actions->front(), slider.value());
  }
}

TEST(ScrollWheel, PlainSlidersMoveOneHundredthOfTheirRange) {
  {
    QSlider slider;  // the toolkit's default would be three single steps, 3/2000 of this range
    // The range spans 2000, so a line moves 20. Two inverted lines then take 40 off, from 20 to
    // -20.
    slider.setRange(-1000, 1000);
    followWheelRule(&slider);
    followWheelRule(&slider);  // a second call changes nothing
    int changes = 0;
    QObject::connect(&slider, &QSlider::valueChanged, [&changes] { ++changes; });
    test::scrollLines(&slider, 1);
    EXPECT_EQ(slider.value(), 20);
    test::scrollLines(&slider, 2, true);
    EXPECT_EQ(slider.value(), -20);
    // Two turns, two changes: the slider goes to its new position in one go, and applying the rule
    // twice adds no extra move.
    EXPECT_EQ(changes, 2);
  }
  {
    // A touch pad's quarter lines add up to the whole step of one notch.
    QSlider slider;
    // A line is worth 1 here, so a quarter line is 0.25, which an integer slider cannot hold. The
    // fraction has to be carried between events: 0.25, 0.5 and 0.75 show as 0, and the fourth
    // event reaches 1.
    slider.setRange(0, 100);
    followWheelRule(&slider);
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
      test::scrollLines(&slider, 0.25);
      seen.push_back(slider.value());
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 0, 1}));
  }
}

TEST(ScrollWheel, SliderUserMovesAndLogValue) {
  DoubleSlider slider;
  slider.setRange(-5, 5);
  const auto actions = recordActions(&slider);
  slider.setValue(2.5);
  EXPECT_TRUE(actions->empty()) << "setting the value is not a user action";

  // Moving the inner control counts as a user action, unlike setValue on the slider itself. A
  // quarter of the way along -5 to 5 is -5 + 10 / 4 = -2.5.
  slider.control()->setValue(slider.control()->maximum() / 4);  // the user drags to a quarter
  ASSERT_EQ(actions->size(), 1u);
  EXPECT_NEAR(slider.value(), -2.5, 1e-9);

  // The slider holds the natural logarithm of the value given, and getLogValue raises it again:
  // exp(1.5) is stored as 1.5.
  slider.setLogValue(std::exp(1.5));
  EXPECT_NEAR(slider.value(), 1.5, 1e-12);
  EXPECT_NEAR(slider.getLogValue(), std::exp(1.5), 1e-9);

  test::LogCapture log;
  // The value must stay at 1.5, with one log line to tell of the refusal.
  slider.setLogValue(0);  // no logarithm: ignored
  EXPECT_NEAR(slider.value(), 1.5, 1e-12);
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST(Stepper, AClickOrAnArrowKeyMovesOneIncrementWhateverKeysAreHeld) {
  // The spin box of the toolkit multiplies by ten under its own step modifier; the stepper's owner
  // decides what a held key means.
  Stepper stepper;
  stepper.setDecimals(0);
  stepper.setRange(-100, 100);
  // Where the arrows lie depends on the widget's size, so it is sized and shown before any point
  // is clicked.
  stepper.resize(80, 30);
  stepper.show();
  const auto actions = recordActions(&stepper);
  for (const Qt::KeyboardModifier held :
       {Qt::NoModifier, Qt::ControlModifier, Qt::ShiftModifier, Qt::AltModifier, Qt::MetaModifier}) {
    for (const bool up : {true, false}) {
      // Starting from 0 each time makes one increment read as 1 or -1, whatever the input before
      // it did.
      stepper.setValue(0);
      QTest::mouseClick(&stepper, Qt::LeftButton, held, test::spinBoxArrowPoint(stepper, up));
      EXPECT_EQ(stepper.value(), up ? 1 : -1) << held;
      stepper.setValue(0);
      QTest::keyClick(&stepper, up ? Qt::Key_Up : Qt::Key_Down, held);
      EXPECT_EQ(stepper.value(), up ? 1 : -1) << held;
    }
  }
  // Five modifiers, two directions and two kinds of input make 20 actions. The setValue(0) calls
  // in between must add none.
  EXPECT_EQ(actions->size(), 20u);
}

TEST(CircularDial, AClickPointsTheDialWhereItLandsNorthUpAndClockwise) {
  DoubleSlider slider;
  slider.setCircular(true);
  slider.setRange(0, 360);
  slider.resize(120, 120);
  slider.show();
  CircularDial* dial = slider.dial();
  ASSERT_NE(dial, nullptr);
  const auto actions = recordActions(&slider);
  const struct {
    double turn;
    double value;
  } clicks[] = {{0.25, 90}, {0.5, 180}, {0.75, 270}, {0.125, 45}, {0.625, 225}, {0.0, 0}};
  // The turn is a fraction of a full circle from the top, clockwise: 0.125 * 360 = 45.
  // Neighbouring entries differ, so each click changes the value, and the last one leaves the dial
  // at 0 for the checks below.
  for (const auto& c : clicks) {
    QTest::mouseClick(dial, Qt::LeftButton, Qt::NoModifier, dial->pointForTurn(c.turn, 0.8).toPoint());
    // The click point is rounded to whole pixels, which is why half a degree of error is allowed.
    EXPECT_NEAR(slider.value(), c.value, 0.5) << c.turn;
  }
  EXPECT_EQ(actions->size(), std::size(clicks));
  // A click on the centre points nowhere.
  QTest::mouseClick(dial, Qt::LeftButton, Qt::NoModifier, dial->rect().center());
  // The direction of the centre is undefined, so neither the value nor the number of actions may
  // change.
  EXPECT_NEAR(slider.value(), 0, 0.5);
  EXPECT_EQ(actions->size(), std::size(clicks));

  // The keys go round past the top: a degree, a page a quarter turn.
  QTest::keyClick(dial, Qt::Key_Left);
  // 0 - 1 wraps to 359.
  EXPECT_NEAR(slider.value(), 359, 1e-9);
  QTest::keyClick(dial, Qt::Key_Right);
  // Stepping up from 359 arrives at 0, not 360, although both mark the top.
  EXPECT_NEAR(slider.value(), 0, 1e-9);
  QTest::keyClick(dial, Qt::Key_PageDown);
  // Page down takes a quarter turn off: 0 - 90 wraps to 270.
  EXPECT_NEAR(slider.value(), 270, 1e-9);

  // The pointer is drawn towards the value, not elsewhere.
  slider.setValue(90);
  const QImage image = dial->grab().toImage();
  const QColor pointer = dial->palette().color(QPalette::Active, QPalette::Highlight);
  // Samples the grabbed picture at a turn and a fraction of the radius, with the same geometry as
  // the clicks above.
  const auto colourAt = [&](double turn, double radius) {
    return image.pixelColor(dial->pointForTurn(turn, radius).toPoint());
  };
  // A value of 90 out of 360 is a turn of 0.25. Sampling near the centre and near the rim shows
  // that the pointer reaches along the radius; the other three quarters must not have its colour
  // at either distance.
  for (const double radius : {0.25, 0.84}) {
    EXPECT_EQ(colourAt(0.25, radius), pointer) << radius;
    for (const double elsewhere : {0.0, 0.5, 0.75}) EXPECT_NE(colourAt(elsewhere, radius), pointer) << elsewhere;
  }
}

}  // namespace
}  // namespace zm::ui
