/*
 * Turns a frequency in MHz into dot-separated groups and back, and supplies the step sizes of the
 * frequency steppers. Both formatters go through wholeHertz, so digits below the last one shown
 * are cut, not rounded. Parsing a three-group text depends on the same showHz_ flag as formatting
 * it, so the flag must not change in between. The step lookup and the tool tip read one table.
 */
#include "station/ui/BWMegahertzFormatter.h"

#include <QStringList>

#include <cmath>

namespace zm {

namespace {

// Whole hertz of |mhz|, truncated; rounded to the millihertz first so that the binary form of a
// typed value (435.123456 is stored as 435.12345599...) does not lose its last digit.
long long wholeHertz(double mhz) {
  // 435.123456 becomes 435123456000 mHz, then 435123456 Hz. The sign is dropped here and put back
  // by the callers.
  const long long milliHz = std::llround(std::fabs(mhz) * 1e9);
  return milliHz / 1000;
}

}  // namespace

QString BWMegahertzFormatter::stringForObjectValue(double mhz) const {
  if (!std::isfinite(mhz)) return {};
  const long long hz = wholeHertz(mhz);
  const char* sign = mhz < 0 ? "-" : "";
  // 435123456 Hz splits into 435, 123, 45 and 6, giving "435.123.456"; without the hertz digit the
  // text ends at "435.123.45".
  if (showHz_)
    return QString::asprintf("%s%lld.%03lld.%02lld%01lld", sign, hz / 1000000, (hz / 1000) % 1000, (hz / 10) % 100,
                             hz % 10);
  return QString::asprintf("%s%lld.%03lld.%02lld", sign, hz / 1000000, (hz / 1000) % 1000, (hz / 10) % 100);
}

bool BWMegahertzFormatter::getObjectValue(double* mhz, const QString& text, QString* errorDescription) const {
  if (text.isEmpty()) return false;
  const QStringList parts = text.split('.');
  bool ok = false;
  double value = 0;
  // Text with four or more groups matches neither branch, so ok stays false and it is refused.
  if (parts.size() <= 2) {
    value = text.toDouble(&ok);
  } else if (parts.size() == 3) {
    bool okA = false, okC = false;
    value = (parts[0] + "." + parts[1]).toDouble(&okA);
    const double c = parts[2].isEmpty() ? 0.0 : parts[2].toDouble(&okC);
    ok = okA && (okC || parts[2].isEmpty());
    // The last group counts units of 10 Hz, or of 1 Hz with showHz_: "435.123.45" gives 435.123 +
    // 45 / 1e5 = 435.12345.
    value += c / (showHz_ ? 1e6 : 1e5);
  }
  if (!ok || !std::isfinite(value)) {
    if (errorDescription) *errorDescription = QString::fromUtf8("Couldn\u2019t convert  to float");
    return false;
  }
  if (mhz) *mhz = value;
  return true;
}

bool BWMegahertzFormatter::isPartialStringValid(const QString& partial, QString* errorDescription) const {
  for (const QChar c : partial) {
    if (c != '.' && !(c >= '0' && c <= '9')) {
      if (errorDescription) *errorDescription = "Non numeric character entered";
      return false;
    }
  }
  return true;
}

double BWMegahertzFormatter::doubleValueForString(const QString& text) const {
  double value = 0;
  return getObjectValue(&value, text, nullptr) ? value : 0.0;
}

QString formatFrequencyAsString(double mhz) {
  if (!std::isfinite(mhz)) return {};
  const long long hz = wholeHertz(mhz);
  return QString::asprintf("%s%i.%03i.%02i", mhz < 0 ? "-" : "", static_cast<int>(hz / 1000000),
                           static_cast<int>((hz / 1000) % 1000), static_cast<int>((hz / 10) % 100));
}

namespace {
// Option is Alt and Command is Ctrl on this platform; the original Control key is Super (Meta).
constexpr FrequencyStepKey kFrequencyStepKeys[] = {
    {"Caps Lock", Qt::NoModifier, 1},  {"Shift", Qt::ShiftModifier, 10},      {"Super", Qt::MetaModifier, 1000},
    {"Alt", Qt::AltModifier, 10000}, {"Ctrl", Qt::ControlModifier, 100000},
};

QString stepText(int hz) {
  return hz >= 1000 ? QString("%1 kHz").arg(hz / 1000) : QString("%1 Hz").arg(hz);
}
}  // namespace

std::span<const FrequencyStepKey> frequencyStepKeys() { return kFrequencyStepKeys; }

int getFrequencyKeyModifier(Qt::KeyboardModifiers modifiers, bool capsLock) {
  for (const FrequencyStepKey& key : kFrequencyStepKeys) {
    // The Caps Lock row has no modifier to test, so capsLock decides it. Shift and Ctrl together
    // give 10, because Shift comes first in the table.
    if (key.modifiers == Qt::NoModifier ? capsLock : modifiers.testAnyFlags(key.modifiers)) return key.hz;
  }
  return kPlainFrequencyStepHz;
}

QString frequencyStepToolTip(const QString& lead) {
  QStringList keys;
  for (const FrequencyStepKey& key : kFrequencyStepKeys) keys << QString("%1 %2").arg(key.keyName, stepText(key.hz));
  return QString("%1: %2; %3").arg(lead, stepText(kPlainFrequencyStepHz), keys.join(", "));
}

}  // namespace zm
