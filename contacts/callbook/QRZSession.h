#pragma once
// The session element of a QRZ reply: key, counters and the service's error or message text.

#include "contacts/callbook/ReplyFields.h"

namespace zm {

#define ZM_QRZ_SESSION_FIELDS(X) \
  X(version, setVersion) X(key, setKey) X(count, setCount) X(subexp, setSubexp) X(gmtime, setGmtime) \
  X(error, setError) X(message, setMessage)

class QRZSession : public XMLModelRecord<QRZSession> {
 public:
  static const XMLModelClass& modelClass();
  ZM_QRZ_SESSION_FIELDS(ZM_REPLY_ACCESSORS)

 private:
  ZM_QRZ_SESSION_FIELDS(ZM_REPLY_MEMBER)
};

}  // namespace zm
