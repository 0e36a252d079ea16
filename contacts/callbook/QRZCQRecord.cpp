#include "contacts/callbook/QRZCQRecord.h"

namespace zm {

const XMLModelClass& QRZCQRecord::modelClass() {
  using Self = QRZCQRecord;
  // The licence class arrives as "class" (or "license"); "codes" is taken and dropped.
  static const XMLModelClass cls = XMLModelClassBuilder<Self>(QStringLiteral("QRZCQRecord"))
      ZM_QRZCQ_RECORD_FIELDS(ZM_REPLY_ELEMENT)
      .element(QStringLiteral("class"), QStringLiteral("setLicense"), &Self::setLicense)
      .element(QStringLiteral("license"), QStringLiteral("setLicense"), &Self::setLicense)
      .childOnly(QStringLiteral("codes"))
      .build();
  return cls;
}

}  // namespace zm
