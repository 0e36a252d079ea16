#pragma once
// The Callsign element of a QRZ reply: one station, every value as the reply's text.

#include "contacts/callbook/ReplyFields.h"

#include <QVariant>

namespace zm {

// Fields filled by the element of the same name.
#define ZM_QRZ_RECORD_FIELDS(X)                                                                              \
  X(call, setCall) X(aliases, setAliases) X(dxcc, setDxcc) X(nickname, setNickname) X(fname, setFname)       \
  X(name, setName) X(addr1, setAddr1) X(addr2, setAddr2) X(state, setState) X(zip, setZip)                   \
  X(country, setCountry) X(ccode, setCcode) X(lat, setLat) X(lon, setLon) X(grid, setGrid)                   \
  X(geoloc, setGeoloc) X(county, setCounty) X(fips, setFips) X(land, setLand) X(efdate, setEfdate)           \
  X(expdate, setExpdate) X(p_call, setP_call) X(codes, setCodes) X(qslmgr, setQslmgr) X(email, setEmail)     \
  X(url, setUrl) X(bio, setBio) X(image, setImage) X(imageinfo, setImageinfo) X(serial, setSerial)           \
  X(moddate, setModdate) X(eqsl, setEqsl) X(mqsl, setMqsl) X(cqzone, setCqzone) X(ituzone, setItuzone)       \
  X(locref, setLocref) X(born, setBorn) X(user, setUser) X(lotw, setLotw) X(iota, setIota)

// Fields filled by an element of another name.
#define ZM_QRZ_RECORD_RENAMED_FIELDS(X)                                                                      \
  X(license_class, setLicense_class) X(views, setViews) X(msa, setMsa) X(areaCode, setAreaCode)              \
  X(timeZone, setTimeZone) X(gmtOffset, setGmtOffset) X(dst, setDst)

class QRZRecord : public XMLModelRecord<QRZRecord> {
 public:
  // Which source of the record's position can be used.
  enum GeolocSource : int {
    GeolocNone = 0,
    GeolocUser = 1,
    GeolocGeocode = 2,
    GeolocGrid = 3,
    GeolocZip = 4,
    GeolocState = 5,
    GeolocDxcc = 6
  };

  static const XMLModelClass& modelClass();
  ZM_QRZ_RECORD_FIELDS(ZM_REPLY_ACCESSORS)
  ZM_QRZ_RECORD_RENAMED_FIELDS(ZM_REPLY_ACCESSORS)
  int dxcc_id() const { return dxcc_id_; }
  void setDxcc_id(int value) { dxcc_id_ = value; }

  // Decides by geoloc which position source is usable for a spot of the given entity. The messages
  // (debug flag only) go to logGeolocError with the query object.
  int checkGeolocValidity(const QVariant& query, int spotDxcc, bool geolocDebug) const;
  // Hook for the messages of checkGeolocValidity; does nothing here.
  virtual void logGeolocError(const QVariant& query, const QString& geoloc, const QString& message) const;

 private:
  ZM_QRZ_RECORD_FIELDS(ZM_REPLY_MEMBER)
  ZM_QRZ_RECORD_RENAMED_FIELDS(ZM_REPLY_MEMBER)
  int dxcc_id_ = 0;
};

}  // namespace zm
