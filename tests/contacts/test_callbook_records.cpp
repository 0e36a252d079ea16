// The callbook reply records: which elements fill which fields, and QRZ's position-source check.

#include "contacts/callbook/HamQTHDXCC.h"
#include "contacts/callbook/HamQTHSession.h"
#include "contacts/callbook/QK2QDatabase.h"
#include "contacts/callbook/QRZCQRecord.h"
#include "contacts/callbook/QRZRecord.h"
#include "contacts/callbook/QRZSession.h"
#include "foundation/XMLReaderSAX.h"

#include <gtest/gtest.h>

namespace zm {
namespace {

// Feeds small XML replies from several callbook services through the SAX reader and checks which
// record fields they fill, then checks how a QRZ record judges its own position source. The
// parsing tests share one helper that registers the record type, maps one element name to it and
// returns the first object built, or null when there is none or it has another type. The position
// test skips XML and sets the fields directly, using a subclass that collects the log messages.
template <class T>
std::shared_ptr<T> parseOne(const QByteArray& xml, const QString& element) {
  // The dictionary below carries only the class name as text, so the type is registered before the
  // parse.
  registerXMLModelClass<T>();
  XMLReaderSAX reader;
  reader.setModelObjectDictionary({{element, T::modelClass().className()}});
  reader.parseXMLData(xml);
  if (reader.parsedModelObjects().empty()) return nullptr;
  return std::dynamic_pointer_cast<T>(reader.parsedModelObjects().front());
}

TEST(CallbookRecords, QRZRecordElementsIncludingRenamedOnes) {
  const auto r = parseOne<QRZRecord>(
      "<QRZDatabase><Callsign id=\"9\"><call>K1ABC</call><fname></fname><name>First</name><name>Second</name>"
      "<class>E</class><u_views>12</u_views><MSA>3280</MSA><AreaCode>860</AreaCode><TimeZone>Eastern</TimeZone>"
      "<GMTOffset>-5</GMTOffset><DST>Y</DST><views>99</views><dxcc_id>291</dxcc_id></Callsign></QRZDatabase>",
      "Callsign");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->call(), "K1ABC");
  EXPECT_TRUE(r->fname().isNull());  // empty text fills nothing
  EXPECT_EQ(r->name(), "Second");    // the last non-empty text wins
  EXPECT_EQ(r->license_class(), "E");
  EXPECT_EQ(r->views(), "12");  // only "u_views" fills it
  EXPECT_EQ(r->msa(), "3280");
  EXPECT_EQ(r->areaCode(), "860");
  EXPECT_EQ(r->timeZone(), "Eastern");
  EXPECT_EQ(r->gmtOffset(), "-5");
  EXPECT_EQ(r->dst(), "Y");
  EXPECT_EQ(r->dxcc_id(), 0);  // no element fills it
  ASSERT_TRUE(r->XMLAttributes());
  EXPECT_EQ(r->XMLAttributes()->value("Callsign.id"), "9");
  EXPECT_EQ(QRZRecord::childElements().size(), 47);
  // Comparing addresses shows that repeated calls return the same list object, not a fresh copy
  // with equal contents.
  EXPECT_EQ(&QRZRecord::childElements(), &QRZRecord::childElements());
  EXPECT_EQ(&QRZRecord::setterMethodsAndChildElementNames(), &QRZRecord::setterMethodsAndChildElementNames());
}

TEST(CallbookRecords, SessionWrapperElementsFillNothing) {
  const auto qrz = parseOne<QRZSession>(
      "<Session><Key>k</Key><Count>3</Count><SubExp>x</SubExp><GMTime>t</GMTime><Error>e</Error>"
      "<Message>m</Message><version>1</version><QRZDatabase>inner</QRZDatabase></Session>",
      "Session");
  ASSERT_TRUE(qrz);
  EXPECT_EQ(qrz->key(), "k");
  EXPECT_EQ(qrz->count(), "3");
  EXPECT_EQ(qrz->subexp(), "x");
  EXPECT_EQ(qrz->gmtime(), "t");
  EXPECT_EQ(qrz->error(), "e");
  EXPECT_EQ(qrz->message(), "m");
  EXPECT_EQ(qrz->version(), "1");
  // The wrapper is a listed child element but has no setter, so its text "inner" reaches no field.
  EXPECT_TRUE(QRZSession::childElements().contains("QRZDatabase"));
  EXPECT_FALSE(QRZSession::setterMethodsAndChildElementNames().contains("QRZDatabase"));

  const auto hamqth = parseOne<HamQTHSession>(
      "<session><session_id>abc</session_id><error>bad</error><HamQTH>x</HamQTH></session>", "session");
  ASSERT_TRUE(hamqth);
  EXPECT_EQ(hamqth->session_id(), "abc");
  EXPECT_EQ(hamqth->error(), "bad");
  EXPECT_TRUE(hamqth->version().isNull());
}

TEST(CallbookRecords, QK2QLongAndQRZCQLicence) {
  // Both spellings are sent, with "lon" last. The result stays -72.7, so "long" fills the field
  // and the later 9 does not replace it.
  const auto qk2q = parseOne<QK2QDatabase>("<data><lat>41.7</lat><long>-72.7</long><lon>9</lon></data>", "data");
  ASSERT_TRUE(qk2q);
  EXPECT_EQ(qk2q->lat(), "41.7");
  EXPECT_EQ(qk2q->lon(), "-72.7");

  const auto qrzcq = parseOne<QRZCQRecord>("<Callsign><call>DL1ABC</call><class>A</class><codes>X</codes></Callsign>",
                                           "Callsign");
  ASSERT_TRUE(qrzcq);
  EXPECT_EQ(qrzcq->license(), "A");
  EXPECT_TRUE(QRZCQRecord::childElements().contains("codes"));

  const auto dxcc = parseOne<HamQTHDXCC>("<dxcc><callsign>OK1</callsign><lng>14.4</lng><waz>15</waz></dxcc>", "dxcc");
  ASSERT_TRUE(dxcc);
  EXPECT_EQ(dxcc->lng(), "14.4");
  EXPECT_EQ(dxcc->waz(), "15");
}

// Overrides the logging hook so that a test can compare the exact source and text of each message.
class CapturingQRZRecord : public QRZRecord {
 public:
  void logGeolocError(const QVariant&, const QString& geoloc, const QString& message) const override {
    messages << geoloc + ":" + message;
  }
  // Mutable because the overridden hook is const yet has to append here.
  mutable QStringList messages;
};

TEST(CallbookRecords, GeolocValidity) {
  struct Case {
    const char* geoloc;
    const char* lat;
    const char* lon;
    const char* grid;
    const char* dxcc;
    int spot;
    // An accepted source gives its own code: user 1, geocode 2, grid 3, zip 4, state 5, dxcc 6. A
    // refusal gives 0. For example, dxcc 230 with spot 230 gives 6, but with spot 281 gives 0, and
    // 291 is refused even when both agree.
    int result;
    const char* message;  // with the debug flag
  } cases[] = {
      {"", "41", "-72", "FN31", "", 0, 0, "null geoloc"},
      {"user", "90", "-180", "", "", 0, 1, nullptr},
      {"user", "0", "0", "FN31", "", 0, 0, "invalid lat-lon [0 0] Grid:[FN31]"},
      {"user", "91", "10", "", "", 0, 0, "invalid lat-lon [91 10] Grid:[]"},
      {"grid", "", "", "", "", 0, 3, nullptr},
      {"grid", "", "", "jj00", "", 0, 0, "invalid Grid:[jj00]"},
      {"zip", "0", "0", "", "", 0, 4, nullptr},
      {"zip", "0", "0", "AA00aa", "", 0, 0, "invalid lat-lon [0 0] Grid:[AA00aa]"},
      {"state", "41.5", "abc", "", "", 0, 5, nullptr},
      {"geocode", "41.5", "-72", "", "", 0, 2, nullptr},
      {"geocode", "", "", "FN31", "", 0, 0, "invalid lat-lon [ ] Grid:[FN31]"},
      {"dxcc", "", "", "", "230", 230, 6, nullptr},
      {"dxcc", "", "", "", "291", 291, 0, "qrz: 291 spot: 291 invalid or geographical area too big"},
      {"dxcc", "", "", "", "230", 281, 0, "qrz: 230 spot: 281 invalid or geographical area too big"},
      {"dxcc", "", "", "", "", 230, 0, "no dxcc"},
      {"none", "41", "-72", "", "", 0, 0, "no geoloc"},
      {"USER", "41", "-72", "", "", 0, 0, "unknown geoloc"},
  };
  for (const Case& c : cases) {
    // A fresh record for each case keeps fields and collected messages from leaking into the next
    // one.
    CapturingQRZRecord r;
    r.setGeoloc(c.geoloc);
    // An empty string in the table means the setter is not called, so the field stays unset. The
    // source is set even when empty.
    if (*c.lat) r.setLat(c.lat);
    if (*c.lon) r.setLon(c.lon);
    if (*c.grid) r.setGrid(c.grid);
    if (*c.dxcc) r.setDxcc(c.dxcc);
    // The quiet call must come first: messages accumulate in the record, so the debug call's
    // output would break the empty check that follows.
    EXPECT_EQ(r.checkGeolocValidity(QVariant("query"), c.spot, false), c.result) << c.geoloc << " " << c.lat;
    EXPECT_TRUE(r.messages.isEmpty());  // nothing without the debug flag
    EXPECT_EQ(r.checkGeolocValidity(QVariant("query"), c.spot, true), c.result);
    // Joining the whole list also catches extra messages, since a second one would add "|" and
    // more text. A null message marks an accepted case, which must log nothing even with the debug
    // flag.
    if (c.message)
      EXPECT_EQ(r.messages.join("|").toStdString(), std::string(c.geoloc) + ":" + c.message);
    else
      EXPECT_TRUE(r.messages.isEmpty()) << c.geoloc;
  }
}

}  // namespace
}  // namespace zm
