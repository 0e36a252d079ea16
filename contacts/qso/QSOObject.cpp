/*
 * Implements the in-memory rules of a contact record: filling and clearing its texts, ordering and
 * matching two records, and answering questions about QSL state, satellite use and validity. The
 * text fields are reached through one table of member pointers, so work on all of them is a loop
 * over that table. Comparisons take the other record by pointer, accept null, and change neither
 * record. The confirmed-by bits are derived from qsl_received_ but do not follow it by themselves:
 * setQSOConfirmedByBitField has to run after that text changes.
 */
#include "contacts/qso/QSOObject.h"

#include "foundation/Callsign.h"
#include "foundation/ContactFields.h"
#include "foundation/StringAdditions.h"
#include "platform/LogEscape.h"
#include "platform/log.h"

#include <cmath>
#include <cstring>

namespace zm {

namespace {

// Seconds since 1970 of a present time.
double unixSeconds(const QDateTime& time) { return static_cast<double>(time.toMSecsSinceEpoch()) / 1000.0; }

// QString::compare promises only the sign of its result, so this reduces it to the -1, 0 or 1 the
// sort comparisons return.
int sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// Returns a reference, so the empty text is a static that outlives the call; a temporary here
// would dangle.
const QString& emptyIfAbsent(const QString& text) {
  static const QString empty(QStringLiteral(""));
  return text.isNull() ? empty : text;
}

}  // namespace

// Each macro row pairs a field's spelling with its member pointer, so a name added to
// ZM_QSO_TEXT_FIELDS is picked up by initStrings and copy. The archive has its own key list, which
// must be extended separately.
const std::vector<QSOObject::TextField>& QSOObject::textFields() {
#define ZM_QSO_TEXT_ROW(name, setter) TextField{#name, &QSOObject::name##_},
  static const std::vector<TextField> fields{ZM_QSO_TEXT_FIELDS(ZM_QSO_TEXT_ROW)};
#undef ZM_QSO_TEXT_ROW
  return fields;
}

// Exact, case-sensitive search. An unknown name gives a null member pointer, which must not be
// dereferenced.
QString QSOObject::*QSOObject::textMember(const char* name) {
  for (const TextField& field : textFields())
    if (std::strcmp(field.name, name) == 0) return field.member;
  return nullptr;
}

QSOObject::QSOObject() { initStrings(); }

// The tag constructor skips initStrings, so texts stay null while the numbers still get their zero
// initialisers.
QSOObject QSOObject::bare() { return QSOObject(Bare{}); }

void QSOObject::initStrings() {
  for (const TextField& field : textFields()) this->*field.member = QStringLiteral("");
}

// The call itself, the times, frequencies, mode and reports keep their values.
void QSOObject::clearNewCallFields() {
  dxcc_id_ = 0;
  for (QString* field : {&dxcc_country_, &first_name_, &last_name_, &street_, &city_, &county_, &state_,
                         &postal_country_, &zip_, &grid_, &iota_, &sota_, &cq_zone_, &itu_, &skcc_, &ten_ten_,
                         &email_, &url_, &qsl_sent_, &qsl_received_})
    *field = QStringLiteral("");
}

int QSOObject::compareTimesAscending(const QSOObject* other) const {
  if (!qso_start_.isValid()) return -1;
  if (!other || !other->qso_start_.isValid()) return 1;
  const double mine = unixSeconds(qso_start_), theirs = unixSeconds(other->qso_start_);
  return mine > theirs ? 1 : (mine < theirs ? -1 : 0);
}

// Absent times are reversed too: a record without a start, first in ascending order, goes behind
// the dated ones here.
int QSOObject::compareTimesDescending(const QSOObject* other) const {
  if (!qso_start_.isValid()) return 1;
  if (!other || !other->qso_start_.isValid()) return -1;
  const double mine = unixSeconds(qso_start_), theirs = unixSeconds(other->qso_start_);
  return mine > theirs ? -1 : (mine < theirs ? 1 : 0);
}

int QSOObject::compareDxccAscending(const QSOObject* other) const {
  if (!other || other->dxcc_country_.isNull()) return -1;
  return sign(QString::compare(emptyIfAbsent(dxcc_country_), other->dxcc_country_, Qt::CaseSensitive));
}

// The operands are swapped to reverse the order: "Austria" against "Brazil" gives 1, so Brazil
// comes first.
int QSOObject::compareDxccDescending(const QSOObject* other) const {
  if (!other || other->dxcc_country_.isNull()) return 1;
  return sign(QString::compare(other->dxcc_country_, emptyIfAbsent(dxcc_country_), Qt::CaseSensitive));
}

// Orders by receive frequency, not by the band texts: 7.1 against 14.2 gives -1.
int QSOObject::compareBandAscending(const QSOObject* other) const {
  const double theirs = other ? other->rx_frequency_ : 0.0;
  if (theirs > rx_frequency_) return -1;
  if (rx_frequency_ > theirs) return 1;
  return 0;
}

int QSOObject::compareBandDescending(const QSOObject* other) const {
  const double theirs = other ? other->rx_frequency_ : 0.0;
  if (rx_frequency_ > theirs) return -1;
  if (theirs > rx_frequency_) return 1;
  return 0;
}

// This match does not chain: of starts at 10:00:00, 10:00:40 and 10:01:20, the neighbours match
// but the first and last do not.
bool QSOObject::isEqualToQSO(const QSOObject* other) const {
  if (!other || !other->qso_start_.isValid() || !qso_start_.isValid()) return false;
  // Written as a negated "less than" so that a NaN difference counts as no match.
  if (!(std::fabs(rx_frequency_ - other->rx_frequency_) < 1e-5)) return false;
  const double minutes = std::fabs(unixSeconds(qso_start_) - unixSeconds(other->qso_start_)) / 60.0;
  if (!(minutes < 1.0)) return false;
  return QString::compare(emptyIfAbsent(call_), emptyIfAbsent(other->call_), Qt::CaseInsensitive) == 0;
}

// A missing start, mode or call rules out a duplicate even when both records lack it. Unlike
// isEqualToQSO there is no tolerance: starts must agree to the millisecond and frequencies
// exactly.
bool QSOObject::duplicateQSO(const QSOObject* other) const {
  if (!other || !other->qso_start_.isValid()) return false;
  if (!qso_start_.isValid()) return false;
  if (other->mode_.isEmpty() || mode_.isEmpty()) return false;
  if (other->call_.isEmpty() || call_.isEmpty()) return false;
  if (rx_frequency_ != other->rx_frequency_) return false;
  if (!isEqualToString(mode_, other->mode_, true)) return false;
  if (qso_start_.toMSecsSinceEpoch() != other->qso_start_.toMSecsSinceEpoch()) return false;
  return isEqualToString(call_, other->call_, true);
}

// Order does not matter; 59.999 seconds apart passes, 60 does not.
bool QSOObject::sameTime(const QSOObject* other) const {
  if (!other || !qso_start_.isValid() || !other->qso_start_.isValid()) return false;
  return std::fabs(unixSeconds(qso_start_) - unixSeconds(other->qso_start_)) < 60.0;
}

bool QSOObject::isNewerThan(const QSOObject* other) const {
  if (!qso_start_.isValid()) return false;
  if (!other || !other->qso_start_.isValid()) return true;
  return qso_start_ > other->qso_start_;
}

QString QSOObject::sigString() const {
  if (sig_.isEmpty() || sig_info_.isEmpty()) return QStringLiteral("");
  // The two-argument arg fills both places in one pass, so a "%2" inside sig_ is not replaced.
  return QStringLiteral("%1:%2").arg(sig_, sig_info_);
}

QString QSOObject::mySigString() const {
  if (my_sig_.isEmpty() || my_sig_info_.isEmpty()) return QStringLiteral("");
  return QStringLiteral("%1:%2").arg(my_sig_, my_sig_info_);
}

bool QSOObject::ignoreForAwards() const { return ignoreQsl(qsl_sent_) || ignoreQsl(qsl_received_); }

bool QSOObject::qslSentStatus() const {
  return qslStatus(qsl_sent_) || qsl_received_.compare(QLatin1String("R"), Qt::CaseInsensitive) == 0;
}

bool QSOObject::qslReceivedStatus() const { return qslStatus(qsl_received_); }

// "EME" in the satellite field marks a moonbounce contact, so it is excluded here and found by
// emeQSO. A blank name makes both false.
bool QSOObject::satelliteQSO() const {
  const QString name = stripLeadingAndTrailingBlanks(satellite_);
  return !name.isEmpty() && name.compare(QLatin1String("eme"), Qt::CaseInsensitive) != 0;
}

bool QSOObject::emeQSO() const {
  return stripLeadingAndTrailingBlanks(satellite_).compare(QLatin1String("eme"), Qt::CaseInsensitive) == 0;
}

bool QSOObject::validQSORecord() const {
  if (call_.isEmpty()) {
    logLine("validQSORecord:no call sign");
    return false;
  }
  if (!legalBWCallSignString(call_)) {
    logLine(QStringLiteral("validQSORecord:invalid characters in call:[%1]").arg(escapedForLog(call_)));
    return false;
  }
  // One time is enough: a record with only an end time passes, though the comparisons above treat
  // it as having no start.
  if (!qso_start_.isValid() && !qso_done_.isValid()) {
    logLine(QStringLiteral("validQSORecord:no valid times:[%1]").arg(escapedForLog(call_)));
    return false;
  }
  return true;
}

// Starts from 0, so bits of an earlier text do not linger, and markers count only when the text
// passes qslReceivedStatus.
void QSOObject::setQSOConfirmedByBitField() {
  confirmed_by_ = 0;
  if (qsl_received_.isEmpty() || !qslReceivedStatus()) return;
  const struct {
    int bit;
    QString marker;
  } markers[] = {{ConfirmedLoTW, QStringLiteral("LoTW:")},
                 {ConfirmedEQSL, QString::fromLatin1(kEQSLConfirmationMarker)},
                 {ConfirmedCard, QStringLiteral("CardC:")},
                 {ConfirmedOther, QStringLiteral("Receive QSL")}};
  // Bits add up: a confirmed text with both "LoTW:" and "CardC:" gives 1 | 4 = 5.
  for (const auto& m : markers)
    if (containsString(qsl_received_, m.marker, true)) confirmed_by_ |= m.bit;
}

// ext_val_3_ holds the postal state. With state "CA" and no postal state the first call copies
// "CA" and returns true; a second returns false, and later changes of state_ do not overwrite it.
bool QSOObject::updatePostalState() {
  if (!ext_val_3_.isEmpty() || state_.isEmpty()) return false;
  ext_val_3_ = state_;
  return true;
}

}  // namespace zm
