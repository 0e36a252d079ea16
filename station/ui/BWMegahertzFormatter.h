#pragma once
// Frequency texts of the radio panel: "MHz.kHz.Hz" groups ("435.123.45", or "435.123.456" with the
// hertz digit), their parsing and the keystroke check of the frequency fields, and the step size the
// modifier keys choose for the steppers.

#include <Qt>
#include <QString>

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

// The stepper's step in Hz chosen by the keys held, first match wins: Caps Lock 1, Shift 10,
// Control (the Meta key here) 1000, Option (Alt) 10000, Command (Ctrl) 100000; none 100.
int getFrequencyKeyModifier(Qt::KeyboardModifiers modifiers, bool capsLock);

}  // namespace zm
