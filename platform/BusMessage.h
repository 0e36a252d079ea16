#pragma once
// What comes in from the bus is read only once its signature is the expected one: Qt takes any
// complex argument as an opaque value and reads it as whatever the receiver asks for, so an array
// sent where a map is expected would be read as a map and bring the program down.

#include <QDBusMessage>
#include <QString>

#include <optional>

namespace zm::bus {

// True when the message's signature is exactly `signature`. Otherwise one log line, with the
// sender's signature escaped, and false: the message is dropped.
bool hasSignature(const QDBusMessage& message, const char* signature, const char* caller);

// The text a reply of one variant holding a string carries, at most maxChars long; nothing (logged)
// for an error reply, another signature, another type inside or a longer text.
std::optional<QString> variantText(const QDBusMessage& reply, int maxChars, const char* caller);

}  // namespace zm::bus
