// QRZCQ replies: every Callsign record into the contact record. The service sends bare "&" characters,
// so every "&" is escaped before the XML is read.

#include "contacts/callbook/CallbookParsers.h"
#include "contacts/callbook/CallbookRules.h"
#include "contacts/callbook/QRZCQRecord.h"
#include "foundation/ContactFields.h"
#include "foundation/StringAdditions.h"
#include "platform/log.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>

namespace zm {

using namespace callbook;

namespace {

// The encoding named by the XML declaration at the start of a reply (its value in group 3).
const QRegularExpression& declaredEncoding() {
  static const QRegularExpression re(QStringLiteral(R"(^(\s*<\?xml\b[^>]*?\bencoding\s*=\s*)(["'])([^"']*)\2)"));
  return re;
}

// The reply as text: in the encoding its declaration names when that reads cleanly, else UTF-8 when it
// reads as such, else Latin-1 (bytes above 127 as 8-bit characters). The text goes to the XML reader
// as UTF-8, so the declaration is made to say so; the reader would decode it a second time otherwise.
QString replyText(const QByteArray& reply) {
  QString text;
  bool decoded = false;
  const auto declared = declaredEncoding().match(QString::fromLatin1(reply.left(256)));
  if (declared.hasMatch()) {
    QStringDecoder named(declared.captured(3).toLatin1().constData(), QStringDecoder::Flag::Stateless);
    if (named.isValid()) {
      text = named.decode(reply);
      decoded = !named.hasError();
    }
  }
  if (!decoded) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = utf8.decode(reply);
    if (utf8.hasError()) text = QString::fromLatin1(reply);
  }
  if (const auto match = declaredEncoding().match(text); match.hasMatch())
    text.replace(match.capturedStart(3), match.capturedLength(3), QStringLiteral("UTF-8"));
  return text;
}

void applyName(QSOObject& qso, const QString& name) {
  const QStringList words = name.split(u' ');
  switch (words.size()) {
    case 1:
      qso.setFirst_name(name);
      break;
    case 2:
    case 3:
    case 4:
      qso.setFirst_name(words.at(0));
      qso.setLast_name(words.mid(1).join(u' '));
      break;
    default:
      qso.setLast_name(name);
      break;
  }
}

void applyRecord(QSOObject& qso, const QRZCQRecord& r, const CallbookLookupState& state) {
  if (given(r.name())) applyName(qso, r.name());
  if (given(r.address())) qso.setStreet(r.address());
  if (given(r.city())) qso.setCity(r.city());
  if (given(r.state())) qso.setState(r.state());
  if (notZero(r.county())) qso.setCounty(r.county());
  if (given(r.country())) qso.setPostal_country(r.country());
  if (given(r.zip())) qso.setZip(r.zip());
  if (given(r.license())) nonRedundantJoin(qso, kComments, "Class:" + r.license());
  if (given(r.qth())) nonRedundantJoin(qso, kComments, "QTH:" + r.qth());
  if (notZero(r.itu())) qso.setItu(r.itu());
  if (notZero(r.cq())) qso.setCq_zone(r.cq());
  if (notZero(r.iota())) qso.setIota(r.iota());
  if (given(r.plot())) nonRedundantJoin(qso, kComments, "OT:" + r.plot());
  if (given(r.dok())) nonRedundantJoin(qso, kComments, "DOK:" + r.dok());
  if (given(r.manager())) nonRedundantJoin(qso, kQslVia, r.manager());
  if (given(r.bmanager())) nonRedundantJoin(qso, kQslVia, r.bmanager());
  if (flagSet(r.eqsl())) nonRedundantJoin(qso, kQslVia, QStringLiteral("eQSL"));
  if (flagSet(r.bqsl())) nonRedundantJoin(qso, kQslVia, QStringLiteral("bQSL"));
  if (flagSet(r.mqsl())) nonRedundantJoin(qso, kQslVia, QStringLiteral("Mail"));
  if (flagSet(r.lotw())) nonRedundantJoin(qso, kQslVia, QStringLiteral("LoTW"));
  if (given(r.email())) qso.setEmail(r.email());
  if (given(r.website())) qso.setUrl(r.website());
  if (given(r.qslpic())) qso.setImageURLString(r.qslpic());

  if (state.lookupPortable || zeroGrid(r.locator())) return;
  if (given(r.locator())) qso.setGrid(r.locator());
  if (given(r.latitude()) && given(r.longitude())) {
    const double lat = doubleValue(r.latitude());
    const double lon = doubleValue(r.longitude());
    if (lat == 0 && lon == 0) return;
    if (std::fabs(lat) <= 90 && std::fabs(lon) <= 180) positionFromCoordinates(qso, r.latitude(), r.longitude());
  }
}

}  // namespace

bool qrzCQSentData(QSOObject& qso, const QByteArray& reply, const CallbookLookupState& state) {
  registerXMLModelClass<QRZCQRecord>();
  QString text = replyText(reply);
  if (text.isEmpty()) return false;
  text.replace(u'&', QStringLiteral("&amp;"));

  bool parsed = false;
  const ParsedRecords records =
      parseReply(text.toUtf8(),
                 {{QStringLiteral("Callsign"), QStringLiteral("QRZCQRecord")},
                  {QStringLiteral("Session"), QStringLiteral("QRZCQSession")}},  // no such class: no record
                 &parsed);
  if (!parsed) return false;
  bool applied = false;
  for (const auto& record : records) {
    const auto* r = dynamic_cast<const QRZCQRecord*>(record.get());
    if (!r) {
      logLine(QStringLiteral("qrzCQSentData:Unrecognized model object:[%1]").arg(record->xmlModelClass().className()));
      continue;
    }
    applyRecord(qso, *r, state);
    applied = true;
  }
  return applied;
}

}  // namespace zm
