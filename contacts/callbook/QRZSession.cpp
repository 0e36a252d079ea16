/*
 * Builds the table that tells the XML reader which QRZSession setter takes the text of which child
 * element. The table is built on the first call and shared by later ones.
 */
#include "contacts/callbook/QRZSession.h"

namespace zm {

const XMLModelClass& QRZSession::modelClass() {
  using Self = QRZSession;
  // Each step is spelled out because element and field differ in case: SubExp fills subexp, and
  // XML names are case-sensitive. ZM_REPLY_ELEMENT would use the field's own name.
  static const XMLModelClass cls = XMLModelClassBuilder<Self>(QStringLiteral("QRZSession"))
                                       .element(QStringLiteral("version"), QStringLiteral("setVersion"), &Self::setVersion)
                                       .element(QStringLiteral("Key"), QStringLiteral("setKey"), &Self::setKey)
                                       .element(QStringLiteral("Count"), QStringLiteral("setCount"), &Self::setCount)
                                       .element(QStringLiteral("SubExp"), QStringLiteral("setSubexp"), &Self::setSubexp)
                                       .element(QStringLiteral("GMTime"), QStringLiteral("setGmtime"), &Self::setGmtime)
                                       .element(QStringLiteral("Error"), QStringLiteral("setError"), &Self::setError)
                                       .element(QStringLiteral("Message"), QStringLiteral("setMessage"), &Self::setMessage)
                                       .childOnly(QStringLiteral("QRZDatabase"))
                                       .build();
  return cls;
}

}  // namespace zm
