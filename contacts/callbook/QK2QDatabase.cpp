/*
 * Builds the record's description once, on the first call, pairing the element "long" with setLon
 * beside the listed fields.
 */
#include "contacts/callbook/QK2QDatabase.h"

namespace zm {

const XMLModelClass& QK2QDatabase::modelClass() {
  using Self = QK2QDatabase;
  static const XMLModelClass cls = XMLModelClassBuilder<Self>(QStringLiteral("QK2QDatabase"))
      ZM_QK2Q_FIELDS(ZM_REPLY_ELEMENT)
      .element(QStringLiteral("long"), QStringLiteral("setLon"), &Self::setLon)
      .build();
  return cls;
}

}  // namespace zm
