// The contact record: defaults, derived tests, comparisons and confirmation bits.

#include "contacts/qso/QSOObject.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace zm {
namespace {

// Gives fixed UTC times from small second counts, so the comparisons don't depend on the machine's
// time zone.
QDateTime utc(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC); }

// Walks the validity test through its stages in order: a call must be present, then its characters
// must be allowed, then one of the two times must be valid. Each step mends one fault and expects
// the message of the next.
TEST(QSORecord, FreshRecordDefaultsAndValidity) {
  QSOObject q;
  EXPECT_FALSE(q.call().isNull());
  EXPECT_TRUE(q.call().isEmpty());
  EXPECT_FALSE(q.ext_val_4().isNull());
  EXPECT_FALSE(q.qso_start().isValid());
  EXPECT_TRUE(q.imageURLString().isNull());
  EXPECT_EQ(q.confirmed_by(), 0);
  EXPECT_EQ(q.dxcc_id(), 0);
  EXPECT_EQ(q.primaryKey(), 0);
  EXPECT_EQ(q.database(), nullptr);

  test::LogCapture log;
  EXPECT_FALSE(q.validQSORecord());
  EXPECT_TRUE(log.contains("validQSORecord:no call sign"));

  q.setCall("K1A$C");
  EXPECT_FALSE(q.validQSORecord());
  EXPECT_TRUE(log.contains("validQSORecord:invalid characters in call:[K1A$C]"));

  // The slash passes the character check that the dollar sign failed, so the refusal now comes
  // from the times.
  q.setCall("K1ABC/P");
  EXPECT_FALSE(q.validQSORecord());
  EXPECT_TRUE(log.contains("validQSORecord:no valid times:[K1ABC/P]"));

  q.setQso_done(utc(1700000000));  // either time will do
  EXPECT_TRUE(q.validQSORecord());
}

// Spaces and tabs around the satellite text are dropped and letter case is ignored before the
// comparison with EME: " EME\t" becomes "EME" and counts as moon bounce. Other text that isn't
// blank counts as a satellite, and blank text is neither. In these cases the two answers are never
// both true.
TEST(QSORecord, SatelliteAndMoonBounce) {
  struct Case {
    const char* satellite;
    bool sat, eme;
  } cases[] = {{" EME\t", false, true}, {"eme", false, true}, {"AO-91", true, false}, {"  \t ", false, false},
               {"", false, false},      {"\nEME", true, false}};  // a line break is not trimmed
  for (const Case& c : cases) {
    QSOObject q;
    q.setSatellite(c.satellite);
    EXPECT_EQ(q.satelliteQSO(), c.sat) << c.satellite;
    EXPECT_EQ(q.emeQSO(), c.eme) << c.satellite;
  }
}

TEST(QSORecord, SigStringsNeedBothParts) {
  QSOObject q;
  q.setSig("POTA");
  // With one part missing the answer is empty, not "POTA:" with a dangling colon.
  EXPECT_EQ(q.sigString(), "");
  q.setSig_info("K-0001");
  EXPECT_EQ(q.sigString(), "POTA:K-0001");
  q.setMy_sig("WWFF");
  q.setMy_sig_info("KFF-0001");
  EXPECT_EQ(q.mySigString(), "WWFF:KFF-0001");
}

// A record without a start time answers -1 ascending and 1 descending even against itself, so two
// such records don't compare as equal. Against a record that has a start it sorts first ascending
// and last descending, and a null pointer is treated like a missing start. Elsewhere descending is
// ascending with the sign turned.
TEST(QSORecord, TimeComparisons) {
  QSOObject none, early, late;
  early.setQso_start(utc(1000));
  late.setQso_start(utc(2000));
  EXPECT_EQ(none.compareTimesAscending(&none), -1);
  EXPECT_EQ(none.compareTimesAscending(&early), -1);
  EXPECT_EQ(none.compareTimesDescending(&none), 1);
  EXPECT_EQ(early.compareTimesAscending(&none), 1);
  EXPECT_EQ(early.compareTimesAscending(nullptr), 1);
  EXPECT_EQ(early.compareTimesDescending(&none), -1);
  EXPECT_EQ(early.compareTimesAscending(&late), -1);
  EXPECT_EQ(late.compareTimesAscending(&early), 1);
  EXPECT_EQ(late.compareTimesDescending(&early), -1);
  EXPECT_EQ(early.compareTimesDescending(&late), 1);
  EXPECT_EQ(early.compareTimesAscending(&early), 0);

  EXPECT_TRUE(late.isNewerThan(&early));
  EXPECT_FALSE(early.isNewerThan(&late));
  // Having a start is enough to be newer than a record without one, while a record without a start
  // isn't newer than anything tried here.
  EXPECT_TRUE(early.isNewerThan(&none));
  EXPECT_FALSE(none.isNewerThan(&early));
  EXPECT_FALSE(none.isNewerThan(nullptr));
}

// An absent country or a null pointer sorts after a named one in ascending order, the reverse of
// what the time comparisons do with a missing start. The band comparison answers 1 for a null
// pointer, so the null rule differs between the orders.
TEST(QSORecord, DxccAndBandComparisons) {
  QSOObject a, b, absent = QSOObject::bare();
  a.setDxcc_country("Canada");
  b.setDxcc_country("Germany");
  EXPECT_EQ(a.compareDxccAscending(&b), -1);
  EXPECT_EQ(a.compareDxccDescending(&b), 1);
  EXPECT_EQ(b.compareDxccAscending(&a), 1);
  EXPECT_EQ(a.compareDxccAscending(&a), 0);
  EXPECT_EQ(a.compareDxccAscending(&absent), -1);
  EXPECT_EQ(a.compareDxccDescending(&absent), 1);
  EXPECT_EQ(a.compareDxccAscending(nullptr), -1);

  // Only the receive frequency is set, so the band order has to come from it: 14.1 sorts before
  // 145.9.
  a.setRx_frequency(14.1);
  b.setRx_frequency(145.9);
  EXPECT_EQ(a.compareBandAscending(&b), -1);
  EXPECT_EQ(b.compareBandAscending(&a), 1);
  EXPECT_EQ(a.compareBandDescending(&b), 1);
  EXPECT_EQ(b.compareBandDescending(&a), -1);
  EXPECT_EQ(a.compareBandAscending(&a), 0);
  EXPECT_EQ(a.compareBandAscending(nullptr), 1);
}

TEST(QSORecord, EqualityAndDuplicates) {
  auto make = [](const char* call, qint64 start, double rx, const char* mode) {
    QSOObject q;
    q.setCall(call);
    q.setQso_start(utc(start));
    q.setRx_frequency(rx);
    q.setMode(mode);
    return q;
  };
  // These two differ in letter case, by 59 seconds and by 0.000005 in frequency. That is close
  // enough to be the same contact, but not for the stricter duplicate test.
  const QSOObject a = make("k1abc", 1000, 145.9, "FM");
  const QSOObject b = make("K1ABC", 1059, 145.900005, "fm");
  EXPECT_TRUE(a.isEqualToQSO(&b));
  EXPECT_TRUE(b.isEqualToQSO(&a));
  EXPECT_FALSE(a.duplicateQSO(&b));
  EXPECT_TRUE(a.sameTime(&b));

  // The time window is open at its end: 1060 - 1000 = 60 seconds is already too far apart, where
  // 59 was accepted.
  const QSOObject sixty = make("K1ABC", 1060, 145.9, "FM");
  EXPECT_FALSE(a.isEqualToQSO(&sixty));
  EXPECT_FALSE(a.sameTime(&sixty));
  const QSOObject otherBand = make("K1ABC", 1000, 435.3, "FM");
  EXPECT_FALSE(a.isEqualToQSO(&otherBand));
  EXPECT_FALSE(otherBand.isEqualToQSO(&a));
  EXPECT_FALSE(a.isEqualToQSO(nullptr));

  // With equal start and frequency the record is a duplicate, although call and mode differ in
  // letter case. An empty mode doesn't act as a wildcard, whichever record has it.
  const QSOObject exact = make("K1ABC", 1000, 145.9, "fm");
  EXPECT_TRUE(a.duplicateQSO(&exact));
  const QSOObject noMode = make("K1ABC", 1000, 145.9, "");
  EXPECT_FALSE(a.duplicateQSO(&noMode));
  EXPECT_FALSE(noMode.duplicateQSO(&a));
  EXPECT_FALSE(a.duplicateQSO(nullptr));

  // Two empty calls are equal contacts but never duplicates.
  const QSOObject e1 = make("", 1000, 145.9, "FM"), e2 = make("", 1010, 145.9, "FM");
  // The starts are ten seconds apart, inside the window, and equal empty calls pass the
  // comparison.
  EXPECT_TRUE(e1.isEqualToQSO(&e2));
  EXPECT_FALSE(e1.duplicateQSO(&e2));
}

TEST(QSORecord, QslStatusAndConfirmationBits) {
  // The bits add up from the names found in the text, whatever their case: LoTW gives 1, eqsl.cc
  // 2, CardC 4 and "receive qsl" 8. The first row is 1 + 4 = 5, the second 1 + 2 + 8 = 11. Single
  // letters such as N, i and R add none.
  struct Case {
    const char* received;
    int bits;
  } cases[] = {{"Y LoTW:20240101 CardC:20240202", 5},
               {"y lotw: eqsl.cc receive qsl", 1 | 2 | 8},
               {"N", 0},
               {"i", 0},
               {"R", 0},
               {"", 0},
               {"Receive QSL", 8}};
  for (const Case& c : cases) {
    QSOObject q;
    // Old bits must be replaced, not added to: if 99 survived in part, the rows that expect 0
    // would fail.
    q.setConfirmed_by(99);
    q.setQsl_received(c.received);
    q.setQSOConfirmedByBitField();
    EXPECT_EQ(q.confirmed_by(), c.bits) << c.received;
  }

  QSOObject q;
  q.setQsl_sent("N");
  q.setQsl_received("r");
  // The sent status is true although the sent text is N, because the received text is a request,
  // "r". Clearing that text below turns the status off again.
  EXPECT_TRUE(q.qslSentStatus());
  EXPECT_FALSE(q.qslReceivedStatus());
  q.setQsl_received("");
  EXPECT_FALSE(q.qslSentStatus());
  q.setQsl_sent("Requested");  // longer texts that begin with R still count
  EXPECT_TRUE(q.qslSentStatus());

  EXPECT_FALSE(q.ignoreForAwards());
  q.setQsl_received("i");
  EXPECT_TRUE(q.ignoreForAwards());
}

TEST(QSORecord, PostalStateAndClearingForNewCall) {
  QSOObject q;
  q.setState("CT");
  // The state is copied into ext_val_3 only while that field is empty, and the result tells
  // whether it was copied. The later NY therefore leaves the stored CT alone.
  EXPECT_TRUE(q.updatePostalState());
  EXPECT_EQ(q.ext_val_3(), "CT");
  q.setState("NY");
  EXPECT_FALSE(q.updatePostalState());
  EXPECT_EQ(q.ext_val_3(), "CT");

  q.setCall("K1ABC");
  q.setLatitude(41.7);
  q.setLongitude(-72.7);
  q.setImageURLString("https://example.org/k1abc.jpg");
  q.setQsl_via("W1XYZ");
  q.setDxcc_id(291);
  q.setFirst_name("Ann");
  q.setGrid("FN31");
  q.setQsl_received("Y");
  q.setMode("FM");
  // Clears what belongs to the previous station, such as name, grid, state, entity and
  // confirmation. The call, coordinates, image address, QSL route and mode stay, so values already
  // filled in for the new call aren't wiped.
  q.clearNewCallFields();
  EXPECT_EQ(q.call(), "K1ABC");
  EXPECT_EQ(q.latitude(), 41.7);
  EXPECT_EQ(q.longitude(), -72.7);
  EXPECT_EQ(q.imageURLString(), "https://example.org/k1abc.jpg");
  EXPECT_EQ(q.qsl_via(), "W1XYZ");
  EXPECT_EQ(q.mode(), "FM");
  EXPECT_EQ(q.dxcc_id(), 0);
  EXPECT_EQ(q.first_name(), "");
  EXPECT_EQ(q.grid(), "");
  EXPECT_EQ(q.state(), "");
  EXPECT_EQ(q.qsl_received(), "");
}

}  // namespace
}  // namespace zm
