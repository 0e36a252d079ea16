// The five callbook reply parsers filling one contact record: the fixtures of each reply format, the
// result rules, the field rules and the position rules.

#include "contacts/callbook/CallbookParsers.h"

#include "tests/support/LogCapture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace zm {
namespace {

// A fixture that cannot be read comes back empty, which the parsers answer with false, so a
// missing file shows up as a failed ASSERT_TRUE in the FixtureReply tests.
QByteArray fixture(const char* name) {
  QFile file(QString(ZM_FIXTURES_DIR "/contacts/callbook/") + name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// These wrap a body in the elements each service's parser looks for, so a test states just the
// fields it is about.
QByteArray qrz(const QByteArray& body) { return "<QRZDatabase><Callsign>" + body + "</Callsign></QRZDatabase>"; }
QByteArray hamqth(const QByteArray& body) { return "<HamQTH><search>" + body + "</search></HamQTH>"; }
QByteArray qrzcq(const QByteArray& body) { return "<QRZCQDatabase><Callsign>" + body + "</Callsign></QRZCQDatabase>"; }
QByteArray qk2q(const QByteArray& body) { return "<qk2q><data>" + body + "</data></qk2q>"; }

QSOObject contact(const char* call = "K1ABC") {
  QSOObject q;
  q.setCall(call);
  return q;
}

std::string s(const QString& text) { return text.toStdString(); }

// The first member marks a portable lookup, under which QRZ, HamQTH, QRZCQ and QK2Q leave the
// position alone; the second is the call QK2Q names in its not-found note.
const CallbookLookupState kPlain{};
const CallbookLookupState kPortable{true, QString()};

// ---------------------------------------------------------------------------------------------------
// QRZ

TEST(QRZParser, FixtureReply) {
  QSOObject q = contact();
  ASSERT_TRUE(qrzSentData(q, fixture("qrz_k1abc.xml"), kPlain));
  EXPECT_EQ(q.first_name(), "Anna M");
  EXPECT_EQ(q.last_name(), "Example");
  EXPECT_EQ(q.street(), "12 Elm Street");
  EXPECT_EQ(q.city(), "West Hartford");  // a postal code of its own: the line is not split
  EXPECT_EQ(q.state(), "CT");
  EXPECT_EQ(q.county(), "Hartford");
  EXPECT_EQ(q.postal_country(), "United States");
  EXPECT_EQ(q.zip(), "06107");
  EXPECT_EQ(q.cq_zone(), "5");
  EXPECT_EQ(q.itu(), "8");
  EXPECT_EQ(q.iota(), "");
  EXPECT_EQ(q.qsl_via(), "DIRECT, eQSL, Mail");  // "y" is no flag
  EXPECT_EQ(q.email(), "k1abc@example.org");
  EXPECT_EQ(q.url(), "https://example.org/k1abc");
  EXPECT_EQ(q.imageURLString(), "https://example.org/k1abc.jpg");
  EXPECT_EQ(s(q.comments()), "Born: 1961, Class: E, efdate: 2015-03-02, expdate: 2025-03-02, GMT:-5");
  EXPECT_DOUBLE_EQ(q.latitude(), 41.7621);
  EXPECT_DOUBLE_EQ(q.longitude(), -72.742);
  EXPECT_EQ(q.grid(), "FN31ps");  // from the coordinates, not the reply's grid
}

// A leading session record gives false. An error text in it is appended to the comments already
// there; a session without an error adds nothing.
TEST(QRZParser, SessionRecordsAnswerNo) {
  QSOObject q = contact();
  q.setComments("earlier");
  EXPECT_FALSE(qrzSentData(q, fixture("qrz_session_error.xml"), kPlain));
  EXPECT_EQ(s(q.comments()), "earlier, Not found: K9ZZZ");

  QSOObject quiet = contact();
  EXPECT_FALSE(qrzSentData(quiet, "<QRZDatabase><Session><Key>k</Key></Session></QRZDatabase>", kPlain));
  EXPECT_EQ(quiet.comments(), "");

  // Only the first record counts.
  QSOObject late = contact();
  EXPECT_FALSE(qrzSentData(
      late, "<QRZDatabase><Session><Key>k</Key></Session><Callsign><fname>Ann</fname></Callsign></QRZDatabase>",
      kPlain));
  EXPECT_EQ(late.first_name(), "");

  QSOObject empty = contact();
  EXPECT_FALSE(qrzSentData(empty, QByteArray(), kPlain));
  // The fname element is complete, yet the broken document leaves the contact untouched. The QK2Q
  // parser differs here and keeps what it read.
  EXPECT_FALSE(qrzSentData(empty, "<QRZDatabase><Callsign><fname>Ann</fname>", kPlain));  // broken off
  EXPECT_EQ(empty.first_name(), "");
  EXPECT_EQ(empty.comments(), "");
}

// A 0 or 0000 stands for an unknown value and leaves the field empty instead of storing, say, a
// zone 0. A flag counts when it is 1 or a capital Y; the lower-case y of lotw adds nothing to
// qsl_via.
TEST(QRZParser, ZeroValuesAndFlags) {
  QSOObject q = contact();
  ASSERT_TRUE(qrzSentData(q,
                          qrz("<county>0</county><cqzone>0</cqzone><ituzone>0</ituzone><iota>0</iota><born>0000</born>"
                              "<eqsl>1</eqsl><mqsl>Y</mqsl><lotw>y</lotw>"),
                          kPlain));
  EXPECT_EQ(q.county(), "");
  EXPECT_EQ(q.cq_zone(), "");
  EXPECT_EQ(q.itu(), "");
  EXPECT_EQ(q.iota(), "");
  EXPECT_EQ(q.comments(), "");
  EXPECT_EQ(q.qsl_via(), "eQSL, Mail");
}

// The second address line is taken apart if the reply has no postal code of its own; the last two
// cases have one and keep the line whole. For Canada, matched without case, Ottawa, ON K1A 0B1
// gives the state ON, replacing the reply's QC, and the code K1A0B1; without a code, the province
// is dropped from the city and not stored. Otherwise a word that is a zip code is lifted out and
// the rest rejoined, so Springfield 62704-1234 IL becomes Springfield IL.
TEST(QRZParser, SecondAddressLineSplit) {
  struct Case {
    const char* reply;
    const char* city;
    const char* state;
    const char* zip;
  } cases[] = {
      {"<addr2>Ottawa, ON K1A 0B1</addr2><country>CANADA</country><state>QC</state>", "Ottawa", "ON", "K1A0B1"},
      {"<addr2>Ottawa, ON</addr2><country>Canada</country>", "Ottawa", "", ""},
      {"<addr2>Ottawa</addr2><country>Canada</country>", "Ottawa", "", ""},
      {"<addr2>West Hartford 06107</addr2><country>United States</country>", "West Hartford", "", "06107"},
      {"<addr2>Springfield 62704-1234 IL</addr2>", "Springfield IL", "", "62704-1234"},
      {"<addr2>Bad Homburg vor der Hoehe</addr2><country>Germany</country>", "Bad Homburg vor der Hoehe", "", ""},
      {"<addr2>West Hartford 06107</addr2><zip>06110</zip><state>CT</state>", "West Hartford 06107", "CT", "06110"},
      {"<addr2>Ottawa, ON K1A 0B1</addr2><country>Canada</country><zip>K2P1L4</zip>", "Ottawa, ON K1A 0B1", "",
       "K2P1L4"},
  };
  for (const Case& c : cases) {
    QSOObject q = contact();
    ASSERT_TRUE(qrzSentData(q, qrz(c.reply), kPlain));
    EXPECT_EQ(s(q.city()), c.city) << c.reply;
    EXPECT_EQ(s(q.state()), c.state) << c.reply;
    EXPECT_EQ(s(q.zip()), c.zip) << c.reply;
  }
}

// Digits may be joined by a hyphen or have a letter at either end, but three digits are too few
// and letters in the middle spoil the code. Digits are not limited to ASCII: the last entry is
// four Arabic-Indic digits and passes.
TEST(QRZParser, ZipCodes) {
  struct Case {
    const char* text;
    bool zip;
  } cases[] = {{"06107", true}, {"062704567", true}, {"06270-4567", true}, {"K1234", true}, {"1234K", true},
               {"123", false},  {"ABCD", false},    {"12AB34", false},    {"", false},      {"\u0663\u0664\u0665\u0666", true}};
  for (const Case& c : cases) EXPECT_EQ(isZipCode(QString::fromUtf8(c.text)), c.zip) << c.text;
}

TEST(QRZParser, PositionRule) {
  QSOObject placeholder = contact();
  placeholder.setGrid("FN42");
  // JJ00 marks an unknown position and overrules the coordinates sent with it: grid and latitude
  // stay as they were.
  ASSERT_TRUE(qrzSentData(placeholder, qrz("<grid>JJ00</grid><lat>41.5</lat><lon>-72.5</lon>"), kPlain));
  EXPECT_EQ(placeholder.grid(), "FN42");
  EXPECT_EQ(placeholder.latitude(), 0);

  QSOObject half = contact();
  // A missing longitude counts as 0, so the locator is that of 45.5 and 0: the final letter of
  // JN05am is 0.5 x 24 = 12 steps after a, which is m.
  ASSERT_TRUE(qrzSentData(half, qrz("<lat>45.5</lat>"), kPlain));
  EXPECT_EQ(half.latitude(), 45.5);
  EXPECT_EQ(half.longitude(), 0);
  EXPECT_EQ(half.grid(), "JN05am");

  QSOObject fromGrid = contact();
  fromGrid.setComments("x");
  // Empty coordinates fall back to the locator's centre: FN31 starts at 41 degrees north, r adds
  // 17/24 and half a subsquare 1/48, which makes 41.729167. The geoloc text is then noted in the
  // comments.
  ASSERT_TRUE(qrzSentData(fromGrid, qrz("<lat></lat><lon></lon><grid>FN31pr</grid><geoloc>grid</geoloc>"), kPlain));
  EXPECT_EQ(fromGrid.grid(), "FN31pr");
  EXPECT_NEAR(fromGrid.latitude(), 41.729167, 1e-6);
  EXPECT_NEAR(fromGrid.longitude(), -72.708333, 1e-6);
  EXPECT_EQ(s(fromGrid.comments()), "x, qrzloc:grid");

  QSOObject badGrid = contact();
  badGrid.setLatitude(1);
  // ZZ99 is no valid locator. Its text is stored, but it yields no position, so the latitude stays
  // 1 and the geoloc note is left out.
  ASSERT_TRUE(qrzSentData(badGrid, qrz("<grid>ZZ99</grid><geoloc>grid</geoloc>"), kPlain));
  EXPECT_EQ(badGrid.grid(), "ZZ99");
  EXPECT_EQ(badGrid.latitude(), 1);
  EXPECT_EQ(badGrid.comments(), "");
}

// ---------------------------------------------------------------------------------------------------
// HamCall

TEST(HamCallParser, FixtureReply) {
  // The middle name joins the first name and the suffix the last. Previous call, class and birth
  // date are appended after the comments that the record reader has already built. The grid comes
  // from the coordinates: the reply itself says FN31PR.
  QSOObject q = contact();
  ASSERT_TRUE(hamCallSentData(q, fixture("hamcall_k1abc.dat"), "K1ABC"));
  EXPECT_EQ(q.first_name(), "ANNA, M");
  EXPECT_EQ(q.last_name(), "EXAMPLE JR");
  EXPECT_EQ(q.street(), "12 ELM ST");
  EXPECT_EQ(q.city(), "WEST HARTFORD");
  EXPECT_EQ(q.state(), "CT");
  EXPECT_EQ(q.county(), "HARTFORD");
  EXPECT_EQ(q.postal_country(), "USA");
  EXPECT_EQ(q.zip(), "06107");
  EXPECT_EQ(q.iota(), "NA-046");
  EXPECT_EQ(q.ten_ten(), "12345");
  EXPECT_EQ(q.email(), "k1abc@example.org");
  EXPECT_EQ(q.url(), "https://example.org/k1abc");
  EXPECT_EQ(q.qsl_via(), "W1QSL");
  EXPECT_EQ(s(q.comments()),
            "U.S. Individual, First Issued:2003-04-17, Expires:2033-04-17, Prev Class:N, FISTS:4321, "
            "Previous Call:KA1XYZ, Class:E, DOB:1961-04-05");
  EXPECT_DOUBLE_EQ(q.latitude(), 41.7621);
  EXPECT_DOUBLE_EQ(q.longitude(), -72.742);
  EXPECT_EQ(q.grid(), "FN31ps");
}

// Where a failed QRZ lookup appends its note, a refused HamCall reply overwrites the comments: the
// earlier text is lost, and the record reader's own error text does not show.
TEST(HamCallParser, RejectedReplyReplacesComments) {
  QSOObject q = contact();
  q.setComments("earlier");
  EXPECT_FALSE(hamCallSentData(q, QByteArray(), "K1ABC"));
  EXPECT_EQ(s(q.comments()), "Authentication Error, check HamCall username and password in Prefs");
  EXPECT_FALSE(hamCallSentData(q, "ERROR: bad login\n", "K1ABC"));
  EXPECT_EQ(s(q.comments()), "Authentication Error, check HamCall username and password in Prefs");

  // A not-found line is still a YES: only the reader's note arrives.
  QSOObject missing = contact();
  EXPECT_TRUE(hamCallSentData(missing, "K1ABC NOT FOUND\n", "K1ABC"));
  EXPECT_EQ(s(missing.comments()), "HamCall: K1ABC NOT FOUND");
}

TEST(HamCallParser, NameRules) {
  // Without a first name, a last name of 40 characters is cut at 20 and the front part becomes the
  // first name; middle name and suffix do not appear. At 30 characters it stays whole.
  const QByteArray forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789WXYZ";
  QSOObject q = contact();
  ASSERT_TRUE(hamCallSentData(q, "K1ABC\xba" + forty + "\xb9MID\xbbSR\n", "K1ABC"));
  EXPECT_EQ(s(q.first_name()), forty.left(20).toStdString());
  EXPECT_EQ(s(q.last_name()), forty.mid(20).toStdString());

  QSOObject thirty = contact();
  ASSERT_TRUE(hamCallSentData(thirty, "K1ABC\xba" + forty.left(30) + "\n", "K1ABC"));
  EXPECT_EQ(thirty.first_name(), "");
  EXPECT_EQ(s(thirty.last_name()), forty.left(30).toStdString());

  QSOObject previous = contact();
  ASSERT_TRUE(hamCallSentData(previous, "K1ABC\xcc" "KA1XYZ\n", "K1ABC"));
  EXPECT_EQ(previous.comments(), "Previous Call:KA1XYZ");
}

// An invalid locator changes nothing here, grid included, while the QRZ parser stores such a text.
TEST(HamCallParser, GridOnlyWhenItIsALocator) {
  QSOObject q = contact();
  q.setGrid("FN42");
  ASSERT_TRUE(hamCallSentData(q, "K1ABC\xca" "ZZ99\n", "K1ABC"));
  EXPECT_EQ(q.grid(), "FN42");
  EXPECT_EQ(q.latitude(), 0);
  // The literal is split because a hex escape takes in every hex digit that follows, and the f of
  // fn31pr is one.
  ASSERT_TRUE(hamCallSentData(q, "K1ABC\xca" "fn31pr\n", "K1ABC"));
  EXPECT_EQ(q.grid(), "fn31pr");  // copied as sent
  EXPECT_NEAR(q.latitude(), 41.729167, 1e-6);
}

// The same contact can pass through several services, so the note of a failed QRZ lookup stays in
// front of what a later HamCall answer adds.
TEST(CallbookParsers, ErrorTextsTravelToTheNextService) {
  QSOObject q = contact();
  EXPECT_FALSE(qrzSentData(q, fixture("qrz_session_error.xml"), kPlain));
  EXPECT_TRUE(hamCallSentData(q, "K1ABC\xb7" "A\n", "K1ABC"));
  EXPECT_EQ(s(q.comments()), "Not found: K9ZZZ, International");
}

// ---------------------------------------------------------------------------------------------------
// HamQTH

TEST(HamQTHParser, FixtureReply) {
  QSOObject q = contact("OK1XYZ");
  // The expected position is the centre of JO70fb: 50 + 1/24 + 1/48 = 50.0625 north and 14 + 5/12
  // + 1/24 = 14.458333 east. Street lines are joined into one text, and qsl_via lists the manager
  // before the flags.
  ASSERT_TRUE(hamQTHSentXMLData(q, fixture("hamqth_ok1xyz.xml"), kPlain));
  EXPECT_EQ(q.first_name(), "Petr");
  EXPECT_EQ(q.last_name(), "Novak");
  EXPECT_EQ(s(q.street()), "Na Kopci 12, Budova B");
  EXPECT_EQ(q.city(), "Praha");
  EXPECT_EQ(q.state(), "Praha");
  EXPECT_EQ(q.postal_country(), "Czech Republic");
  EXPECT_EQ(q.zip(), "14000");
  EXPECT_EQ(q.cq_zone(), "15");
  EXPECT_EQ(q.itu(), "28");
  EXPECT_EQ(s(q.qsl_via()), "OK1QSL, MailQSL, LoTW");
  EXPECT_EQ(q.email(), "ok1xyz@example.org");
  EXPECT_EQ(q.imageURLString(), "https://example.org/ok1xyz.jpg");
  EXPECT_EQ(q.grid(), "JO70fb");
  EXPECT_NEAR(q.latitude(), 50.0625, 1e-9);
  EXPECT_NEAR(q.longitude(), 14.458333, 1e-6);
  EXPECT_EQ(s(q.comments()), "QTH: Praha 4, Continent: EU, Born: 1970, Lookups: 345");
}

// The session's error text becomes the comment; an empty reply is also a no but has no text to
// pass on.
TEST(HamQTHParser, SessionErrorAnswersNo) {
  QSOObject q = contact();
  EXPECT_FALSE(hamQTHSentXMLData(q, fixture("hamqth_session_error.xml"), kPlain));
  EXPECT_EQ(q.comments(), "Callsign not found");
  QSOObject empty = contact();
  EXPECT_FALSE(hamQTHSentXMLData(empty, QByteArray(), kPlain));
  EXPECT_EQ(empty.comments(), "");
}

// The nickname is the first name, and the last name is what remains of the full name once the
// nickname's text is removed. Removal works on characters, not words: Jan Karel Novak keeps both
// spaces around the gap, and Ann Annabel leaves abel. If nothing would remain, the full name stays
// as the last name.
TEST(HamQTHParser, NamesFromNicknameAndFullName) {
  struct Case {
    const char* nick;
    const char* name;
    const char* first;
    const char* last;
  } cases[] = {{"Karel", "Jan Karel Novak", "Karel", "Jan  Novak"},
               {"Petr", "Petr Novak", "Petr", "Novak"},
               {"Petr", "Petr", "Petr", "Petr"},
               {"Ann", "Ann Annabel", "Ann", "abel"}};
  for (const Case& c : cases) {
    QSOObject q = contact();
    const QByteArray body = QByteArray("<nick>") + c.nick + "</nick><adr_name>" + c.name + "</adr_name>";
    ASSERT_TRUE(hamQTHSentXMLData(q, hamqth(body), kPlain));
    EXPECT_EQ(s(q.first_name()), c.first) << c.name;
    EXPECT_EQ(s(q.last_name()), c.last) << c.name;
  }
}

TEST(HamQTHParser, FieldPreferences) {
  QSOObject q = contact();
  q.setStreet("Old");
  q.setQsl_via("ignored");
  // Several sources compete for one field: us_state beats district and oblast, and the reply's
  // qsl_via replaces the contact's earlier text. The street behaves differently, as its new lines
  // are appended to Old. AA00 counts as an unknown position, as JJ00 does for QRZ.
  ASSERT_TRUE(hamQTHSentXMLData(
      q,
      hamqth("<qth>Brno</qth><adr_city>Brno</adr_city><adr_street1>A 1</adr_street1><adr_street3>C 3</adr_street3>"
             "<district>Jihomoravsky</district><us_state>TX</us_state><oblast>Ob</oblast><us_county>Travis</us_county>"
             "<qsl_via>W5QSL</qsl_via><eqsl>Y</eqsl><birth_year>0000</birth_year><lic_year>1990</lic_year>"
             "<cq>0</cq><grid>AA00</grid>"),
      kPlain));
  EXPECT_EQ(s(q.comments()), "Lic: 1990");  // qth equal to the city gives no QTH note
  EXPECT_EQ(s(q.street()), "Old, A 1, C 3");
  EXPECT_EQ(q.state(), "TX");
  EXPECT_EQ(q.county(), "Travis");
  EXPECT_EQ(s(q.qsl_via()), "W5QSL, eQSL");
  EXPECT_EQ(q.cq_zone(), "");
  EXPECT_EQ(q.grid(), "");  // placeholder grid: position untouched
  EXPECT_EQ(q.latitude(), 0);
}

// ---------------------------------------------------------------------------------------------------
// QRZCQ

TEST(QRZCQParser, FixtureReplyWithBareAmpersandsAndASession) {
  // A bare ampersand is not well-formed XML, yet the reply must be read: a bare one arrives as
  // itself, while an escape keeps its literal spelling. The session record in the reply does not
  // turn the answer into false.
  QSOObject q = contact("DL1ABC");
  ASSERT_TRUE(qrzCQSentData(q, fixture("qrzcq_dl1abc.xml"), kPlain));
  EXPECT_EQ(q.first_name(), "Hans");
  EXPECT_EQ(q.last_name(), "Peter Muster");
  EXPECT_EQ(q.street(), "Hauptstrasse 5");
  EXPECT_EQ(q.city(), "Bad Homburg");
  EXPECT_EQ(q.county(), "");
  EXPECT_EQ(q.postal_country(), "Germany");
  EXPECT_EQ(q.zip(), "61348");
  EXPECT_EQ(q.itu(), "28");
  EXPECT_EQ(q.cq_zone(), "14");
  EXPECT_EQ(q.iota(), "");
  EXPECT_EQ(s(q.qsl_via()), "DL0QSL, eQSL, bQSL, LoTW");
  EXPECT_EQ(q.email(), "dl1abc@example.org");
  EXPECT_EQ(s(q.url()), "https://example.org/dl1abc?a=1&amp;b=2");  // an escape arrives as its text
  EXPECT_EQ(s(q.comments()), "Class:A, QTH:Bad Homburg & Umgebung, DOK:F12");
  EXPECT_EQ(q.grid(), "JO40hf");
  EXPECT_DOUBLE_EQ(q.latitude(), 50.2268);
  EXPECT_DOUBLE_EQ(q.longitude(), 8.6182);
}

// One word fills the first name and leaves the last alone. With two to four words, the first word
// is split off and the rest is the last name. Six words go whole into the last name and leave the
// first as it was.
TEST(QRZCQParser, NamesByWordCount) {
  struct Case {
    const char* name;
    const char* first;
    const char* last;
  } cases[] = {{"Hans", "Hans", "Keep"},
               {"Hans Muster", "Hans", "Muster"},
               {"Hans Peter Muster", "Hans", "Peter Muster"},
               {"A B C D", "A", "B C D"},
               {"A B C D E F", "Keep", "A B C D E F"}};
  for (const Case& c : cases) {
    QSOObject q = contact();
    q.setFirst_name("Keep");
    q.setLast_name("Keep");
    ASSERT_TRUE(qrzCQSentData(q, qrzcq(QByteArray("<name>") + c.name + "</name>"), kPlain));
    EXPECT_EQ(s(q.first_name()), c.first) << c.name;
    EXPECT_EQ(s(q.last_name()), c.last) << c.name;
  }
}

// A note already in the comments is not added again, and the comparison ignores case: qth:bad
// homburg keeps QTH:Bad Homburg out. The manager is likewise not repeated in qsl_via, and the
// flags still follow.
TEST(QRZCQParser, JoinsDoNotRepeatTexts) {
  QSOObject q = contact();
  q.setComments("qth:bad homburg");
  q.setQsl_via("DL0QSL");
  ASSERT_TRUE(qrzCQSentData(q, qrzcq("<qth>Bad Homburg</qth><manager>DL0QSL</manager><eqsl>1</eqsl><bqsl>Y</bqsl>"), kPlain));
  EXPECT_EQ(s(q.comments()), "qth:bad homburg");
  EXPECT_EQ(s(q.qsl_via()), "DL0QSL, eQSL, bQSL");
}

// Coordinates need both values, in range and not both zero; failing that, the locator is stored
// alone and the latitude stays 1. A placeholder locator blocks the coordinates too, even in lower
// case. Without a locator one is computed: -33.5 and 151.2 give QF56om.
TEST(QRZCQParser, PositionOnlyInRangeAndWithBothCoordinates) {
  struct Case {
    const char* body;
    const char* grid;
    double latitude;
  } cases[] = {
      {"<locator>JO40hf</locator><latitude>95</latitude><longitude>8</longitude>", "JO40hf", 1},
      {"<locator>JO40hf</locator><latitude>0</latitude><longitude>0.0</longitude>", "JO40hf", 1},
      {"<locator>JO40hf</locator><latitude>50.2</latitude>", "JO40hf", 1},
      {"<locator>jj00aa</locator><latitude>50.2</latitude><longitude>8.6</longitude>", "FN42", 1},
      {"<latitude>-33.5</latitude><longitude>151.2</longitude>", "QF56om", -33.5},
  };
  for (const Case& c : cases) {
    QSOObject q = contact();
    q.setGrid("FN42");
    q.setLatitude(1);
    ASSERT_TRUE(qrzCQSentData(q, qrzcq(c.body), kPlain));
    EXPECT_EQ(s(q.grid()), c.grid) << c.body;
    EXPECT_EQ(q.latitude(), c.latitude) << c.body;
  }
}

// Later records overwrite plain fields, so the city ends as Two, while comments are joined and
// keep both notes. QRZ, by contrast, goes by its first record.
TEST(QRZCQParser, EveryRecordIsAppliedInOrder) {
  QSOObject q = contact();
  ASSERT_TRUE(qrzCQSentData(q,
                            "<QRZCQDatabase><Callsign><city>One</city><dok>A1</dok></Callsign>"
                            "<Callsign><city>Two</city><dok>B2</dok></Callsign></QRZCQDatabase>",
                            kPlain));
  EXPECT_EQ(q.city(), "Two");
  EXPECT_EQ(s(q.comments()), "DOK:A1, DOK:B2");
}

TEST(QRZCQParser, NothingUsable) {
  QSOObject q = contact();
  EXPECT_FALSE(qrzCQSentData(q, QByteArray(), kPlain));
  EXPECT_FALSE(qrzCQSentData(q, "<QRZCQDatabase><Session><Key>k</Key></Session></QRZCQDatabase>", kPlain));
  // A parse failure writes nothing, even for a record read before it.
  EXPECT_FALSE(qrzCQSentData(q, "<QRZCQDatabase><Callsign><city>One</city></Callsign><broken", kPlain));
  EXPECT_EQ(q.city(), "");
  // Latin-1 bytes are read as 8-bit characters.
  EXPECT_TRUE(qrzCQSentData(q, qrzcq("<city>K\xf6ln</city>"), kPlain));
  EXPECT_EQ(q.city(), QString::fromUtf8("Köln"));
  // Valid UTF-8 is decoded as such even without a declaration; the lone byte f6 above is not valid
  // UTF-8, which sets the two cases apart.
  EXPECT_TRUE(qrzCQSentData(q, qrzcq("<city>D\xc3\xbcren</city>"), kPlain));
  EXPECT_EQ(q.city(), QString::fromUtf8("Düren"));
}

TEST(QRZCQParser, DeclaredEncodingIsReadOnce) {
  // The declaration names the bytes' encoding; the text must not be decoded a second time by it.
  const struct {
    QByteArray declaration;
    QByteArray city;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "K\xf6ln"},
      {"<?xml version='1.0' encoding='iso-8859-1'?>\n", "K\xf6ln"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "K\xc3\xb6ln"},
      {"<?xml version=\"1.0\"?>", "K\xc3\xb6ln"},
      // A declaration that does not match the bytes: they are still read as well as they can be.
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "K\xf6ln"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.declaration.toStdString());
    QSOObject q = contact();
    // The bare ampersand in qth makes each case cover the declared encoding and the tolerance for
    // malformed text together.
    ASSERT_TRUE(qrzCQSentData(q, c.declaration + qrzcq("<city>" + c.city + "</city><qth>A & B</qth>"), kPlain));
    EXPECT_EQ(q.city(), QString::fromUtf8("Köln"));
    EXPECT_EQ(q.comments(), "QTH:A & B");
  }
  // The QRZ parser reads the same declaration right; both agree.
  QSOObject viaQrz = contact();
  ASSERT_TRUE(qrzSentData(viaQrz, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + qrz("<addr2>K\xf6ln</addr2>"), kPlain));
  EXPECT_EQ(viaQrz.city(), QString::fromUtf8("Köln"));
}

// ---------------------------------------------------------------------------------------------------
// QK2Q

TEST(QK2QParser, FixtureReply) {
  QSOObject q = contact("W1AW");
  ASSERT_TRUE(qk2qSentData(q, fixture("qk2q_w1aw.xml"), kPlain));
  // A two-word name is split into first and last; the three-word name further down goes whole into
  // the first name.
  EXPECT_EQ(q.first_name(), "Hiram");
  EXPECT_EQ(q.last_name(), "Maxim");
  EXPECT_EQ(s(q.street()), "225 Main St, Building 2");
  EXPECT_EQ(q.city(), "Newington");
  EXPECT_EQ(q.state(), "CT");
  EXPECT_EQ(q.postal_country(), "USA");
  EXPECT_EQ(q.zip(), "06111");
  EXPECT_EQ(q.grid(), "FN31pr");  // from the coordinates, not the reply's "FN31"
  EXPECT_DOUBLE_EQ(q.latitude(), 41.7147);
  EXPECT_DOUBLE_EQ(q.longitude(), -72.7272);
}

TEST(QK2QParser, NotFoundNotes) {
  // The note names the call of the lookup state, K9ZZZ, not the contact's K1ABC.
  const CallbookLookupState state{false, "K9ZZZ"};
  // A refusal text, an empty reply and XML without a data element all lead to the same note,
  // appended to the earlier comment. The country stays empty, whereas a found record without a
  // country gets USA.
  for (const QByteArray& reply :
       {fixture("qk2q_sorry.txt"), QByteArray("SORRY, YOUR REQUEST FOR CALLSIGN K9ZZZ FAILED"), QByteArray(),
        QByteArray("<qk2q><other>1</other></qk2q>")}) {
    QSOObject q = contact();
    q.setComments("earlier");
    EXPECT_FALSE(qk2qSentData(q, reply, state)) << reply.toStdString();
    EXPECT_EQ(s(q.comments()), "earlier, K9ZZZ Not Found") << reply.toStdString();
    EXPECT_EQ(q.postal_country(), "");
  }
}

TEST(QK2QParser, NamesCountryAndBrokenReplies) {
  QSOObject q = contact();
  q.setLast_name("Keep");
  ASSERT_TRUE(qk2qSentData(q, qk2q("<name>Hiram Percy Maxim</name><country>Canada</country>"), kPlain));
  EXPECT_EQ(q.first_name(), "Hiram Percy Maxim");
  EXPECT_EQ(q.last_name(), "Keep");
  EXPECT_EQ(q.postal_country(), "Canada");

  QSOObject broken = contact();
  // This reply still counts as found: city was closed before the break and is kept, state was not
  // and is dropped. With no country in the data, USA is filled in.
  ASSERT_TRUE(qk2qSentData(broken, "<qk2q><data><city>Newington</city><state>C", kPlain));
  EXPECT_EQ(broken.city(), "Newington");
  EXPECT_EQ(broken.state(), "");
  EXPECT_EQ(broken.postal_country(), "USA");

  QSOObject gridOnly = contact();
  ASSERT_TRUE(qk2qSentData(gridOnly, qk2q("<grid>FN31</grid><lat>41.5</lat>"), kPlain));
  EXPECT_EQ(gridOnly.grid(), "JN01am");  // latitude given: the coordinates win, longitude 0 with it
  EXPECT_EQ(gridOnly.longitude(), 0);
  QSOObject grid = contact();
  ASSERT_TRUE(qk2qSentData(grid, qk2q("<grid>FN31</grid>"), kPlain));
  EXPECT_EQ(grid.grid(), "FN31");
  // A four-character locator is placed at its centre: 41 + 0.5 north, and -74 + 1 because a square
  // is two degrees wide.
  EXPECT_DOUBLE_EQ(grid.latitude(), 41.5);
  EXPECT_DOUBLE_EQ(grid.longitude(), -73);
}

// ---------------------------------------------------------------------------------------------------
// A portable lookup: the address-based services keep the position of the prefix's area.

TEST(CallbookParsers, PortableLookupKeepsThePosition) {
  using Parser = bool (*)(QSOObject&, const QByteArray&, const CallbookLookupState&);
  // The four parsers share one signature, so a table of function pointers can run the same check
  // on each. Every reply carries a complete FN31 position and the city X: the city has to arrive,
  // while JN58 and its coordinates have to stay.
  struct Case {
    const char* service;
    Parser parser;
    QByteArray reply;
  } cases[] = {
      {"QRZ", &qrzSentData, qrz("<grid>FN31pr</grid><lat>41.7</lat><lon>-72.7</lon><addr2>X</addr2>")},
      {"HamQTH", &hamQTHSentXMLData, hamqth("<grid>FN31pr</grid><latitude>41.7</latitude><longitude>-72.7</longitude><adr_city>X</adr_city>")},
      {"QRZCQ", &qrzCQSentData, qrzcq("<locator>FN31pr</locator><latitude>41.7</latitude><longitude>-72.7</longitude><city>X</city>")},
      {"QK2Q", &qk2qSentData, qk2q("<grid>FN31pr</grid><lat>41.7</lat><long>-72.7</long><city>X</city>")},
  };
  for (const Case& c : cases) {
    QSOObject q = contact();
    q.setGrid("JN58");
    q.setLatitude(48.1);
    q.setLongitude(11.5);
    ASSERT_TRUE(c.parser(q, c.reply, kPortable)) << c.service;
    EXPECT_EQ(q.city(), "X") << c.service;
    EXPECT_EQ(q.grid(), "JN58") << c.service;
    EXPECT_EQ(q.latitude(), 48.1) << c.service;
    EXPECT_EQ(q.longitude(), 11.5) << c.service;
  }
  // HamCall has no portable rule: its position still applies.
  QSOObject q = contact();
  q.setGrid("JN58");
  // The latitude decides the last letter: 0.7 x 24 = 16.8 selects q, where the reply's own locator
  // ends in r.
  ASSERT_TRUE(hamCallSentData(q, "K1ABC\xca" "FN31pr\xc8" "41.7\xc9" "-72.7\n", "K1ABC"));
  EXPECT_EQ(q.grid(), "FN31pq");  // the coordinates' locator
  EXPECT_EQ(q.latitude(), 41.7);
}

TEST(CallbookParsers, PositionsStayOnTheGlobe) {
  // Coordinates off the globe or beyond a double's range change nothing, in every service.
  using Parser = bool (*)(QSOObject&, const QByteArray&, const CallbookLookupState&);
  // Adapts the HamCall parser, which takes the call in place of a lookup state. The lambda
  // captures nothing, so it converts to the plain function pointer the table needs.
  auto hamCall = [](QSOObject& q, const QByteArray& reply, const CallbookLookupState&) {
    return hamCallSentData(q, reply, "K1ABC");
  };
  // In each reply one value is unusable: 91 or -723 lies off the globe, and -1e999 is beyond a
  // double. A position is taken as a pair or not at all, so the valid partner is not used either.
  struct Case {
    const char* service;
    Parser parser;
    QByteArray reply;
  } cases[] = {
      {"QRZ", &qrzSentData, qrz("<lat>41.7</lat><lon>-723</lon><addr2>X</addr2>")},
      {"QRZ", &qrzSentData, qrz("<lat>-1e999</lat><lon>10</lon><addr2>X</addr2>")},
      {"HamQTH", &hamQTHSentXMLData, hamqth("<latitude>91</latitude><longitude>10</longitude><adr_city>X</adr_city>")},
      {"QK2Q", &qk2qSentData, qk2q("<lat>41</lat><long>-1e999</long><city>X</city>")},
      {"HamCall", hamCall, "K1ABC\xc8" "41.7\xc9" "-1e999\xbf" "X\n"},
      {"HamCall", hamCall, "K1ABC\xc8" "41.7\xc9" "-723\xbf" "X\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.service << " " << c.reply.toStdString());
    QSOObject q = contact();
    q.setGrid("JN58");
    q.setLatitude(48.1);
    q.setLongitude(11.5);
    test::LogCapture log;
    ASSERT_TRUE(c.parser(q, c.reply, kPlain));
    EXPECT_EQ(q.city(), "X");
    EXPECT_EQ(q.grid(), "JN58");
    EXPECT_EQ(q.latitude(), 48.1);
    EXPECT_EQ(q.longitude(), 11.5);
    // The rejected pair is reported once per reply, not once per value.
    EXPECT_EQ(log.count("positionFromCoordinates:position out of range:"), 1);
  }
}

}  // namespace
}  // namespace zm
