/*
 * Builds the entity record's class description once, on the first call, from the header's field
 * list.
 */
#include "contacts/callbook/HamQTHDXCC.h"

namespace zm {

const XMLModelClass& HamQTHDXCC::modelClass() {
  using Self = HamQTHDXCC;
  static const XMLModelClass cls =
      XMLModelClassBuilder<Self>(QStringLiteral("HamQTHDXCC")) ZM_HAMQTH_DXCC_FIELDS(ZM_REPLY_ELEMENT).build();
  return cls;
}

}  // namespace zm
