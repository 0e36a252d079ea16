#pragma once
// Bounds-checked selection in pop-up menus (combo boxes), and selection from a stored setting.

#include <QString>
#include <QVariant>

#include <optional>

class QComboBox;

namespace zm {
class Defaults;
}

namespace zm::ui {

// Selects the item at index (0 to count - 1), or no item for -1. Any other index is logged and
// changes nothing.
void safeSelectItemAtIndex(QComboBox* popup, int index);

struct PopUpItem {
  QString title;
  QVariant data;  // the item's user data
};

// The item at index (0 to count - 1); nothing, after a log line, for any other index.
std::optional<PopUpItem> safeItemAtIndex(const QComboBox* popup, int index);

// Selects the index stored under key (defaultIndex when the key holds nothing), clamped to the items.
// Does nothing for a missing pop-up, an empty key or an empty menu.
void setPopupWithPrefIndex(QComboBox* popup, const QString& key, int defaultIndex, const Defaults& defaults);
// The same for an index stored under an outside name (a satellite name) in its own group.
void setPopupWithNamedPrefIndex(QComboBox* popup, const QString& group, const QString& name, int defaultIndex,
                                const Defaults& defaults);

// Selects the item whose title is the text stored under key, else the first item. Does nothing for a
// missing pop-up, an empty key or an empty menu.
void setPopupWithPrefTitle(QComboBox* popup, const QString& key, const Defaults& defaults);

}  // namespace zm::ui
