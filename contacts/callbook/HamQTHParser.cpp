// HamQTH replies: the search record (or the session record's error) into the contact record.

#include "contacts/callbook/CallbookParsers.h"
#include "contacts/callbook/CallbookRules.h"
#include "contacts/callbook/HamQTHRecord.h"
#include "contacts/callbook/HamQTHSession.h"
#include "foundation/ContactFields.h"
#include "foundation/StringAdditions.h"

namespace zm {

using namespace callbook;

// Only the first parsed record decides the outcome. A session record adds at most its error text
// to the comments and gives false; a search record is copied value by value, and a value that
// fails its check leaves the contact's field as it was.
bool hamQTHSentXMLData(QSOObject& qso, const QByteArray& reply, const CallbookLookupState& state) {
  // The map passed to parseReply names its classes by string, so both are registered before the
  // reply is read.
  registerXMLModelClass<HamQTHRecord>();
  registerXMLModelClass<HamQTHSession>();
  bool parsed = false;
  const ParsedRecords records =
      parseReply(reply, {{QStringLiteral("search"), QStringLiteral("HamQTHRecord")},
                         {QStringLiteral("session"), QStringLiteral("HamQTHSession")}},
                 &parsed);
  if (!parsed || records.empty()) return false;
  if (const auto* session = dynamic_cast<const HamQTHSession*>(records.front().get())) {
    if (given(session->error())) commaJoin(qso, kComments, session->error());
    return false;
  }
  const auto* r = dynamic_cast<const HamQTHRecord*>(records.front().get());
  if (!r) return false;

  if (given(r->nick())) qso.setFirst_name(r->nick());
  if (given(r->adr_name())) {
    // With nick "Ann" and adr_name "Ann Lee", the removal leaves " Lee" and the strip gives "Lee".
    // When the two are equal the full name is kept, because removing it would leave nothing.
    QString last = r->adr_name();
    // The full name without the nickname gives the last name.
    if (given(r->nick()) && r->nick() != r->adr_name())
      last = stripLeadingAndTrailingBlanks(last.remove(r->nick(), Qt::CaseSensitive));
    qso.setLast_name(last);
  }
  // Noted only when it differs from adr_city, which is stored as the city below; otherwise the
  // comments would repeat it.
  if (given(r->qth()) && r->qth() != r->adr_city()) commaJoin(qso, kComments, "QTH: " + r->qth());
  if (given(r->adr_street1())) commaJoin(qso, kStreet, r->adr_street1());
  if (given(r->adr_street2())) commaJoin(qso, kStreet, r->adr_street2());
  if (given(r->adr_street3())) commaJoin(qso, kStreet, r->adr_street3());
  if (given(r->adr_city())) qso.setCity(r->adr_city());
  if (given(r->oblast())) qso.setCounty(r->oblast());
  if (given(r->district())) qso.setState(r->district());
  // The US values come after district and oblast on purpose: when a reply carries both, the later
  // setter call wins.
  if (given(r->us_state())) qso.setState(r->us_state());
  if (given(r->us_county())) qso.setCounty(r->us_county());
  if (given(r->adr_country())) qso.setPostal_country(r->adr_country());
  if (given(r->adr_zip())) qso.setZip(r->adr_zip());
  if (given(r->dok())) commaJoin(qso, kComments, "DOK: " + r->dok());
  if (given(r->continent())) commaJoin(qso, kComments, "Continent: " + r->continent());
  // A year of "0000" is treated as not given, here and for the licence year.
  if (given(r->birth_year()) && r->birth_year() != QLatin1String("0000"))
    commaJoin(qso, kComments, "Born: " + r->birth_year());
  if (given(r->lic_year()) && r->lic_year() != QLatin1String("0000")) commaJoin(qso, kComments, "Lic: " + r->lic_year());
  if (notZero(r->cq())) qso.setCq_zone(r->cq());
  if (notZero(r->itu())) qso.setItu(r->itu());
  if (notZero(r->iota())) qso.setIota(r->iota());
  if (given(r->qsl_via())) qso.setQsl_via(r->qsl_via());
  if (flagSet(r->qsl())) commaJoin(qso, kQslVia, QStringLiteral("MailQSL"));
  if (flagSet(r->eqsl())) commaJoin(qso, kQslVia, QStringLiteral("eQSL"));
  if (flagSet(r->lotw())) commaJoin(qso, kQslVia, QStringLiteral("LoTW"));
  if (given(r->email())) qso.setEmail(r->email());
  if (given(r->web())) qso.setUrl(r->web());
  if (given(r->picture())) qso.setImageURLString(r->picture());

  // For a portable lookup the contact keeps its grid and position. Otherwise coordinates win over
  // the grid, and one of the two is enough to choose them; the reply's grid is then not stored
  // here.
  if (!state.lookupPortable) {
    if (given(r->latitude()) || given(r->longitude())) {
      positionFromCoordinates(qso, r->latitude(), r->longitude());
    } else if (given(r->grid()) && !zeroGrid(r->grid())) {
      qso.setGrid(formattedGrid(r->grid()));
      positionFromGrid(qso, r->grid());
    }
  }
  if (given(r->lookups())) commaJoin(qso, kComments, "Lookups: " + r->lookups());
  return true;
}

}  // namespace zm
