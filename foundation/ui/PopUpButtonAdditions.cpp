/*
 * Selects and reads combo box items so that a bad index is caught before it reaches the widget.
 * The two functions given an index from the program refuse one that is out of range and log it
 * with the item count and current text. The three that start from a stored setting log nothing and
 * fall back to an item in the menu, the numeric ones through selectClamped.
 */
#include "foundation/ui/PopUpButtonAdditions.h"

#include "platform/defaults.h"
#include "platform/log.h"

#include <QComboBox>

#include <algorithm>
#include <cmath>

namespace zm::ui {
namespace {

void logOutOfRange(const char* operation, int index, const QComboBox* popup) {
  logLine(QStringLiteral("%1:%2 is out of range items:%3 in popup:[%4]")
              .arg(QString::fromLatin1(operation), QString::number(index), QString::number(popup->count()),
                   popup->currentText()));
}

// Needs at least one item: with none, last would be -1, below the lower bound, which std::clamp
// does not allow. The callers return early on an empty menu. With four items a stored 9 selects 3
// and a stored -2 selects 0.
void selectClamped(QComboBox* popup, long long stored) {
  const long long last = popup->count() - 1;
  popup->setCurrentIndex(static_cast<int>(std::clamp(stored, 0LL, last)));
}

}  // namespace

void safeSelectItemAtIndex(QComboBox* popup, int index) {
  if (!popup) return;
  if (index < -1 || index >= popup->count()) {
    logOutOfRange("safeSelectItemAtIndex", index, popup);
    return;
  }
  popup->setCurrentIndex(index);
}

std::optional<PopUpItem> safeItemAtIndex(const QComboBox* popup, int index) {
  if (!popup) return std::nullopt;
  if (index < 0 || index >= popup->count()) {
    logOutOfRange("safeItemAtIndex", index, popup);
    return std::nullopt;
  }
  return PopUpItem{popup->itemText(index), popup->itemData(index)};
}

void setPopupWithPrefIndex(QComboBox* popup, const QString& key, int defaultIndex, const Defaults& defaults) {
  if (!popup || key.isEmpty() || popup->count() == 0) return;
  selectClamped(popup, defaults.integerForKey(key, defaultIndex));
}

void setPopupWithNamedPrefIndex(QComboBox* popup, const QString& group, const QString& name, int defaultIndex,
                                const Defaults& defaults) {
  if (!popup || name.isEmpty() || popup->count() == 0) return;
  bool ok = false;
  // The value is read as text and then as a number, so "2.7" selects index 2, since the cast below
  // truncates. Text that is no finite number, such as "nan", gives way to defaultIndex, which is
  // clamped as well.
  const double stored = defaults.namedValue(group, name).toString().trimmed().toDouble(&ok);
  // Clamped here already, so that no out-of-range double reaches the integer conversion.
  selectClamped(popup, ok && std::isfinite(stored)
                           ? static_cast<long long>(std::clamp(stored, -1.0, static_cast<double>(popup->count())))
                           : defaultIndex);
}

void setPopupWithPrefTitle(QComboBox* popup, const QString& key, const Defaults& defaults) {
  if (!popup || key.isEmpty() || popup->count() == 0) return;
  // The key is tested first, so that whatever stringForKey gives for an absent key cannot match an
  // item by chance.
  const int found = defaults.contains(key)
                        ? popup->findText(defaults.stringForKey(key), Qt::MatchExactly | Qt::MatchCaseSensitive)
                        : -1;
  popup->setCurrentIndex(std::max(found, 0));
}

}  // namespace zm::ui
