/*
 * Keeps one station's values as text, with accessors and members generated from one list. The
 * longitude stands outside that list because its element is called "long", a C++ keyword that
 * cannot name an accessor.
 */
#pragma once
// The data element of a QK2Q reply: one station.

#include "contacts/callbook/ReplyFields.h"

namespace zm {

#define ZM_QK2Q_FIELDS(X)                                                                                  \
  X(call, setCall) X(first_name, setFirst_name) X(last_name, setLast_name) X(name, setName)                \
  X(street1, setStreet1) X(street2, setStreet2) X(city, setCity) X(state, setState) X(country, setCountry) \
  X(zip, setZip) X(grid, setGrid) X(lat, setLat)

class QK2QDatabase : public XMLModelRecord<QK2QDatabase> {
 public:
  static const XMLModelClass& modelClass();
  ZM_QK2Q_FIELDS(ZM_REPLY_ACCESSORS)
  ZM_REPLY_ACCESSORS(lon, setLon)

 private:
  ZM_QK2Q_FIELDS(ZM_REPLY_MEMBER)
  QString lon_;
};

}  // namespace zm
