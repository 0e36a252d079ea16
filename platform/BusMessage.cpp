#include "platform/BusMessage.h"

#include "platform/LogEscape.h"
#include "platform/log.h"

#include <QDBusArgument>
#include <QDBusVariant>

namespace zm::bus {

bool hasSignature(const QDBusMessage& message, const char* signature, const char* caller) {
  if (message.signature() == QLatin1String(signature)) return true;
  const QString what = message.type() == QDBusMessage::ReplyMessage ? QStringLiteral("an answer")
                                                                     : escapedForLog(message.member());
  logLine(QStringLiteral("%1:dropped %2 from %3, signature [%4] instead of [%5]")
              .arg(QString::fromLatin1(caller), what, escapedForLog(message.service()),
                   escapedForLog(message.signature()), QString::fromLatin1(signature)));
  return false;
}

std::optional<QString> variantText(const QDBusMessage& reply, int maxChars, const char* caller) {
  if (reply.type() != QDBusMessage::ReplyMessage) {
    logLine(QStringLiteral("%1:no answer:%2 %3")
                .arg(QString::fromLatin1(caller), escapedForLog(reply.errorName()), escapedForLog(reply.errorMessage())));
    return std::nullopt;
  }
  if (!hasSignature(reply, "v", caller)) return std::nullopt;
  const QVariant inner = reply.arguments().first().value<QDBusVariant>().variant();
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

}  // namespace zm::bus
