// Copying and keyed archiving of the contact record.

#include "contacts/qso/QSOObject.h"

#include "foundation/KeyedArchive.h"
#include "tests/support/LogCapture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace zm {
namespace {

// Builds the record that the round-trip, missing-key and copy tests start from. The values show up
// a lossy path: a letter outside ASCII, a start time with milliseconds, a negative number and
// fractions that need a full double. Fields not set here, such as comments and street, keep the
// defaults of a fresh record. A field added here also needs a line in expectSameValues, or its
// loss goes unnoticed.
QSOObject filledRecord() {
  QSOObject q;
  q.setCall("K1ABC");
  q.setFirst_name(QString::fromUtf8("Zoë"));
  q.setMy_wwff("KFF-0001");
  q.setExt_val_4("spare");
  q.setContest_id("ARRL-VHF");
  q.setImageURLString("https://example.org/p.jpg");
  q.setQso_start(QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC));
  q.setQso_done(QDateTime::fromMSecsSinceEpoch(1700000300000, Qt::UTC));
  q.setPower(37.5);
  q.setSrx_numeric(12);
  q.setStx_numeric(-3);
  q.setDxcc_id(291);
  q.setLatitude(41.714775);
  q.setLongitude(-72.72726);
  q.setTx_frequency(435.3);
  q.setRx_frequency(145.9);
  q.setAzimuth(123.4);
  q.setElevation(5.5);
  q.setDistance(1234.5);
  // Deriving the bits from this text would give 4, the card bit, so the 8 set below comes back
  // only if neither archiving nor copying derives the field again.
  q.setQsl_received("Y CardC:");
  q.setConfirmed_by(8);  // deliberately not what qsl_received gives: read back as stored
  return q;
}

// Compares the fields that filledRecord sets, with exact equality for the doubles too. EXPECT
// rather than ASSERT lets one run report all differing fields. QString's == treats null and empty
// as equal, so tests that care about the difference check isNull themselves. The row key and
// database handle are left to the callers.
void expectSameValues(const QSOObject& a, const QSOObject& b) {
  EXPECT_EQ(a.call(), b.call());
  EXPECT_EQ(a.first_name(), b.first_name());
  EXPECT_EQ(a.my_wwff(), b.my_wwff());
  EXPECT_EQ(a.ext_val_4(), b.ext_val_4());
  EXPECT_EQ(a.contest_id(), b.contest_id());
  EXPECT_EQ(a.qsl_received(), b.qsl_received());
  EXPECT_EQ(a.imageURLString(), b.imageURLString());
  EXPECT_EQ(a.qso_start(), b.qso_start());
  EXPECT_EQ(a.qso_done(), b.qso_done());
  EXPECT_EQ(a.power(), b.power());
  EXPECT_EQ(a.srx_numeric(), b.srx_numeric());
  EXPECT_EQ(a.stx_numeric(), b.stx_numeric());
  EXPECT_EQ(a.dxcc_id(), b.dxcc_id());
  EXPECT_EQ(a.latitude(), b.latitude());
  EXPECT_EQ(a.longitude(), b.longitude());
  EXPECT_EQ(a.tx_frequency(), b.tx_frequency());
  EXPECT_EQ(a.rx_frequency(), b.rx_frequency());
  EXPECT_EQ(a.azimuth(), b.azimuth());
  EXPECT_EQ(a.elevation(), b.elevation());
  EXPECT_EQ(a.distance(), b.distance());
  EXPECT_EQ(a.confirmed_by(), b.confirmed_by());
}

TEST(QSOArchive, RoundTripKeepsEveryValue) {
  const QSOObject original = filledRecord();
  const QByteArray data = original.archivedData();
  // ASSERT stops the test here and at the optional below, because going on would dereference an
  // empty optional.
  ASSERT_FALSE(data.isEmpty());
  const std::optional<QSOObject> back = QSOObject::unarchiveFromData(data);
  ASSERT_TRUE(back);
  expectSameValues(original, *back);
  EXPECT_EQ(back->primaryKey(), 0);
  EXPECT_EQ(back->database(), nullptr);
  // Counts the archived keys, so adding or dropping one in the encoder fails here even if
  // expectSameValues doesn't compare it.
  EXPECT_EQ(original.encodeWithCoder().fields.size(), 63);
}

TEST(QSOArchive, NulInATextIsLeftOutAlikeWhenWrittenAndRead) {
  // Typed or from a reply, and read from an archive: the same call comes back either way.
  QSOObject typed;
  // The NUL is joined on as a QChar because a C string literal would end at it and leave just
  // "K1". The call set here has six characters and comes back with five.
  typed.setCall(QString("K1") + QChar(0) + "ABC");
  const std::optional<QSOObject> written = QSOObject::unarchiveFromData(typed.archivedData());
  ASSERT_TRUE(written);
  EXPECT_EQ(written->call(), "K1ABC");
  QFile file(ZM_SOURCE_DIR "/tests/fuzz/corpus/keyed_archive/qso_record_nul.bplist");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::optional<QSOObject> read = QSOObject::unarchiveFromData(file.readAll());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->call(), "K1ABC");
  // Archives the cleaned record once more: a second pass must change nothing.
  const std::optional<QSOObject> again = QSOObject::unarchiveFromData(read->archivedData());
  ASSERT_TRUE(again);
  expectSameValues(*read, *again);
}

TEST(QSOArchive, FreshRecordKeepsEmptyTextsAndAbsentValues) {
  const std::optional<QSOObject> back = QSOObject::unarchiveFromData(QSOObject().archivedData());
  ASSERT_TRUE(back);
  // Null and empty differ here: a fresh record's texts are empty but not null, and the archive has
  // to keep that. The image address is the exception below, null from the start.
  EXPECT_FALSE(back->call().isNull());
  EXPECT_TRUE(back->call().isEmpty());
  EXPECT_FALSE(back->ext_val_3().isNull());
  EXPECT_FALSE(back->qso_start().isValid());
  EXPECT_FALSE(back->qso_done().isValid());
  EXPECT_TRUE(back->imageURLString().isNull());
  EXPECT_EQ(back->rx_frequency(), 0);
  EXPECT_EQ(back->confirmed_by(), 0);
}

// Takes the encoder's output apart before it is turned into bytes, so the reader meets an archive
// that lacks two keys. That isn't an error: the text comes back null and the number 0, without the
// empty-text default a fresh record has.
TEST(QSOArchive, MissingKeyReadsAbsentWithoutDefaults) {
  KeyedObject coder = filledRecord().encodeWithCoder();
  coder.fields.remove("call");
  coder.fields.remove("dxcc_id");
  const std::optional<QSOObject> back = QSOObject::unarchiveFromData(encodeObjectToData(QVariant::fromValue(coder)));
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->call().isNull());
  EXPECT_EQ(back->dxcc_id(), 0);
  test::LogCapture log;
  EXPECT_FALSE(back->validQSORecord());
  EXPECT_TRUE(log.contains("validQSORecord:no call sign"));
}

TEST(QSOArchive, ValuesOfTheWrongClassAreRefused) {
  // Each value has a type or size its key can't take. The last is an integer, but 1 << 40 is
  // 1099511627776, far beyond 32 bits, so it must be refused rather than cut down.
  struct Case {
    const char* key;
    QVariant value;
  } cases[] = {{"call", QVariant(QDateTime::fromSecsSinceEpoch(0, Qt::UTC))},
               {"qso_start", QVariant(QStringLiteral("2024-01-01"))},
               {"power", QVariant(QStringLiteral("100"))},
               {"dxcc_id", QVariant(qlonglong(1) << 40)}};
  for (const Case& c : cases) {
    // Starts from a fresh encoding in each round, so a refusal can only come from the one replaced
    // value.
    KeyedObject coder = QSOObject().encodeWithCoder();
    coder.fields.insert(c.key, c.value);
    test::LogCapture log;
    EXPECT_FALSE(QSOObject::unarchiveFromData(encodeObjectToData(QVariant::fromValue(coder)))) << c.key;
    EXPECT_TRUE(log.contains("initWithCoder")) << c.key;
  }
  // A root of another class, and a nested object of a class outside the allowed ones.
  KeyedObject other = QSOObject().encodeWithCoder();
  other.className = "NotAContact";
  EXPECT_FALSE(QSOObject::unarchiveFromData(encodeObjectToData(QVariant::fromValue(other))));
  KeyedObject nested = QSOObject().encodeWithCoder();
  nested.fields.insert("comments", QVariant::fromValue(KeyedObject{"Evil", {}, {}}));
  EXPECT_FALSE(QSOObject::unarchiveFromData(encodeObjectToData(QVariant::fromValue(nested))));
  // Begins with the signature of a binary property list but has no usable body, so a check of the
  // signature alone would let it through.
  EXPECT_FALSE(QSOObject::unarchiveFromData(QByteArray("bplist00 garbage")));
}

TEST(QSOArchive, CopyKeepsDatabaseButNotTheRowKey) {
  QSOObject original = filledRecord();
  original.setComments(QString());  // absent stays absent
  // An invented address that is only stored and compared. It must not reach an SQLite call, since
  // no connection lies behind it.
  auto* handle = reinterpret_cast<sqlite3*>(0x1234);
  original.setDatabase(handle);
  const QSOObject c = original.copy();
  expectSameValues(original, c);
  EXPECT_EQ(c.database(), handle);
  EXPECT_EQ(c.primaryKey(), 0);
  // Null comments stay null while the untouched street stays empty, so copying doesn't refill
  // absent texts with the defaults.
  EXPECT_TRUE(c.comments().isNull());
  EXPECT_FALSE(c.street().isNull());
}

}  // namespace
}  // namespace zm
