#pragma once
// The session element of a HamQTH reply.

#include "contacts/callbook/ReplyFields.h"

namespace zm {

#define ZM_HAMQTH_SESSION_FIELDS(X) X(version, setVersion) X(session_id, setSession_id) X(error, setError)

class HamQTHSession : public XMLModelRecord<HamQTHSession> {
 public:
  static const XMLModelClass& modelClass();
  ZM_HAMQTH_SESSION_FIELDS(ZM_REPLY_ACCESSORS)

 private:
  ZM_HAMQTH_SESSION_FIELDS(ZM_REPLY_MEMBER)
};

}  // namespace zm
