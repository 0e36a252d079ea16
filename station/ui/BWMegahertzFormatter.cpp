#include "station/ui/BWMegahertzFormatter.h"

#include <QStringList>

#include <cmath>

namespace zm {

namespace {

// Whole hertz of |mhz|, truncated; rounded to the millihertz first so that the binary form of a
// typed value (435.123456 is stored as 435.12345599...) does not lose its last digit.
long long wholeHertz(double mhz) {
  const long long milliHz = std::llround(std::fabs(mhz) * 1e9);
  return milliHz / 1000;
}

}  // namespace

QString BWMegahertzFormatter::stringForObjectValue(double mhz) const {
  if (!std::isfinite(mhz)) return {};
  const long long hz = wholeHertz(mhz);
  const char* sign = mhz < 0 ? "-" : "";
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
  if (parts.size() <= 2) {
    value = text.toDouble(&ok);
  } else if (parts.size() == 3) {
    bool okA = false, okC = false;
    value = (parts[0] + "." + parts[1]).toDouble(&okA);
    const double c = parts[2].isEmpty() ? 0.0 : parts[2].toDouble(&okC);
    ok = okA && (okC || parts[2].isEmpty());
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

int getFrequencyKeyModifier(Qt::KeyboardModifiers modifiers, bool capsLock) {
  if (capsLock) return 1;
  if (modifiers & Qt::ShiftModifier) return 10;
  if (modifiers & Qt::MetaModifier) return 1000;
  if (modifiers & Qt::AltModifier) return 10000;
  if (modifiers & Qt::ControlModifier) return 100000;
  return 100;
}

}  // namespace zm
