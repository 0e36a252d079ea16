/*
 * Holds one station's values as text, without checking or converting them. A single field list
 * generates the accessors, the members and the element table, and hamQTHSentXMLData later reads
 * the values through the accessors.
 */
#pragma once
// The search element of a HamQTH reply: one station.

#include "contacts/callbook/ReplyFields.h"

namespace zm {

// Each entry pairs a field name with its setter. The list is expanded three times, so an entry
// added here reaches the element table, accessors and members together; copying it into a contact
// still needs a line in the parser.
#define ZM_HAMQTH_RECORD_FIELDS(X)                                                                           \
  X(callsign, setCallsign) X(nick, setNick) X(qth, setQth) X(country, setCountry) X(adif, setAdif)           \
  X(itu, setItu) X(cq, setCq) X(grid, setGrid) X(latitude, setLatitude) X(longitude, setLongitude)           \
  X(adr_name, setAdr_name) X(adr_street1, setAdr_street1) X(adr_street2, setAdr_street2)                     \
  X(adr_street3, setAdr_street3) X(adr_city, setAdr_city) X(adr_zip, setAdr_zip)                             \
  X(adr_country, setAdr_country) X(adr_adif, setAdr_adif) X(district, setDistrict) X(us_state, setUs_state)  \
  X(us_county, setUs_county) X(oblast, setOblast) X(dok, setDok) X(iota, setIota) X(qsl_via, setQsl_via)     \
  X(lotw, setLotw) X(qsl, setQsl) X(eqsl, setEqsl) X(email, setEmail) X(jabber, setJabber) X(icq, setIcq)    \
  X(msn, setMsn) X(skype, setSkype) X(birth_year, setBirth_year) X(lic_year, setLic_year) X(web, setWeb)     \
  X(picture, setPicture) X(lookups, setLookups) X(continent, setContinent) X(utc_offset, setUtc_offset)

class HamQTHRecord : public XMLModelRecord<HamQTHRecord> {
 public:
  static const XMLModelClass& modelClass();
  ZM_HAMQTH_RECORD_FIELDS(ZM_REPLY_ACCESSORS)

 private:
  ZM_HAMQTH_RECORD_FIELDS(ZM_REPLY_MEMBER)
};

}  // namespace zm
