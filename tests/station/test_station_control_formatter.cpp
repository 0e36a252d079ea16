// Frequency texts of the radio panel.

#include "station/ui/BWMegahertzFormatter.h"

#include <gtest/gtest.h>

namespace zm {
namespace {

// Checks the text form of megahertz values in both directions and the tuning step that the
// modifier keys select. A formatter object keeps its show-hertz flag between calls, so the last
// setting decides both how a number is printed and how a typed last group is read. The free
// functions need no such object.
TEST(MegahertzFormatter, ShowsGroupsWithAndWithoutTheHertzDigit) {
  // The plain form cuts the hertz digit off instead of rounding: 435.123456 gives 435.123.45, not
  // 435.123.46.
  const struct {
    double mhz;
    const char* plain;
    const char* withHz;
  } cases[] = {
      {435.123456, "435.123.45", "435.123.456"},
      {-0.0012, "-0.001.20", "-0.001.200"},
      {145.9, "145.900.00", "145.900.000"},
      {10368.1, "10368.100.00", "10368.100.000"},
  };
  BWMegahertzFormatter f;
  for (const auto& c : cases) {
    f.setShowHz(false);
    EXPECT_EQ(f.stringForObjectValue(c.mhz).toStdString(), c.plain);
    f.setShowHz(true);
    EXPECT_EQ(f.stringForObjectValue(c.mhz).toStdString(), c.withHz);
    // The free function stays with the plain form even though f has just been switched to show
    // hertz.
    EXPECT_EQ(formatFrequencyAsString(c.mhz).toStdString(), c.plain);
  }
  EXPECT_EQ(f.stringForObjectValue(std::nan("")), "");
}

TEST(MegahertzFormatter, ParsesTypedFrequencies) {
  BWMegahertzFormatter f;
  double v = 0;
  QString error;
  EXPECT_TRUE(f.getObjectValue(&v, "145.9", &error));
  EXPECT_DOUBLE_EQ(v, 145.9);
  EXPECT_TRUE(f.getObjectValue(&v, "145.900.5", &error));
  // Without the hertz digit the last group counts tens of hertz, so 5 means 50 Hz, or 0.00005 MHz.
  EXPECT_DOUBLE_EQ(v, 145.90005);
  f.setShowHz(true);
  EXPECT_TRUE(f.getObjectValue(&v, "145.900.5", &error));
  // With the hertz digit shown the last group counts hertz.
  EXPECT_DOUBLE_EQ(v, 145.900005);

  EXPECT_FALSE(f.getObjectValue(&v, "1.2.3.4", &error));
  EXPECT_EQ(error, QString::fromUtf8("Couldn\u2019t convert  to float"));
  EXPECT_FALSE(f.getObjectValue(&v, "", &error));
  // Unreadable text yields 0.0, which a caller cannot tell from a typed zero; getObjectValue
  // reports the failure separately.
  EXPECT_EQ(f.doubleValueForString("abc"), 0.0);

  EXPECT_TRUE(f.isPartialStringValid("145.9", &error));
  EXPECT_FALSE(f.isPartialStringValid("14a", &error));
  EXPECT_EQ(error, "Non numeric character entered");
}

TEST(MegahertzFormatter, ModifierKeysChooseTheStep) {
  EXPECT_EQ(getFrequencyKeyModifier(Qt::NoModifier, false), 100);
  EXPECT_EQ(getFrequencyKeyModifier(Qt::NoModifier, true), 1);
  // Shift wins when both keys are held, since Control alone would give 100000.
  EXPECT_EQ(getFrequencyKeyModifier(Qt::ShiftModifier | Qt::ControlModifier, false), 10);
  EXPECT_EQ(getFrequencyKeyModifier(Qt::MetaModifier, false), 1000);
  EXPECT_EQ(getFrequencyKeyModifier(Qt::AltModifier, false), 10000);
  EXPECT_EQ(getFrequencyKeyModifier(Qt::ControlModifier, false), 100000);
  // The steppers' tool tips say the same.
  EXPECT_EQ(frequencyStepToolTip("Step the downlink"),
            "Step the downlink: 100 Hz; Caps Lock 1 Hz, Shift 10 Hz, Super 1 kHz, Alt 10 kHz, Ctrl 100 kHz");
}

}  // namespace
}  // namespace zm
