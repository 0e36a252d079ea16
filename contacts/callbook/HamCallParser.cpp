// HamCall replies: the tag-byte record into the contact record.

#include "contacts/callbook/CallbookParsers.h"
#include "contacts/callbook/CallbookRules.h"
#include "contacts/callbook/HamCallRecord.h"

namespace zm {

using namespace callbook;

// Returns false only when the record parser rejects the reply, which it does for an empty one or a
// line with ERROR. Otherwise a field the reply gives overwrites the contact's, an absent one
// leaves it alone, and remarks are appended to the comments.
bool hamCallSentData(QSOObject& qso, const QByteArray& reply, const QString& baseCall) {
  HamCallRecord r;
  // QByteArray keeps its bytes NUL-terminated, so the reader stops at the end of the reply.
  if (!r.parseHamCallBuffer(reply.constData(), baseCall)) {
    qso.setComments(QStringLiteral("Authentication Error, check HamCall username and password in Prefs"));
    return false;
  }

  if (!given(r.first_name()) && r.last_name().size() >= 31) {
    // A whole name in the last-name field: split it in the middle.
    const qsizetype half = r.last_name().size() / 2;
    // 31 characters give half = 15: the first 15 become the first name, the remaining 16 the last
    // name.
    qso.setFirst_name(r.last_name().left(half));
    qso.setLast_name(r.last_name().mid(half));
  } else {
    if (given(r.first_name())) qso.setFirst_name(r.first_name());
    // Appended to the first name the contact holds by now, so it must follow the line above: "Ann"
    // and "B" give "Ann, B".
    if (given(r.middle_name())) qso.setFirst_name(qso.first_name() + QStringLiteral(", ") + r.middle_name());
    if (given(r.last_name())) qso.setLast_name(r.last_name());
    if (given(r.suffix())) qso.setLast_name(qso.last_name() + u' ' + r.suffix());
  }

  if (given(r.comments())) commaJoin(qso, kComments, r.comments());
  if (given(r.previous_call())) commaJoin(qso, kComments, "Previous Call:" + r.previous_call());
  if (given(r.street())) qso.setStreet(r.street());
  if (given(r.city())) qso.setCity(r.city());
  if (given(r.state())) qso.setState(r.state());
  if (given(r.county())) qso.setCounty(r.county());
  if (given(r.postal_country())) qso.setPostal_country(r.postal_country());
  if (given(r.zip())) qso.setZip(r.zip());
  if (given(r.license_class())) commaJoin(qso, kComments, "Class:" + r.license_class());
  if (given(r.dob())) commaJoin(qso, kComments, "DOB:" + r.dob());
  if (given(r.iota())) qso.setIota(r.iota());
  if (given(r.ten_ten())) qso.setTen_ten(r.ten_ten());

  // A locator counts only without a latitude. Once it decodes, its text is stored as sent, since
  // positionFromGrid sets only latitude and longitude.
  if (given(r.grid()) && !given(r.latitude()) && positionFromGrid(qso, r.grid())) qso.setGrid(r.grid());
  // Coordinates in range also replace the grid when a locator can be computed from them.
  if (given(r.latitude()) || given(r.longitude())) positionFromCoordinates(qso, r.latitude(), r.longitude());

  if (given(r.email())) qso.setEmail(r.email());
  if (given(r.web())) qso.setUrl(r.web());
  if (given(r.qsl_manager())) qso.setQsl_via(r.qsl_manager());
  return true;
}

}  // namespace zm
