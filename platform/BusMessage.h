#pragma once
// What comes in from the bus is read only once its signature is the expected one: Qt takes any
// complex argument as an opaque value and reads it as whatever the receiver asks for, so an array
// sent where a map is expected would be read as a map and bring the program down.

#include <QDBusArgument>
#include <QDBusMessage>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zm::bus {

// True when the message's signature is exactly `signature`. Otherwise one log line, with the
// sender's signature escaped, and false: the message is dropped.
bool hasSignature(const QDBusMessage& message, const char* signature, const char* caller);

// The text a reply of one variant holding a string carries, at most maxChars long; nothing (logged)
// for an error reply, another signature, another type inside or a longer text.
std::optional<QString> variantText(const QDBusMessage& reply, int maxChars, const char* caller);

// The user information of a notification is read entry by entry, and only as far as these bounds:
// a peer can send a map far larger than any notification needs, and reading all of it would hold
// the reader and its memory for as long as the peer likes.
inline constexpr int kMaxUserInfoEntries = 64;
inline constexpr int kMaxUserInfoTextChars = 64 * 1024;  // a key, a text value, the object

// Reads an a{sv} argument: numbers, yes-or-no values and texts as they came; a value of any other
// kind (a list, a map, a path) is kept as an empty QVariant without being read. Nothing, with
// *refusal saying why, when the map has more than kMaxUserInfoEntries entries or holds a key or text
// longer than kMaxUserInfoTextChars; reading stops at the first entry over a bound.
std::optional<QVariantMap> boundedUserInfo(const QDBusArgument& map, QString* refusal);

}  // namespace zm::bus
