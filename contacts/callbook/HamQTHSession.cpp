/*
 * Builds the session record's description once, from the field list plus "HamQTH", which is
 * entered as child-only with no setter.
 */
#include "contacts/callbook/HamQTHSession.h"

namespace zm {

const XMLModelClass& HamQTHSession::modelClass() {
  using Self = HamQTHSession;
  static const XMLModelClass cls = XMLModelClassBuilder<Self>(QStringLiteral("HamQTHSession"))
      ZM_HAMQTH_SESSION_FIELDS(ZM_REPLY_ELEMENT)
      .childOnly(QStringLiteral("HamQTH"))
      .build();
  return cls;
}

}  // namespace zm
