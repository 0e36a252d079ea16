// Storage of contact records in qso_table_v008 of an SQLite database the test opens itself.

#include "contacts/qso/QSOObject.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace zm {
namespace {

// The table each test database starts with. As an INTEGER PRIMARY KEY, pk is SQLite's row id, so
// an insert that names no key gets one assigned. Text columns accept NULL, which lets a row keep
// an absent text apart from an empty one. Times are seconds since 1970 in REAL columns. There is
// no column for the image address or the confirmation bits, so those two don't come back from a
// load.
const char* const kCreateTable =
    "CREATE TABLE qso_table_v008 (pk INTEGER PRIMARY KEY, call TEXT, first_name TEXT, last_name TEXT, "
    "my_grid TEXT, my_call TEXT, my_rig TEXT, street TEXT, city TEXT, county TEXT, state TEXT, "
    "postal_country TEXT, zip TEXT, grid TEXT, dxcc_country TEXT, iota TEXT, sota TEXT, cq_zone TEXT, itu TEXT, "
    "ten_ten TEXT, email TEXT, url TEXT, mode TEXT, band_rx TEXT, band_tx TEXT, rst_sent TEXT, rst_received TEXT, "
    "qsl_via TEXT, qsl_sent TEXT, qsl_received TEXT, srx TEXT, stx TEXT, comments TEXT, satellite TEXT, "
    "qso_start REAL, qso_done REAL, latitude REAL, longitude REAL, tx_frequency REAL, rx_frequency REAL, "
    "azimuth REAL, elevation REAL, power REAL, srx_numeric INTEGER, stx_numeric INTEGER, dxcc_id INTEGER, "
    "contest_id TEXT, my_sota TEXT, skcc TEXT, pota TEXT, my_pota TEXT, wwff TEXT, my_wwff TEXT, sig TEXT, "
    "my_sig TEXT, sig_info TEXT, my_sig_info TEXT, ext_val_1 TEXT, ext_val_2 TEXT, ext_val_3 TEXT, "
    "ext_val_4 TEXT, distance REAL)";

// Whole seconds of this size fit a double exactly, so times can be compared with == after passing
// through a REAL column.
QDateTime utc(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC); }

// Gives each test an empty in-memory database and closes all that it opened. The record class
// keeps prepared statements across calls and records, so teardown has to release them as well as
// the connections.
class QSOStorage : public ::testing::Test {
 protected:
  void SetUp() override { db = open(); }
  void TearDown() override {
    // Must come before the closing: sqlite3_close refuses with SQLITE_BUSY and leaves the
    // connection open while a prepared statement still belongs to it.
    QSOObject::finalizeStatements();
    for (sqlite3* d : opened) sqlite3_close(d);
  }

  // Each ":memory:" connection is a database of its own, so a second call gives a store that
  // shares nothing with db. The handle belongs to the fixture, and a test must not close it.
  // EXPECT is used because ASSERT can't return from a function that has a result.
  sqlite3* open() {
    sqlite3* d = nullptr;
    EXPECT_EQ(sqlite3_open(":memory:", &d), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(d, kCreateTable, nullptr, nullptr, nullptr), SQLITE_OK);
    opened.push_back(d);
    return d;
  }
  // Without a handle the statement runs on db. A failed ASSERT leaves this helper but not the test
  // that called it.
  void exec(const char* sql, sqlite3* d = nullptr) {
    ASSERT_EQ(sqlite3_exec(d ? d : db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  }
  // The condition is pasted into the SQL as it stands. The default "1" is true for each row and so
  // counts the whole table.
  qint64 count(sqlite3* d, const char* where = "1") {
    sqlite3_stmt* s = nullptr;
    const QByteArray sql = QByteArray("SELECT count(*) FROM qso_table_v008 WHERE ") + where;
    sqlite3_prepare_v2(d, sql.constData(), -1, &s, nullptr);
    sqlite3_step(s);
    const qint64 n = sqlite3_column_int64(s, 0);
    // A statement left open here would keep TearDown from closing the connection.
    sqlite3_finalize(s);
    return n;
  }
  sqlite3* db = nullptr;
  // Connections for TearDown to close. A test that opens one without open() has to add it here
  // itself.
  std::vector<sqlite3*> opened;
};

// What the caller was handed to show, as "message informative"; empty when nothing.
QString shown(const StorageFailure& f) { return f.message.isEmpty() ? QString() : f.message + " " + f.informative; }

TEST_F(QSOStorage, InsertThenLoadKeepsEveryStoredField) {
  QSOObject q;
  q.setCall("K1ABC");
  q.setFirst_name(QString::fromUtf8("Zoë"));
  q.setMy_grid("FN31pr");
  q.setSatellite("AO-91");
  q.setContest_id("CQ-WW");
  q.setExt_val_4("x4");
  q.setDxcc_country("United States");
  q.setQsl_received("Y LoTW:20240101");
  q.setQso_start(utc(1700000000));
  q.setQso_done(utc(1700000600));
  q.setLatitude(41.7);
  q.setLongitude(-72.7);
  q.setTx_frequency(435.25);
  q.setRx_frequency(145.96);
  q.setAzimuth(90.5);
  q.setElevation(12.25);
  q.setPower(50);
  q.setSrx_numeric(7);
  q.setStx_numeric(8);
  q.setDxcc_id(291);
  q.setDistance(321.5);
  q.setImageURLString("https://example.org/x.jpg");

  ASSERT_TRUE(q.insertIntoDatabase(db));
  EXPECT_GT(q.primaryKey(), 0);
  EXPECT_EQ(q.database(), db);
  // The insert derives the bits from the received text: "Y LoTW:20240101" gives the LoTW bit. They
  // are set in the record in memory, not in the row.
  EXPECT_EQ(q.confirmed_by(), QSOObject::ConfirmedLoTW);

  std::optional<QSOObject> back = QSOObject::initWithPrimaryKey(q.primaryKey(), db);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->primaryKey(), q.primaryKey());
  EXPECT_EQ(back->database(), db);
  EXPECT_EQ(back->call(), "K1ABC");
  EXPECT_EQ(back->first_name(), QString::fromUtf8("Zoë"));
  EXPECT_EQ(back->my_grid(), "FN31pr");
  EXPECT_EQ(back->satellite(), "AO-91");
  EXPECT_EQ(back->contest_id(), "CQ-WW");
  EXPECT_EQ(back->ext_val_4(), "x4");
  EXPECT_EQ(back->qso_start(), utc(1700000000));
  EXPECT_EQ(back->qso_done(), utc(1700000600));
  // SQLite stores REAL as an 8-byte double, so the fractions come back bit for bit and need no
  // tolerance.
  EXPECT_EQ(back->latitude(), 41.7);
  EXPECT_EQ(back->longitude(), -72.7);
  EXPECT_EQ(back->tx_frequency(), 435.25);
  EXPECT_EQ(back->rx_frequency(), 145.96);
  EXPECT_EQ(back->azimuth(), 90.5);
  EXPECT_EQ(back->elevation(), 12.25);
  EXPECT_EQ(back->power(), 50);
  EXPECT_EQ(back->srx_numeric(), 7);
  EXPECT_EQ(back->stx_numeric(), 8);
  EXPECT_EQ(back->dxcc_id(), 291);
  EXPECT_EQ(back->distance(), 321.5);
  EXPECT_EQ(back->confirmed_by(), 0);  // derived again only by the next insert or update
  // The address set before the insert is gone, as the table has no column for it.
  EXPECT_TRUE(back->imageURLString().isNull());
  EXPECT_EQ(count(db, "street = '' AND comments = ''"), 1);  // empty texts are stored as empty texts
}

// An empty call is turned away before anything else happens: nothing is logged, and the record
// doesn't even take the database handle.
TEST_F(QSOStorage, InsertWithoutCallIsRefusedQuietly) {
  QSOObject q;
  test::LogCapture log;
  EXPECT_FALSE(q.insertIntoDatabase(db));
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(q.primaryKey(), 0);
  EXPECT_EQ(q.database(), nullptr);
  EXPECT_EQ(count(db), 0);
}

TEST_F(QSOStorage, InsertedTwiceGivesTwoRowsAndKeepsTheSecondKey) {
  QSOObject q;
  q.setCall("K1ABC");
  ASSERT_TRUE(q.insertIntoDatabase(db));
  const qint64 first = q.primaryKey();
  // A record that already has a key is inserted again as a new row, so saving changes to a stored
  // contact is a job for the update.
  ASSERT_TRUE(q.insertIntoDatabase(db));
  EXPECT_NE(q.primaryKey(), first);
  EXPECT_EQ(count(db), 2);
}

// A key without a row isn't treated as a failure. The caller gets a record that carries the asked
// key and database with default texts, and the log line is what tells it from a row with an empty
// call.
TEST_F(QSOStorage, LoadOfAMissingRowAnswersDefaults) {
  test::LogCapture log;
  std::optional<QSOObject> q = QSOObject::initWithPrimaryKey(42, db);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->primaryKey(), 42);
  EXPECT_EQ(q->database(), db);
  EXPECT_FALSE(q->call().isNull());
  EXPECT_TRUE(q->call().isEmpty());
  EXPECT_TRUE(log.contains("QSOObject:initWithPrimaryKey: primary key:[42] no data returned"));
}

// An end more than 86400 seconds after the start, or a stored 0, is replaced by the start when the
// row is loaded. Row 1 is 172800 seconds apart and is repaired; row 4 is exactly 86400 apart and
// is kept.
TEST_F(QSOStorage, LoadRepairsTheEndTimeAndReadsNullsAsDefaults) {
  // pk, qso_start, qso_done: an end two days on, no end, no start.
  exec("INSERT INTO qso_table_v008 (pk, call, qso_start, qso_done, latitude, grid) VALUES "
       "(1, 'A1A', 1700000000, 1700172800, 0.0, NULL), (2, 'B1B', 1700000000, 0, NULL, 'FN31'), "
       "(3, 'C1C', 0, 1700000500, 1.5, NULL), (4, 'D1D', 1700000000, 1700086400, 0, NULL)");
  std::optional<QSOObject> farEnd = QSOObject::initWithPrimaryKey(1, db);
  ASSERT_TRUE(farEnd);
  EXPECT_EQ(farEnd->qso_done(), utc(1700000000));
  EXPECT_EQ(farEnd->latitude(), 0);
  // A NULL column is read as an empty text, so loaded records have the same non-null texts as
  // fresh ones.
  EXPECT_FALSE(farEnd->grid().isNull());
  EXPECT_EQ(farEnd->grid(), "");

  std::optional<QSOObject> noEnd = QSOObject::initWithPrimaryKey(2, db);
  EXPECT_EQ(noEnd->qso_done(), utc(1700000000));
  EXPECT_EQ(noEnd->grid(), "FN31");

  std::optional<QSOObject> noStart = QSOObject::initWithPrimaryKey(3, db);
  // A stored start of 0 means no start, not 1 January 1970. With nothing to measure against, the
  // end is left as it is.
  EXPECT_FALSE(noStart->qso_start().isValid());
  EXPECT_EQ(noStart->qso_done(), utc(1700000500));

  std::optional<QSOObject> exactlyADay = QSOObject::initWithPrimaryKey(4, db);
  EXPECT_EQ(exactlyADay->qso_done(), utc(1700086400));
}

// A null QString is written as NULL and an untouched empty one as ''. The load turns both into
// empty texts, so the difference is visible only in the table.
TEST_F(QSOStorage, AbsentTextsAreStoredAsNull) {
  QSOObject q;
  q.setCall("K1ABC");
  q.setComments(QString());
  ASSERT_TRUE(q.insertIntoDatabase(db));
  EXPECT_EQ(count(db, "comments IS NULL AND street IS NOT NULL"), 1);
}

TEST_F(QSOStorage, UpdateAndDelete) {
  QSOObject q;
  q.setCall("K1ABC");
  ASSERT_TRUE(q.insertIntoDatabase(db));
  q.setCall("K1XYZ");
  q.setQsl_received("Y CardC:");
  StorageFailure failure;
  EXPECT_TRUE(q.updateDatabaseVerbose(true, &failure));
  // The update derives the bits again from the changed received text, as the insert does.
  EXPECT_EQ(q.confirmed_by(), QSOObject::ConfirmedCard);
  EXPECT_EQ(count(db, "call = 'K1XYZ'"), 1);

  EXPECT_TRUE(q.deleteFromDatabaseVerbose(true, &failure));
  EXPECT_EQ(count(db), 0);
  EXPECT_NE(q.primaryKey(), 0);  // the record keeps its key and database
  EXPECT_EQ(q.database(), db);
  EXPECT_EQ(shown(failure), "");

  // A key without a row: nothing was updated, and the update says so.
  test::LogCapture log;
  // The received text would give the card bit if it were derived, so a 0 after the failed updates
  // shows that the bits are set only once a row was really changed.
  q.setConfirmed_by(0);
  EXPECT_FALSE(q.updateDatabaseVerbose(false, &failure));
  EXPECT_EQ(shown(failure), "") << "not verbose: only the log line";
  EXPECT_TRUE(log.contains(QStringLiteral("updateDatabase:no row with primary key:[%1]").arg(q.primaryKey()).toStdString()));
  EXPECT_FALSE(q.updateDatabaseVerbose(true, &failure));
  EXPECT_EQ(shown(failure), QStringLiteral("updateDatabase:no row updated no row with primary key:[%1]").arg(q.primaryKey()));
  EXPECT_EQ(q.confirmed_by(), 0) << "a record that was not stored keeps its fields";
  EXPECT_EQ(count(db), 0);
  // Deleting a key that has no row counts as success, unlike updating it. The failure argument may
  // be left out.
  EXPECT_TRUE(q.deleteFromDatabaseVerbose(true));
}

TEST_F(QSOStorage, FailuresAreLoggedAndHandedBackOnlyWhenVerbose) {
  QSOObject stray;
  test::LogCapture log;
  StorageFailure failure;
  // This record was never inserted or given a database, so the update stops before any SQL.
  EXPECT_FALSE(stray.updateDatabaseVerbose(false, &failure));
  EXPECT_TRUE(log.contains("updateDatabase:sqlite3 db missing"));
  EXPECT_EQ(shown(failure), "");
  EXPECT_FALSE(stray.updateDatabaseVerbose(true, &failure));
  EXPECT_EQ(shown(failure), "db missing updateDatabase:sqlite3 db missing");
  // Emptied by hand because a later call that isn't verbose leaves the object untouched, and the
  // old text would be taken for a new one.
  failure = {};

  QSOObject q;
  q.setCall("K1ABC");
  ASSERT_TRUE(q.insertIntoDatabase(db));
  // The trigger makes each delete fail while it runs, with code 19, SQLITE_CONSTRAINT, and the
  // given text as message. That reaches the error path after a successful prepare.
  exec("CREATE TRIGGER no_delete BEFORE DELETE ON qso_table_v008 BEGIN SELECT RAISE(ABORT, 'kept'); END");
  log.clear();
  EXPECT_FALSE(q.deleteFromDatabaseVerbose(false, &failure));
  // The failure has to be logged once, not again by an outer step.
  EXPECT_EQ(log.count("deleteFromDatabase:"), 1);
  EXPECT_TRUE(log.contains("deleteFromDatabase:sqlite3_step:Error:19 - kept"));
  EXPECT_EQ(shown(failure), "");
  EXPECT_FALSE(q.deleteFromDatabaseVerbose(true, &failure));
  EXPECT_EQ(shown(failure), "deleteFromDatabase:sqlite3_step:Error: 19 - kept");
  failure = {};

  exec("CREATE TRIGGER no_insert BEFORE INSERT ON qso_table_v008 BEGIN SELECT RAISE(ABORT, 'full'); END");
  QSOObject r;
  r.setCall("K2ABC");
  // The insert has no verbose flag: passing the pointer is enough to get the failure back. The key
  // stays 0, so the record isn't mistaken for a stored one.
  EXPECT_FALSE(r.insertIntoDatabase(db, &failure));
  EXPECT_EQ(r.primaryKey(), 0);
  EXPECT_TRUE(log.contains("insertIntoDatabase:sqlite3_step:Error:19 - full, please re-open log"));
  EXPECT_EQ(shown(failure), "insertIntoDatabase:sqlite3_step:Error: 19 - full, please re-open log");
}

TEST_F(QSOStorage, MissingTableFailsAtPrepare) {
  // Drops statements kept from earlier use, so the load below has to prepare its own against the
  // empty database.
  QSOObject::finalizeStatements();
  sqlite3* empty = nullptr;
  // Opened directly because open() would create the table whose absence is tested. It is then
  // added to the list so that TearDown closes it.
  ASSERT_EQ(sqlite3_open(":memory:", &empty), SQLITE_OK);
  opened.push_back(empty);
  test::LogCapture log;
  StorageFailure loadFailure, insertFailure;
  EXPECT_FALSE(QSOObject::initWithPrimaryKey(1, empty, &loadFailure));
  EXPECT_TRUE(log.contains("initWithPrimaryKey:sqlite3_prepare_v2:Error:1 - no such table: qso_table_v008"));
  QSOObject q;
  q.setCall("K1ABC");
  // Takes a failure object of its own, so the messages of load and insert can be checked apart.
  EXPECT_FALSE(q.insertIntoDatabase(empty, &insertFailure));
  EXPECT_EQ(q.database(), empty);  // set before the prepare
  EXPECT_TRUE(log.contains("insertIntoDatabase:sqlite3_prepare_v2:Error:1 - no such table"));
  EXPECT_EQ(shown(loadFailure), "initWithPrimaryKey:sqlite3_prepare_v2:Error: 1 - no such table: qso_table_v008");
  EXPECT_EQ(shown(insertFailure), "insertIntoDatabase:sqlite3_prepare_v2:Error: 1 - no such table: qso_table_v008");
  // The statements still work for a good database afterwards.
  EXPECT_TRUE(q.insertIntoDatabase(db));
}

// A prepared statement is tied to the connection it was prepared on. If the one kept from the
// first insert were run again for the second database, B1B would land in the first without an
// error. The row counts on both sides rule that out.
TEST_F(QSOStorage, RecordsOfAnotherDatabaseNeverWriteIntoTheFirst) {
  sqlite3* second = open();
  QSOObject a, b;
  a.setCall("A1A");
  b.setCall("B1B");
  ASSERT_TRUE(a.insertIntoDatabase(db));
  // Makes the next key tell which database was written: the second continues with 51, while the
  // first would give 2.
  exec("INSERT INTO qso_table_v008 (pk, call) VALUES (50, 'X')", second);
  ASSERT_TRUE(b.insertIntoDatabase(second));  // without finalizeStatements in between
  EXPECT_EQ(count(db), 1);
  EXPECT_EQ(count(second, "call = 'B1B'"), 1);
  EXPECT_EQ(b.primaryKey(), 51);
  std::optional<QSOObject> loaded = QSOObject::initWithPrimaryKey(50, second);
  EXPECT_EQ(loaded->call(), "X");
}

TEST_F(QSOStorage, Vacuum) {
  EXPECT_TRUE(QSOObject::vacuum(db));
  // SQLite refuses VACUUM while a transaction is open, which gives a dependable failure without
  // damaging the database.
  exec("BEGIN");
  test::LogCapture log;
  EXPECT_FALSE(QSOObject::vacuum(db));
  EXPECT_TRUE(log.contains("vacuum:sqlite3_exec:Error:[cannot VACUUM from within a transaction]"));
  // Ends the transaction so that the connection is idle again when the fixture closes it.
  exec("ROLLBACK");
}

}  // namespace
}  // namespace zm
