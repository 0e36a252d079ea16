/*
 * Checks D-Bus messages and reads values out of them within fixed bounds. hasSignature is the
 * gate: variantText passes a reply through it before unpacking the one string inside.
 * boundedUserInfo walks a map entry by entry and hands each value to boundedValue, which decides
 * from the inner signature whether to read it. It does not check the map's own signature, so its
 * caller must have done that. Refusals come back as nullopt, logged by variantText but only
 * described in *refusal by the map reader.
 */
#include "platform/BusMessage.h"

#include "platform/LogEscape.h"
#include "platform/log.h"

#include <QDBusArgument>
#include <QDBusVariant>

namespace zm::bus {

bool hasSignature(const QDBusMessage& message, const char* signature, const char* caller) {
  // The signature covers all arguments together, so the comparison also fixes their number: two
  // variants give "vv" and fail against "v".
  if (message.signature() == QLatin1String(signature)) return true;
  const QString what = message.type() == QDBusMessage::ReplyMessage ? QStringLiteral("an answer")
                                                                     : escapedForLog(message.member());
  logLine(QStringLiteral("%1:dropped %2 from %3, signature [%4] instead of [%5]")
              .arg(QString::fromLatin1(caller), what, escapedForLog(message.service()),
                   escapedForLog(message.signature()), QString::fromLatin1(signature)));
  return false;
}

std::optional<QString> variantText(const QDBusMessage& reply, int maxChars, const char* caller) {
  // Tested before the signature, so that an error reply is logged with its error name and message
  // and not as a wrong signature.
  if (reply.type() != QDBusMessage::ReplyMessage) {
    logLine(QStringLiteral("%1:no answer:%2 %3")
                .arg(QString::fromLatin1(caller), escapedForLog(reply.errorName()), escapedForLog(reply.errorMessage())));
    return std::nullopt;
  }
  if (!hasSignature(reply, "v", caller)) return std::nullopt;
  // first() needs an argument to be there; the signature "v" has just ensured exactly one.
  const QVariant inner = reply.arguments().first().value<QDBusVariant>().variant();
  // The exact type is asked for because toString() would also convert other kinds, turning a
  // number 7 into "7".
  if (inner.metaType().id() != QMetaType::QString) {
    logLine(QStringLiteral("%1:dropped, the answer is no text").arg(QString::fromLatin1(caller)));
    return std::nullopt;
  }
  QString text = inner.toString();
  if (text.size() > maxChars) {
    logLine(QStringLiteral("%1:dropped, the answer is %2 characters long").arg(QString::fromLatin1(caller)).arg(text.size()));
    return std::nullopt;
  }
  return text;
}

namespace {

template <typename T>
QVariant readBasic(const QDBusArgument& argument) {
  T value{};
  argument >> value;
  return QVariant::fromValue(value);
}

// The value inside the variant the argument stands at, read only when it is a number, a yes-or-no
// value or a text of at most kMaxUserInfoTextChars. Entering the variant as a structure shows its
// inner signature before anything of the value is read; every level entered is left again, also on
// a refusal, since each one holds a reference to the whole message.
std::optional<QVariant> boundedValue(const QDBusArgument& argument, QString* refusal) {
  argument.beginStructure();
  const QString signature = argument.currentSignature();
  // Two kinds of empty: an invalid QVariant inside the optional means a kind that is left unread
  // and kept, while a reset optional means the whole map is refused.
  std::optional<QVariant> value = QVariant();
  // One letter is a single basic value; a list of texts ("as") or a nested map ("a{sv}") is longer
  // and stays unread.
  if (signature.size() == 1) {
    switch (signature.at(0).toLatin1()) {
      case 'b': value = readBasic<bool>(argument); break;
      case 'y': value = readBasic<uchar>(argument); break;
      case 'n': value = readBasic<short>(argument); break;
      case 'q': value = readBasic<ushort>(argument); break;
      case 'i': value = readBasic<int>(argument); break;
      case 'u': value = readBasic<uint>(argument); break;
      case 'x': value = readBasic<qlonglong>(argument); break;
      case 't': value = readBasic<qulonglong>(argument); break;
      case 'd': value = readBasic<double>(argument); break;
      case 's': {
        QString text;
        argument >> text;
        if (text.size() > kMaxUserInfoTextChars) {
          *refusal = QStringLiteral("a text of %1 characters").arg(text.size());
          value.reset();
        } else {
          value = text;
        }
        break;
      }
      default: break;  // a path, a signature, a descriptor: no notification carries one
    }
  }
  argument.endStructure();
  return value;
}

}  // namespace

std::optional<QVariantMap> boundedUserInfo(const QDBusArgument& map, QString* refusal) {
  QVariantMap info;
  bool refused = false;
  int entries = 0;
  map.beginMap();
  while (!refused && !map.atEnd()) {
    // Entries are counted as they arrive, not by info.size(), because repeated keys overwrite each
    // other there. The 64th still passes; the 65th is refused before it is opened, so the break
    // owes no endMapEntry().
    if (++entries > kMaxUserInfoEntries) {
      *refusal = QStringLiteral("more than %1 entries").arg(kMaxUserInfoEntries);
      refused = true;
      break;
    }
    map.beginMapEntry();
    QString key;
    map >> key;
    if (key.size() > kMaxUserInfoTextChars) {
      *refusal = QStringLiteral("a key of %1 characters").arg(key.size());
      refused = true;
    } else if (std::optional<QVariant> value = boundedValue(map, refusal)) {
      info.insert(key, *value);
    } else {
      // boundedValue has already filled *refusal. There is no break here, since the opened entry
      // must still be closed below.
      refused = true;
    }
    map.endMapEntry();
  }
  map.endMap();
  if (refused) return std::nullopt;
  return info;
}

}  // namespace zm::bus
