#pragma once
// The DXCC element of a HamQTH entity reply. No reply map of the program names it yet.

#include "contacts/callbook/ReplyFields.h"

namespace zm {

#define ZM_HAMQTH_DXCC_FIELDS(X)                                                                       \
  X(callsign, setCallsign) X(name, setName) X(details, setDetails) X(continent, setContinent)          \
  X(utc, setUtc) X(waz, setWaz) X(itu, setItu) X(lat, setLat) X(lng, setLng) X(adif, setAdif)

class HamQTHDXCC : public XMLModelRecord<HamQTHDXCC> {
 public:
  static const XMLModelClass& modelClass();
  ZM_HAMQTH_DXCC_FIELDS(ZM_REPLY_ACCESSORS)

 private:
  ZM_HAMQTH_DXCC_FIELDS(ZM_REPLY_MEMBER)
};

}  // namespace zm
