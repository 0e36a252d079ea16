#pragma once
// Frequency texts of the radio panel: "MHz.kHz.Hz" groups ("435.123.45", or "435.123.456" with the
// hertz digit), their parsing and the keystroke check of the frequency fields, and the step size the
// modifier keys choose for the steppers.

#include <Qt>
#include <QString>

#include <span>

namespace zm {

class BWMegahertzFormatter {
 public:
  bool showHz() const { return showHz_; }
  void setShowHz(bool on) { showHz_ = on; }

  // Empty for a value that is not a finite number.
  QString stringForObjectValue(double mhz) const;
  // False with the error text for empty or unreadable text.
  bool getObjectValue(double* mhz, const QString& text, QString* errorDescription) const;
  // Only ".0123456789" may be typed; else false with "Non numeric character entered".
  bool isPartialStringValid(const QString& partial, QString* errorDescription) const;
  // The parsed value, 0.0 for an empty or unreadable text.
  double doubleValueForString(const QString& text) const;

 private:
  bool showHz_ = false;
};

// "%i.%03i.%02i" groups of a frequency without the hertz digit; "-" in front of a negative one.
QString formatFrequencyAsString(double mhz);

// A key held on a frequency stepper and the step in Hz it chooses.
struct FrequencyStepKey {
  const char* keyName;                 // as the tool tips name it
  Qt::KeyboardModifiers modifiers;     // none for Caps Lock, which Qt does not report
  int hz;
};
// The steps in order, first match wins: Caps Lock 1, Shift 10, Super 1000, Alt 10000, Ctrl 100000.
std::span<const FrequencyStepKey> frequencyStepKeys();
// The step with no key held.
inline constexpr int kPlainFrequencyStepHz = 100;

// The stepper's step in Hz chosen by the keys held (the table above); none 100.
int getFrequencyKeyModifier(Qt::KeyboardModifiers modifiers, bool capsLock);
// "<lead>: 100 Hz; Caps Lock 1 Hz, Shift 10 Hz, ..." from the same table.
QString frequencyStepToolTip(const QString& lead);

}  // namespace zm
