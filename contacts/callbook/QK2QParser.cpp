// QK2Q replies: the data record into the contact record, or a "Not Found" note when the service
// answers with its apology text or sends no record.

#include "contacts/callbook/CallbookParsers.h"
#include "contacts/callbook/CallbookRules.h"
#include "contacts/callbook/QK2QDatabase.h"
#include "foundation/StringAdditions.h"

namespace zm {

using namespace callbook;

bool qk2qSentData(QSOObject& qso, const QByteArray& reply, const CallbookLookupState& state) {
  registerXMLModelClass<QK2QDatabase>();
  auto notFound = [&] {
    commaJoin(qso, kComments, QStringLiteral("%1 Not Found").arg(state.logWindowCall));
    return false;
  };
  // QByteArray is NUL-terminated: the search ends with the reply (or at a NUL inside it).
  if (stristr(reply.constData(), "Sorry, your request for callsign")) return notFound();

  const ParsedRecords records = parseReply(reply, {{QStringLiteral("data"), QStringLiteral("QK2QDatabase")}}, nullptr);
  const auto* r = records.empty() ? nullptr : dynamic_cast<const QK2QDatabase*>(records.front().get());
  if (!r) return notFound();

  if (given(r->first_name()) || given(r->last_name())) {
    if (given(r->first_name())) qso.setFirst_name(r->first_name());
    if (given(r->last_name())) qso.setLast_name(r->last_name());
  } else if (given(r->name())) {
    qso.setFirst_name(r->name());
  }
  if (given(r->street1())) qso.setStreet(r->street1());
  if (given(r->street2())) commaJoin(qso, kStreet, r->street2());
  if (given(r->city())) qso.setCity(r->city());
  if (given(r->state())) qso.setState(r->state());
  qso.setPostal_country(given(r->country()) ? r->country() : QStringLiteral("USA"));
  if (given(r->zip())) qso.setZip(r->zip());

  if (!state.lookupPortable) {
    if (given(r->grid())) {
      qso.setGrid(r->grid());
      if (!given(r->lat()) || !given(r->lon())) positionFromGrid(qso, r->grid());
    }
    if (given(r->lat()) || given(r->lon())) positionFromCoordinates(qso, r->lat(), r->lon());
  }
  return true;
}

}  // namespace zm
