#pragma once
// Callbook reply parsers: each turns one reply of its service into fields of the contact record it is
// handed, changing the record in place. true: the reply described the station (stop looking); false:
// nothing usable, though error notes written to comments stay (the lookup hands the same record on
// to the next service). Run them on one thread; they keep nothing between calls.

#include "contacts/qso/QSOObject.h"

#include <QByteArray>
#include <QString>

namespace zm {

// What the log window's lookup knows when it hands a reply over.
struct CallbookLookupState {
  // The call carries a prefix or suffix that is a DXCC prefix of its own: the position is that of the
  // prefix's area, so the address-based parsers leave grid, latitude and longitude alone.
  bool lookupPortable = false;
  // The log window's callsign field, for the QK2Q "Not Found" note.
  QString logWindowCall;
};

bool qrzSentData(QSOObject& qso, const QByteArray& reply, const CallbookLookupState& state);
// baseCall: the base callsign that named the reply file; the HamCall parser ignores lookupPortable.
bool hamCallSentData(QSOObject& qso, const QByteArray& reply, const QString& baseCall);
bool hamQTHSentXMLData(QSOObject& qso, const QByteArray& reply, const CallbookLookupState& state);
bool qrzCQSentData(QSOObject& qso, const QByteArray& reply, const CallbookLookupState& state);
bool qk2qSentData(QSOObject& qso, const QByteArray& reply, const CallbookLookupState& state);

// A postal code: at least 4 characters, and at most one left after cutting the runs of decimal digits
// at both ends ("06111", "06111-1234", "K1234").
bool isZipCode(const QString& text);

}  // namespace zm
