// Club Log reference records filled through the XML reply reader, their validity periods and text
// conversions, and the plain award records.

#include "contacts/reference/ClubLogRecords.h"
#include "foundation/XMLReaderSAX.h"
#include "tests/contacts/ReferenceTestSupport.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace zm {
namespace {

// Unstated time parts are zero, so utc(2003, 6, 1) is midnight at the start of that day and
// utc(2003, 7, 30, 5) is 05:00:00.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// Keeps the order of the reader's list. The pointers come from get() and own nothing, so the
// reader must stay alive while they are used.
template <class T>
std::vector<T*> recordsOf(const XMLReaderSAX& reader) {
  std::vector<T*> out;
  // The cast gives null for a record of another class, so the sizes checked by the tests count T
  // alone.
  for (const auto& o : reader.parsedModelObjects())
    if (auto* t = dynamic_cast<T*>(o.get())) out.push_back(t);
  return out;
}

// The entity and exception sections are read with their own maps: "entity" is also a child element of
// an exception.
TEST(ClubLogRecords, EntitiesFromTheReferenceFile) {
  // The dictionary names its classes by text, so the tests register the classes before they parse.
  registerClubLogClasses();
  XMLReaderSAX reader;
  reader.setModelObjectDictionary({{"entity", "club_log_entity"}});
  ASSERT_TRUE(reader.parseXMLFileAtURL(test::referenceFixture("club_log_entities.xml")));

  const auto entities = recordsOf<club_log_entity>(reader);
  // ASSERT rather than EXPECT: with fewer records the test stops here instead of indexing past the
  // end.
  ASSERT_EQ(entities.size(), 2u);
  const club_log_entity& canada = *entities[0];
  EXPECT_EQ(canada.adif, 1);
  EXPECT_EQ(canada.name, "CANADA");
  EXPECT_EQ(canada.prefix, "VE");
  EXPECT_FALSE(canada.deleted);
  EXPECT_EQ(canada.cqz, 5);  // an integer here
  EXPECT_DOUBLE_EQ(canada.longitude, -80.0);
  EXPECT_EQ(canada.start_time, distantPast());
  EXPECT_EQ(canada.end_time, distantFuture());

  const club_log_entity& gdr = *entities[1];
  EXPECT_TRUE(gdr.deleted);
  EXPECT_TRUE(gdr.whitelist);
  EXPECT_EQ(gdr.end_time, utc(1990, 10, 2, 23, 59, 59));
  // For instance, 1990-01-01T00:00:00+0100 is this same instant, one hour earlier in UTC and so in
  // the previous year.
  EXPECT_EQ(gdr.whitelist_start, utc(1989, 12, 31, 23));  // the offset in the text decides the instant
  EXPECT_TRUE(gdr.validForDate(utc(1990, 10, 2, 23, 59, 59)));  // the end is inside
  EXPECT_FALSE(gdr.validForDate(utc(1990, 10, 3)));
  // An invalid date asks about the current moment, which lies past an end in 1990.
  EXPECT_FALSE(gdr.validForDate(QDateTime()));  // now
}

TEST(ClubLogRecords, ExceptionsFromTheReferenceFile) {
  registerClubLogClasses();
  XMLReaderSAX reader;
  // One pass puts all three kinds into a single list, and recordsOf then sorts them out by class.
  reader.setModelObjectDictionary({{"exception", "club_log_exception"},
                                   {"invalid", "club_log_invalid"},
                                   {"zone_exception", "club_log_zone_exception"}});
  ASSERT_TRUE(reader.parseXMLFileAtURL(test::referenceFixture("club_log_exceptions.xml")));

  const auto exceptions = recordsOf<club_log_exception>(reader);
  ASSERT_EQ(exceptions.size(), 1u);
  EXPECT_EQ(exceptions[0]->call, "KH6ABC");
  EXPECT_EQ(exceptions[0]->adif, 291);
  EXPECT_EQ(exceptions[0]->cqz, "05");  // the text here
  EXPECT_EQ(exceptions[0]->start_time, utc(2003, 6, 1));
  // The attributes are held apart from the child elements and may be absent, so they are tested
  // before the dereference.
  ASSERT_TRUE(exceptions[0]->XMLAttributes());
  EXPECT_EQ(exceptions[0]->XMLAttributes()->value("record"), "17");

  const auto invalid = recordsOf<club_log_invalid>(reader);
  ASSERT_EQ(invalid.size(), 1u);
  EXPECT_EQ(invalid[0]->start_time, utc(1995, 5, 1));
  // An unfitting text still reaches the setter and replaces the end with an invalid date, while an
  // empty element leaves the field as it was.
  EXPECT_FALSE(invalid[0]->end_time.isValid());  // a text that does not fit leaves nothing

  const auto zones = recordsOf<club_log_zone_exception>(reader);
  ASSERT_EQ(zones.size(), 1u);
  EXPECT_EQ(zones[0]->zone, "1");
  EXPECT_EQ(zones[0]->start_time, utc(2003, 7, 30, 5));
  EXPECT_EQ(zones[0]->end_time, utc(2003, 7, 31, 23, 59, 59));
}

TEST(ClubLogRecords, PrefixRecordsKeepTheZoneText) {
  registerClubLogClasses();
  XMLReaderSAX reader;
  reader.setModelObjectDictionary({{"prefix", "club_log_prefix"}});
  ASSERT_TRUE(reader.parseXMLData(
      "<prefixes><prefix record=\"1\"><call>VE</call><entity>CANADA</entity><adif>1x</adif><cqz>05</cqz>"
      "<cont>NA</cont><long>-80.5</long><lat>45.25N</lat><start></start></prefix></prefixes>"));
  const auto prefixes = recordsOf<club_log_prefix>(reader);
  ASSERT_EQ(prefixes.size(), 1u);
  EXPECT_EQ(prefixes[0]->cqz, "05");
  EXPECT_EQ(prefixes[0]->adif, 1);  // the leading integer
  // The number is read up to the first character that does not fit, so the N after 45.25 is
  // dropped.
  EXPECT_DOUBLE_EQ(prefixes[0]->latitude, 45.25);
  EXPECT_EQ(prefixes[0]->start_time, distantPast());  // an empty element calls no setter
  EXPECT_TRUE(club_log_prefix::childElements().contains("cqz"));
  // The same child element goes to a different setter in each class: the entity turns "05" into
  // the number 5, the prefix keeps the text with its leading zero.
  EXPECT_EQ(club_log_entity::setterMethodsAndChildElementNames().value("cqz"), "setCqzNumeric");
  EXPECT_EQ(club_log_prefix::setterMethodsAndChildElementNames().value("cqz"), "setCqz");
  EXPECT_EQ(club_log_entities::setterMethodsAndChildElementNames().value("entities"), "setEntities");
}

TEST(ClubLogRecords, DatesBooleansAndPeriods) {
  struct DateCase {
    const char* text;
    QDateTime expected;
  };
  // The offset is subtracted to reach UTC: 02:30 at +0230 is 00:00, and 00:00 at -01:00 is 01:00.
  // The offset may be written with or without a colon, but it must be there; a bare date or a
  // month 13 gives an invalid date.
  const DateCase dates[] = {
      {"2003-06-01T00:00:00+0000", utc(2003, 6, 1)},
      {"2003-06-01T02:30:00+0230", utc(2003, 6, 1)},
      {"2003-06-01T00:00:00-01:00", utc(2003, 6, 1, 1)},
      {"", QDateTime()},
      {"2003-06-01", QDateTime()},
      {"2003-13-01T00:00:00+0000", QDateTime()},
      {"2003-06-01T00:00:00", QDateTime()},
  };
  for (const DateCase& d : dates) EXPECT_EQ(dateWithClubLogString(d.text), d.expected) << d.text;

  struct BoolCase {
    const char* text;
    bool value;
  };
  // Blanks, a plus sign and zeros do not hide the 7 that follows them, and a negative number
  // counts as true as well.
  for (const BoolCase& b : {BoolCase{"TRUE", true}, BoolCase{"yes", true}, BoolCase{"  +007", true},
                            BoolCase{"FALSE", false}, BoolCase{"0", false}, BoolCase{"", false},
                            BoolCase{"no", false}, BoolCase{"-1", true}}) {
    EXPECT_EQ(clubLogBool(b.text), b.value) << b.text;
  }

  // A new entity is open at both ends, so even the year 1 and the current moment fall inside.
  club_log_entity entity;
  EXPECT_TRUE(entity.validForDate(utc(1, 1, 1)));
  EXPECT_TRUE(entity.validForDate(QDateTime()));
  // Start and end are the same second, and the checks one second before and one second after it
  // show that both bounds are inclusive and nothing more is let in.
  entity.setStartNumeric("2003-06-01T00:00:00+0000");
  entity.setEndNumeric("2003-06-01T00:00:00+0000");  // a period of no length still holds its instant
  EXPECT_TRUE(entity.validForDate(utc(2003, 6, 1)));
  EXPECT_FALSE(entity.validForDate(utc(2003, 5, 31, 23, 59, 59)));
  EXPECT_FALSE(entity.validForDate(utc(2003, 6, 1, 0, 0, 1)));
  // Only the end is opened; the start of 2003 stays in force, and 2999 lies after it.
  entity.setEndNumeric("garbage");  // nothing: an open end
  EXPECT_TRUE(entity.validForDate(utc(2999, 1, 1)));
}

TEST(AwardRecords, SummitAndIota) {
  Summit summit;
  EXPECT_FALSE(summit.validGeo());
  summit.grid = "FN31";
  summit.latitude = "41.7";
  summit.longitude = "-72.7";
  EXPECT_TRUE(summit.validGeo());
  // JJ00 is the square at latitude 0, longitude 0. The coordinates are still good here, so the
  // grid alone makes the place invalid.
  summit.grid = "JJ00";
  EXPECT_FALSE(summit.validGeo());
  // The good grid is put back first, so that the next check fails through the zero coordinates and
  // nothing else.
  summit.grid = "FN31";
  summit.latitude = summit.longitude = "0";
  EXPECT_FALSE(summit.validGeo());
  summit.worked = 3;
  summit.confirmed = 2;
  summit.resetValues();
  EXPECT_EQ(summit.worked + summit.confirmed, 0);

  iota_award iota;
  iota.calls = {"W1AW", "K1ABC"};
  iota.worked = iota.sent = iota.received = 4;
  iota.confirmed_by = "LoTW";
  iota.resetValues();
  EXPECT_TRUE(iota.calls.isEmpty());
  EXPECT_EQ(iota.worked + iota.sent + iota.received, 0);
  EXPECT_EQ(iota.confirmed_by, "");
}

}  // namespace
}  // namespace zm
