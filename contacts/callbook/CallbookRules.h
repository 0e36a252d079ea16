#pragma once
// The vocabulary the reply parsers share: tests on reply texts, the joins, the two position steps and
// the XML set-up.

#include "contacts/qso/QSOObject.h"
#include "foundation/XMLModelObject.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <vector>

namespace zm::callbook {

// At least one character.
inline bool given(const QString& text) { return !text.isEmpty(); }
// Given and not the text "0".
inline bool notZero(const QString& text) { return given(text) && text != QLatin1String("0"); }
// Exactly "1" or "Y".
inline bool flagSet(const QString& text) { return text == QLatin1String("1") || text == QLatin1String("Y"); }

// A text field of the contact record by its accessors.
struct TextField {
  const QString& (QSOObject::*get)() const;
  void (QSOObject::*set)(QString);
};
inline constexpr TextField kComments{&QSOObject::comments, &QSOObject::setComments};
inline constexpr TextField kQslVia{&QSOObject::qsl_via, &QSOObject::setQsl_via};
inline constexpr TextField kStreet{&QSOObject::street, &QSOObject::setStreet};

// field := field, ", ", text (text alone when field is empty; field unchanged when text is empty).
void commaJoin(QSOObject& qso, TextField field, const QString& text);
// The same, except that a field already containing text (ignoring case) is left alone.
void nonRedundantJoin(QSOObject& qso, TextField field, const QString& text);

// latitude, longitude := the decimal values of the texts; grid := their six-character locator.
// false (nothing changed, logged) when a value is not finite or off the globe.
bool positionFromCoordinates(QSOObject& qso, const QString& latitude, const QString& longitude);
// latitude, longitude := centre of the smallest square of the upper-cased locator; false (nothing
// changed) when it is no locator.
bool positionFromGrid(QSOObject& qso, const QString& grid);

using ParsedRecords = std::vector<std::shared_ptr<XMLModelObject>>;
// Parses the reply with the element-to-class map; *parsed tells whether the whole document parsed.
ParsedRecords parseReply(const QByteArray& reply, const QHash<QString, QString>& map, bool* parsed);

}  // namespace zm::callbook
