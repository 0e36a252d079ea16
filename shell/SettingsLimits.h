#pragma once
// What a stored setting may hold, for every key the program reads back: a number's range, a menu's
// size, a title's default, a text's length. The store holds whatever reached it (an older version, a
// hand edit, a bad write), so each value is checked where it is read: a number that is no finite
// number takes the key's default, one outside its range is clamped into it; a stored menu index is
// clamped into the menu; a title that is not one of the menu's items takes the default title; a text
// longer than the key allows is refused. Every refusal is one log line naming the key. Absent keys
// are no refusal: they take the default without a line.

#include <QString>
#include <QStringList>

#include <optional>

namespace zm {

class Defaults;

enum class SettingKind {
  Number,  // a finite number inside [minimum, maximum]
  Index,   // a menu or tab index inside [minimum, maximum] (or the menu's size where it is known)
  Title,   // the title of a menu item
  Text,    // a text of at most `maximum` characters
};

struct SettingLimit {
  const char* key;
  SettingKind kind;
  double minimum;
  double maximum;
  double fallback;           // Number, Index
  const char* fallbackText;  // Title, Text
  const char* items = "";    // Title: the menu's items, separated by '|'; empty where the menu is filled at run time
};

// The entry for a key, nullptr for a key outside the table.
const SettingLimit* findSettingLimit(const QString& key);

// The table's keys of one kind, in the table's order.
QStringList settingKeys(SettingKind kind);

// A Title key's menu items (empty for a menu filled at run time).
QStringList settingItems(const char* key);

// Every number and index key of the table whose stored value is no number (NaN, infinity, a text) gets
// its default in the store, or is removed where its control keeps its own value; one refusal line
// each. Run before the settings are read, so that no reader meets such a value and none is written
// back.
void replaceStoredNonNumbers(Defaults& defaults);

// The stored number checked against its limits; nullopt when the key is absent.
std::optional<double> storedNumber(const Defaults& defaults, const char* key);
// The same, the key's default when absent.
double numberSetting(const Defaults& defaults, const char* key);

// The stored index clamped into [minimum, maximum], or into [0, count - 1] where the menu's size is
// given; nullopt when the key is absent. A stored value that is no number takes the default.
std::optional<int> storedIndex(const Defaults& defaults, const char* key, int count = -1);
int indexSetting(const Defaults& defaults, const char* key, int count = -1);

// The stored title when it is one of the items (`titles`, else the table's), else the key's default
// title; nullopt when the key is absent.
std::optional<QString> storedTitle(const Defaults& defaults, const char* key, const QStringList& titles = {});
QString titleSetting(const Defaults& defaults, const char* key, const QStringList& titles = {});

// The longest text a Text key takes, for the field that edits it (QLineEdit::setMaxLength), so that
// what the operator can type is what the program reads back.
int settingMaxLength(const char* key);

// The stored text when it is no longer than the key allows; nullopt when the key is absent or refused.
std::optional<QString> storedText(const Defaults& defaults, const char* key);
// The same, `fallback` when absent or refused.
QString textSetting(const Defaults& defaults, const char* key, const QString& fallback = {});

}  // namespace zm
