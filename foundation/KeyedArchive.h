#pragma once
// Keyed archives: the binary property-list archive layout ("$archiver" NSKeyedArchiver, "$version"
// 100000, "$top"/root, "$objects", "$class") read and written over plain values.
//
// Values and the class names they are stored under:
//   QVariantMap       NSMutableDictionary (NSDictionary); string keys only
//   QVariantList      NSMutableArray (NSArray); QStringList is written as an array too
//   QString           NSString (a plain string; NSMutableString "NS.string" is read too)
//   numbers and bool  NSNumber (plain integers, reals and booleans)
//   QDateTime         NSDate ("NS.time", seconds since 2001-01-01 UTC)
//   QByteArray        NSData (plain data; NSMutableData "NS.data" is read too)
//   KeyedObject       any other class: its keyed fields
// Decoding allows only the given class names, at every level: a class is accepted when it or one of
// its superclasses (for the classes above) is in the set; an unknown class only by its exact name.
// Malformed, truncated or cyclic archives give nothing.

#include <QByteArray>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace zm {

// An object of a class of its own: its class name, its superclasses (most derived first, without the
// class itself; NSObject is added when missing) and its keyed values. Numbers and booleans are stored
// inline; every other value is an object reference.
struct KeyedObject {
  QString className;
  QStringList superclasses;
  QVariantMap fields;
  bool operator==(const KeyedObject& other) const {
    return className == other.className && fields == other.fields;
  }
};

// The archive of the object; empty (logged) when it holds a value that cannot be archived.
QByteArray encodeObjectToData(const QVariant& object);
// The root object; an invalid QVariant (logged) when there is none or it is not allowed.
QVariant decodeObjectFromData(const QByteArray& data, const QSet<QString>& classes);
QVariant decodeObjectAtPath(const QString& path, const QSet<QString>& classes);

}  // namespace zm

Q_DECLARE_METATYPE(zm::KeyedObject)
