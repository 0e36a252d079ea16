// Copying and keyed archiving of the contact record.

#include "contacts/qso/QSOObject.h"

#include "foundation/KeyedArchive.h"
#include "platform/log.h"

#include <QMetaType>

#include <cmath>
#include <limits>

namespace zm {

namespace {

// Written into each archive and required again by unarchiveFromData, so changing it makes existing
// archives unreadable.
const char* const kClassName = "QSOObject";

// Text keys in the order they are written.
const char* const kTextKeys[] = {
    "my_grid", "my_call", "my_rig", "my_sota", "pota", "my_pota", "wwff", "my_wwff", "sig", "my_sig",
    "sig_info", "my_sig_info", "ext_val_1", "ext_val_2", "ext_val_3", "ext_val_4", "call", "first_name",
    "last_name", "street", "city", "county", "state", "postal_country", "zip", "grid", "dxcc_country", "iota",
    "sota", "cq_zone", "itu", "ten_ten", "skcc", "email", "url", "mode", "band_rx", "band_tx", "rst_sent",
    "rst_received", "qsl_via", "qsl_sent", "qsl_received", "srx", "stx", "comments", "satellite", "contest_id"};

// An absent text becomes an invalid variant and an empty one a string, which lets Reader::text
// restore the difference.
QVariant textValue(const QString& text) { return text.isNull() ? QVariant() : QVariant(text); }
QVariant timeValue(const QDateTime& time) { return time.isValid() ? QVariant(time) : QVariant(); }

// Lists the accepted types because QVariant would also convert a string such as "12"; that has to
// count as a wrong kind.
bool isNumber(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
      return true;
    default:
      return false;
  }
}

// Reads the keyed values; the first value of the wrong kind ends decoding.
class Reader {
 public:
  explicit Reader(const QVariantMap& fields) : fields_(fields) {}

  bool failed() const { return failed_; }

  // Null is returned both for an absent text and for a refused value, so the caller must ask
  // failed() to tell them apart.
  QString text(const char* key) {
    const QVariant value = fields_.value(QLatin1String(key));
    if (!value.isValid() || value.isNull()) return QString();
    if (value.typeId() != QMetaType::QString) return refuse(key, "NSString"), QString();
    const QString text = value.toString();
    // A stored string counts as present, so a null QString inside the variant becomes empty rather
    // than absent.
    return text.isNull() ? QStringLiteral("") : text;
  }

  QDateTime time(const char* key) {
    const QVariant value = fields_.value(QLatin1String(key));
    if (!value.isValid() || value.isNull()) return QDateTime();
    if (value.typeId() != QMetaType::QDateTime) return refuse(key, "NSDate"), QDateTime();
    return value.toDateTime();
  }

  // A missing key reads as 0, the value a new record has, so an archive without that key still
  // decodes.
  double real(const char* key) {
    const QVariant value = fields_.value(QLatin1String(key));
    if (!value.isValid()) return 0;
    if (!isNumber(value)) return refuse(key, "double"), 0;
    return value.toDouble();
  }

  int int32(const char* key) {
    const QVariant value = fields_.value(QLatin1String(key));
    if (!value.isValid()) return 0;
    if (!isNumber(value)) return refuse(key, "int32"), 0;
    const double v = value.toDouble();
    // The range is tested as a double before converting, because casting an out-of-range value to
    // int is undefined; 3000000000 is refused rather than wrapped.
    if (!std::isfinite(v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
      return refuse(key, "int32"), 0;
    // Floating values are cut toward zero by the cast, 2.7 giving 2, where QVariant::toInt would
    // round to 3.
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float ? static_cast<int>(v)
                                                                                       : value.toInt();
  }

 private:
  // Logs only the first refusal. The flag is never reset, so later good values cannot hide an
  // earlier bad one.
  void refuse(const char* key, const char* kind) {
    if (!failed_)
      logLine(QStringLiteral("QSOObject:initWithCoder:value for key %1 is not of class %2")
                  .arg(QLatin1String(key), QLatin1String(kind)));
    failed_ = true;
  }

  // Held by reference: the map must outlive the reader.
  const QVariantMap& fields_;
  bool failed_ = false;
};

}  // namespace

// The row key is left at 0, so the copy is not tied to the stored row of the original. Texts are
// copied through the field table, but the other members are listed by hand: a new one must be
// added here, in encodeWithCoder and in initWithCoder.
QSOObject QSOObject::copy() const {
  QSOObject c;
  c.database_ = database_;
  for (const TextField& field : textFields()) c.*field.member = this->*field.member;
  c.qso_start_ = qso_start_;
  c.qso_done_ = qso_done_;
  c.power_ = power_;
  c.srx_numeric_ = srx_numeric_;
  c.stx_numeric_ = stx_numeric_;
  c.dxcc_id_ = dxcc_id_;
  c.latitude_ = latitude_;
  c.longitude_ = longitude_;
  c.tx_frequency_ = tx_frequency_;
  c.rx_frequency_ = rx_frequency_;
  c.azimuth_ = azimuth_;
  c.elevation_ = elevation_;
  c.distance_ = distance_;
  c.confirmed_by_ = confirmed_by_;
  c.imageURLString_ = imageURLString_;
  return c;
}

// The database handle and row key are not archived, since they have meaning only for an open
// database.
KeyedObject QSOObject::encodeWithCoder() const {
  KeyedObject coder;
  coder.className = QLatin1String(kClassName);
  coder.superclasses = QStringList{QStringLiteral("NSObject")};
  QVariantMap& f = coder.fields;
  // Each key must also be a name in ZM_QSO_TEXT_FIELDS; otherwise textMember returns null and this
  // dereference is undefined.
  for (const char* key : kTextKeys) f.insert(QLatin1String(key), textValue(this->*textMember(key)));
  f.insert("qso_start", timeValue(qso_start_));
  f.insert("qso_done", timeValue(qso_done_));
  f.insert("power", power_);
  f.insert("srx_numeric", srx_numeric_);
  f.insert("stx_numeric", stx_numeric_);
  f.insert("dxcc_id", dxcc_id_);
  f.insert("latitude", latitude_);
  f.insert("longitude", longitude_);
  f.insert("tx_frequency", tx_frequency_);
  f.insert("rx_frequency", rx_frequency_);
  f.insert("azimuth", azimuth_);
  f.insert("elevation", elevation_);
  f.insert("distance", distance_);
  f.insert("confirmed_by", confirmed_by_);
  f.insert("imageURLString", textValue(imageURLString_));
  return coder;
}

// Keys must match those of encodeWithCoder exactly, because a misspelt one reads silently as
// absent or 0. The result has no database and row key 0.
std::optional<QSOObject> QSOObject::initWithCoder(const KeyedObject& coder) {
  QSOObject record = bare();
  Reader in(coder.fields);
  for (const char* key : kTextKeys) record.*textMember(key) = in.text(key);
  record.qso_start_ = in.time("qso_start");
  record.qso_done_ = in.time("qso_done");
  record.power_ = in.real("power");
  record.srx_numeric_ = in.int32("srx_numeric");
  record.stx_numeric_ = in.int32("stx_numeric");
  record.dxcc_id_ = in.int32("dxcc_id");
  record.latitude_ = in.real("latitude");
  record.longitude_ = in.real("longitude");
  record.tx_frequency_ = in.real("tx_frequency");
  record.rx_frequency_ = in.real("rx_frequency");
  record.azimuth_ = in.real("azimuth");
  record.elevation_ = in.real("elevation");
  record.distance_ = in.real("distance");
  record.confirmed_by_ = in.int32("confirmed_by");
  record.imageURLString_ = in.text("imageURLString");
  // Checked once after all reads: refused values have left placeholders in the record, so it is
  // dropped whole rather than returned half filled.
  if (in.failed()) return std::nullopt;
  return record;
}

// The keyed object travels inside a QVariant, the form unarchiveFromData unwraps again.
QByteArray QSOObject::archivedData() const { return encodeObjectToData(QVariant::fromValue(encodeWithCoder())); }

std::optional<QSOObject> QSOObject::unarchiveFromData(const QByteArray& data) {
  const QVariant root =
      decodeObjectFromData(data, {QLatin1String(kClassName), QStringLiteral("NSString"), QStringLiteral("NSDate")});
  if (!root.isValid()) return std::nullopt;
  // Strings and dates are permitted classes too, so the root could be one of them; the type is
  // tested before the class name is read.
  if (root.typeId() != qMetaTypeId<KeyedObject>() || root.value<KeyedObject>().className != QLatin1String(kClassName)) {
    logLine("QSOObject:initWithCoder:root object is not a QSOObject");
    return std::nullopt;
  }
  return initWithCoder(root.value<KeyedObject>());
}

}  // namespace zm
