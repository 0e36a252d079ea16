/*
 * Builds the station record's class description once, on the first call, and returns the same
 * object afterwards.
 */
#include "contacts/callbook/HamQTHRecord.h"

namespace zm {

const XMLModelClass& HamQTHRecord::modelClass() {
  using Self = HamQTHRecord;
  static const XMLModelClass cls =
      XMLModelClassBuilder<Self>(QStringLiteral("HamQTHRecord")) ZM_HAMQTH_RECORD_FIELDS(ZM_REPLY_ELEMENT).build();
  return cls;
}

}  // namespace zm
