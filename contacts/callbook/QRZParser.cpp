// QRZ replies: the Callsign record (or the Session record's error) into the contact record.

#include "contacts/callbook/CallbookParsers.h"
#include "contacts/callbook/CallbookRules.h"
#include "contacts/callbook/QRZRecord.h"
#include "contacts/callbook/QRZSession.h"
#include "foundation/ContactFields.h"

namespace zm {

using namespace callbook;

// Strips digits from both ends and accepts the text if at most one character is left, so "12345",
// "12345-6789" and "A1234" pass while "1234AB" fails with "AB" left. Anything shorter than four
// characters is refused first.
bool isZipCode(const QString& text) {
  if (text.size() < 4) return false;
  qsizetype start = 0, end = text.size();
  while (start < end && text.at(start).isDigit()) ++start;
  while (end > start && text.at(end - 1).isDigit()) --end;
  return end - start <= 1;
}

namespace {

// The second address line as town, state and postal code, when the reply has no postal code.
void splitAddressLine(QSOObject& qso, const QRZRecord& r) {
  // This tests the contact, not the reply, so a postal code the contact already held also prevents
  // the split.
  if (!qso.zip().isEmpty()) return;
  const QString& line = r.addr2();
  if (given(r.country()) && r.country().compare(QLatin1String("Canada"), Qt::CaseInsensitive) == 0) {
    // "Town, PR A1B 2C3"
    const QStringList parts = line.split(QStringLiteral(", "));
    // Each early return leaves the city as qrzSentData set it, the whole second address line.
    if (parts.size() < 2) return;
    qso.setCity(parts.at(0));
    const QStringList items = parts.at(1).split(u' ');
    if (items.size() < 2) return;
    QString postal;
    // For "Town, PR A1B 2C3" the items are "PR", "A1B" and "2C3": the first becomes the state and
    // the rest are joined without a space, giving "A1B2C3".
    for (qsizetype i = 1; i < items.size(); ++i) postal += items.at(i);
    qso.setState(items.at(0));
    if (!postal.isEmpty()) qso.setZip(postal);
    return;
  }
  const QStringList parts = line.split(u' ');
  if (parts.size() < 2) return;
  QString town, zip;
  bool zipFound = false;
  // Words that look like a postal code are taken out and the others rejoined, so "1234 Old Town"
  // gives the town "Old Town" and the code "1234". If several words qualify, the last one is kept.
  for (const QString& part : parts) {
    if (isZipCode(part)) {
      zip = part;
      zipFound = true;
    } else {
      town = town.isEmpty() ? part : town + u' ' + part;
    }
  }
  if (!zipFound) return;
  qso.setCity(town);
  qso.setZip(zip);
}

}  // namespace

// Acts on the first record alone. A session record ends the lookup with false, leaving its error,
// if given, in the comments; a station record fills the contact and gives true, even if few values
// were present.
bool qrzSentData(QSOObject& qso, const QByteArray& reply, const CallbookLookupState& state) {
  registerXMLModelClass<QRZRecord>();
  registerXMLModelClass<QRZSession>();
  bool parsed = false;
  const ParsedRecords records =
      parseReply(reply, {{QStringLiteral("Callsign"), QStringLiteral("QRZRecord")},
                         {QStringLiteral("Session"), QStringLiteral("QRZSession")}},
                 &parsed);
  if (!parsed || records.empty()) return false;
  if (const auto* session = dynamic_cast<const QRZSession*>(records.front().get())) {
    if (given(session->error())) commaJoin(qso, kComments, session->error());
    return false;
  }
  const auto* r = dynamic_cast<const QRZRecord*>(records.front().get());
  if (!r) return false;

  if (given(r->fname())) qso.setFirst_name(r->fname());
  if (given(r->name())) qso.setLast_name(r->name());
  if (given(r->addr1())) qso.setStreet(r->addr1());
  // The whole line serves as the city for now; splitAddressLine may replace it with the town
  // alone.
  if (given(r->addr2())) qso.setCity(r->addr2());
  if (given(r->state())) qso.setState(r->state());
  if (notZero(r->county())) qso.setCounty(r->county());
  if (given(r->country())) qso.setPostal_country(r->country());
  if (given(r->zip())) qso.setZip(r->zip());
  if (given(r->born()) && r->born() != QLatin1String("0000")) commaJoin(qso, kComments, "Born: " + r->born());
  if (given(r->license_class())) commaJoin(qso, kComments, "Class: " + r->license_class());
  if (given(r->efdate())) commaJoin(qso, kComments, "efdate: " + r->efdate());
  if (given(r->expdate())) commaJoin(qso, kComments, "expdate: " + r->expdate());
  // Has to follow the city, state and zip assignments above: it relies on the zip being stored
  // already, and its own city and state must overwrite the earlier ones.
  if (given(r->addr2())) splitAddressLine(qso, *r);
  if (notZero(r->cqzone())) qso.setCq_zone(r->cqzone());
  if (notZero(r->ituzone())) qso.setItu(r->ituzone());
  if (notZero(r->iota())) qso.setIota(r->iota());
  if (given(r->qslmgr())) commaJoin(qso, kQslVia, r->qslmgr());
  if (flagSet(r->eqsl())) commaJoin(qso, kQslVia, QStringLiteral("eQSL"));
  if (flagSet(r->mqsl())) commaJoin(qso, kQslVia, QStringLiteral("Mail"));
  if (flagSet(r->lotw())) commaJoin(qso, kQslVia, QStringLiteral("LoTW"));
  if (given(r->email())) qso.setEmail(r->email());
  if (given(r->url())) qso.setUrl(r->url());
  if (given(r->image())) qso.setImageURLString(r->image());
  if (given(r->gmtOffset())) commaJoin(qso, kComments, "GMT:" + r->gmtOffset());

  // A placeholder grid rules out the coordinates too, not just the grid. Otherwise either
  // coordinate is enough to prefer them over the grid.
  if (!state.lookupPortable && !zeroGrid(r->grid())) {
    if (given(r->lat()) || given(r->lon())) {
      positionFromCoordinates(qso, r->lat(), r->lon());
    } else if (given(r->grid())) {
      qso.setGrid(r->grid());
      // The source of the location is noted only when the grid really produced a position.
      if (positionFromGrid(qso, r->grid()) && given(r->geoloc())) commaJoin(qso, kComments, "qrzloc:" + r->geoloc());
    }
  }
  return true;
}

}  // namespace zm
