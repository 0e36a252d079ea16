/*
 * Stores one station's values as text for qrzCQSentData, which tests and converts them when it
 * fills the contact. One field list generates the accessors, members and most of the element
 * table.
 */
#pragma once
// The Callsign element of a QRZCQ reply: one station, every value as the reply's text.

#include "contacts/callbook/ReplyFields.h"

namespace zm {

#define ZM_QRZCQ_RECORD_FIELDS(X)                                                                            \
  X(call, setCall) X(dxcc, setDxcc) X(name, setName) X(qth, setQth) X(city, setCity) X(address, setAddress)  \
  X(state, setState) X(zip, setZip) X(country, setCountry) X(latitude, setLatitude)                          \
  X(longitude, setLongitude) X(locator, setLocator) X(county, setCounty) X(continent, setContinent)          \
  X(manager, setManager) X(bmanager, setBmanager) X(website, setWebsite) X(email, setEmail) X(eqsl, setEqsl) \
  X(bqsl, setBqsl) X(mqsl, setMqsl) X(itu, setItu) X(cq, setCq) X(lotw, setLotw) X(iota, setIota)            \
  X(plot, setPlot) X(dok, setDok) X(utf8, setUtf8) X(qslpic, setQslpic)

// The licence class is declared apart from the list because two elements, "class" and "license",
// feed the same setter, and a list entry pairs one name with one setter.
class QRZCQRecord : public XMLModelRecord<QRZCQRecord> {
 public:
  static const XMLModelClass& modelClass();
  ZM_QRZCQ_RECORD_FIELDS(ZM_REPLY_ACCESSORS)
  ZM_REPLY_ACCESSORS(license, setLicense)

 private:
  ZM_QRZCQ_RECORD_FIELDS(ZM_REPLY_MEMBER)
  QString license_;
};

}  // namespace zm
