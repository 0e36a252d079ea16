// Storage of contact records in the table qso_table_v008 of a database the caller opened.

#include "contacts/qso/QSOObject.h"

#include "platform/log.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdlib>

namespace zm {

namespace {

// Value columns in statement order; parameter n binds column n, result column n-1 reads it back.
enum class Kind { Text, Time, Real, Integer };
// One entry of the table below. name goes both into the SQL text and to textMember, which yields
// the member holding a Text column; kind picks the bind and read path.
struct Column {
  const char* name;
  Kind kind;
};

// The order here is shared by the SQL text and by bare positions in bindColumns and readColumns.
// Parameters count from 1 and results from 0, so latitude is parameter 36 and result column 35.
// Moving or inserting an entry means changing those numbers too.
const Column kColumns[] = {
    {"call", Kind::Text},          {"first_name", Kind::Text},   {"last_name", Kind::Text},
    {"my_grid", Kind::Text},       {"my_call", Kind::Text},      {"my_rig", Kind::Text},
    {"street", Kind::Text},        {"city", Kind::Text},         {"county", Kind::Text},
    {"state", Kind::Text},         {"postal_country", Kind::Text}, {"zip", Kind::Text},
    {"grid", Kind::Text},          {"dxcc_country", Kind::Text}, {"iota", Kind::Text},
    {"sota", Kind::Text},          {"cq_zone", Kind::Text},      {"itu", Kind::Text},
    {"ten_ten", Kind::Text},       {"email", Kind::Text},        {"url", Kind::Text},
    {"mode", Kind::Text},          {"band_rx", Kind::Text},      {"band_tx", Kind::Text},
    {"rst_sent", Kind::Text},      {"rst_received", Kind::Text}, {"qsl_via", Kind::Text},
    {"qsl_sent", Kind::Text},      {"qsl_received", Kind::Text}, {"srx", Kind::Text},
    {"stx", Kind::Text},           {"comments", Kind::Text},     {"satellite", Kind::Text},
    {"qso_start", Kind::Time},     {"qso_done", Kind::Time},     {"latitude", Kind::Real},
    {"longitude", Kind::Real},     {"tx_frequency", Kind::Real}, {"rx_frequency", Kind::Real},
    {"azimuth", Kind::Real},       {"elevation", Kind::Real},    {"power", Kind::Real},
    {"srx_numeric", Kind::Integer}, {"stx_numeric", Kind::Integer}, {"dxcc_id", Kind::Integer},
    {"contest_id", Kind::Text},    {"my_sota", Kind::Text},      {"skcc", Kind::Text},
    {"pota", Kind::Text},          {"my_pota", Kind::Text},      {"wwff", Kind::Text},
    {"my_wwff", Kind::Text},       {"sig", Kind::Text},          {"my_sig", Kind::Text},
    {"sig_info", Kind::Text},      {"my_sig_info", Kind::Text},  {"ext_val_1", Kind::Text},
    {"ext_val_2", Kind::Text},     {"ext_val_3", Kind::Text},    {"ext_val_4", Kind::Text},
    {"distance", Kind::Real}};
constexpr int kColumnCount = static_cast<int>(sizeof(kColumns) / sizeof(kColumns[0]));
// Makes a changed column count fail the build, as a reminder to adjust the fixed positions. It
// does not notice two entries that swapped places.
static_assert(kColumnCount == 61);

// SELECT and INSERT both take their column order from here, which keeps result column n-1 and
// parameter n on the same field.
QString columnList() {
  QStringList names;
  for (const Column& c : kColumns) names << QLatin1String(c.name);
  return names.join(QStringLiteral(", "));
}

QByteArray loadSQL() {
  return QStringLiteral("SELECT %1 FROM qso_table_v008 WHERE pk=?").arg(columnList()).toUtf8();
}

// Yields 61 placeholders for 61 names. pk is not among them, so the table assigns the key and
// insertIntoDatabase fetches it afterwards.
QByteArray insertSQL() {
  QStringList params;
  for (int i = 0; i < kColumnCount; ++i) params << QStringLiteral("?");
  return QStringLiteral("INSERT INTO qso_table_v008 (%1) VALUES(%2)").arg(columnList(), params.join(QStringLiteral(",")))
      .toUtf8();
}

// Yields "call=?, first_name=?, ..." in table order, so bindColumns serves UPDATE as well as
// INSERT. The key in the WHERE clause follows as parameter 62.
QByteArray updateSQL() {
  QStringList sets;
  for (const Column& c : kColumns) sets << QStringLiteral("%1=?").arg(QLatin1String(c.name));
  return QStringLiteral("UPDATE qso_table_v008 SET %1 WHERE pk=?").arg(sets.join(QStringLiteral(", "))).toUtf8();
}

QByteArray deleteSQL() { return QByteArrayLiteral("DELETE FROM qso_table_v008 WHERE pk=?"); }

// One shared statement, prepared on first use against the database of that use.
struct SharedStatement {
  // Builds the SQL text when a prepare is needed, not on each use.
  QByteArray (*sql)();
  sqlite3_stmt* statement = nullptr;

  // SQLITE_OK, or the prepare result. A statement prepared for another database is prepared again
  // for this one, so a record never writes into a database it does not belong to.
  int prepare(sqlite3* db) {
    // The check compares connection handles, so the connection behind a kept statement must still
    // be open here.
    if (statement && sqlite3_db_handle(statement) == db) return SQLITE_OK;
    // Without this the pointer would be overwritten and the old statement would leak, keeping its
    // database from closing.
    finalize();
    const QByteArray text = sql();
    // On an error SQLite sets statement to null, so the callers' reset() after a failed prepare
    // does nothing and the next use tries again.
    return sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &statement, nullptr);
  }
  // Ends the current run and lets go of its locks on the database. Bound values survive a reset,
  // which is why bindColumns sets every parameter, nulls included.
  void reset() {
    if (statement) sqlite3_reset(statement);
  }
  void finalize() {
    if (statement) sqlite3_finalize(statement);
    statement = nullptr;
  }
};

// These four are shared by all records and have no lock, so two threads must not run storage
// methods at the same time. Each user has to reset its statement before returning.
SharedStatement gInit{&loadSQL};
SharedStatement gInsert{&insertSQL};
SharedStatement gUpdate{&updateSQL};
SharedStatement gDelete{&deleteSQL};

// SQLite keeps just the latest error of a connection, so this has to be read before further calls
// on the same database.
QString errorText(sqlite3* db) { return QString::fromUtf8(db ? sqlite3_errmsg(db) : "no database"); }

QString codeAndError(int code, sqlite3* db) { return QStringLiteral("%1 - %2").arg(code).arg(errorText(db)); }

// Hands a failure the user should hear of back to the caller.
void report(StorageFailure* failure, const QString& message, const QString& informative) {
  // A null failure means the caller wants no message; the non-verbose update and delete rely on
  // this.
  if (failure) *failure = StorageFailure{message, informative};
}

QDateTime timeFromSeconds(double seconds) {
  // Rounding undoes the division by 1000 in bindColumns: 1700000000.25 becomes 1700000000250 ms.
  // Truncating could lose a millisecond when the product falls just below a whole number.
  return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0), Qt::UTC);
}

}  // namespace

// Fills parameters 1 to 61 for INSERT or UPDATE. The loop handles text and times by kind, the
// lines after it handle numbers by position. The statement must be prepared and reset, since
// SQLite refuses to bind while one is running.
void QSOObject::bindColumns(sqlite3_stmt* statement) const {
  for (int i = 0; i < kColumnCount; ++i) {
    const Column& c = kColumns[i];
    const int n = i + 1;
    switch (c.kind) {
      case Kind::Text: {
        const QString& text = this->*textMember(c.name);
        // A null string is stored as SQL NULL and an empty one as empty text. The explicit null
        // also overwrites what the previous record left bound.
        if (text.isNull()) {
          sqlite3_bind_null(statement, n);
        } else {
          const QByteArray utf8 = text.toUtf8();
          // SQLITE_TRANSIENT makes SQLite take its own copy; utf8 is gone at the end of this
          // block, before the statement is stepped.
          sqlite3_bind_text(statement, n, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        }
        break;
      }
      case Kind::Time: {
        // Any Time column other than qso_start is taken as qso_done, so a third one would need its
        // own case.
        const QDateTime& time = qstrcmp(c.name, "qso_start") == 0 ? qso_start_ : qso_done_;
        // Times are stored as seconds since 1970 with milliseconds as the fraction. An invalid
        // time is stored as 0, which readColumns treats as no time.
        sqlite3_bind_double(statement, n, time.isValid() ? static_cast<double>(time.toMSecsSinceEpoch()) / 1000.0 : 0.0);
        break;
      }
      case Kind::Real:
      case Kind::Integer:
        break;
    }
  }
  // Numbers by position: latitude .. power, the three integers, distance.
  const double reals[] = {latitude_, longitude_, tx_frequency_, rx_frequency_, azimuth_, elevation_, power_};
  // Covers parameters 36 to 42, in the same member order as the array in readColumns.
  for (int i = 0; i < 7; ++i) sqlite3_bind_double(statement, 36 + i, reals[i]);
  sqlite3_bind_int(statement, 43, srx_numeric_);
  sqlite3_bind_int(statement, 44, stx_numeric_);
  sqlite3_bind_int(statement, 45, dxcc_id_);
  sqlite3_bind_double(statement, 61, distance_);
}

// Needs a statement standing on a row, and must run before the reset, which ends access to the
// row's values.
void QSOObject::readColumns(sqlite3_stmt* statement) {
  for (int i = 0; i < kColumnCount; ++i) {
    const Column& c = kColumns[i];
    // A NULL column leaves the member as constructed. The type is checked first because
    // sqlite3_column_text may convert the value.
    if (c.kind != Kind::Text || sqlite3_column_type(statement, i) == SQLITE_NULL) continue;
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
    // Asked for after the text, so that the length is that of the UTF-8 form just fetched.
    const int length = sqlite3_column_bytes(statement, i);
    this->*textMember(c.name) = length > 0 ? QString::fromUtf8(bytes, length) : QStringLiteral("");
  }
  // A NULL time also reads as 0, so missing and unset times both leave the member invalid.
  const double start = sqlite3_column_double(statement, 33);
  const double done = sqlite3_column_double(statement, 34);
  if (start != 0) qso_start_ = timeFromSeconds(start);
  // In the check that follows, a gap of exactly 86400 s is kept and 86401 s is replaced, in either
  // direction. Without a valid start, the end stays as read.
  if (done != 0) qso_done_ = timeFromSeconds(done);
  // An end missing or more than a day away from the start is taken as the start.
  if (qso_start_.isValid() &&
      (!qso_done_.isValid() || std::fabs(static_cast<double>(qso_done_.toMSecsSinceEpoch() -
                                                             qso_start_.toMSecsSinceEpoch())) / 1000.0 > 86400.0))
    qso_done_ = qso_start_;
  double* reals[] = {&latitude_, &longitude_, &tx_frequency_, &rx_frequency_, &azimuth_, &elevation_, &power_};
  for (int i = 0; i < 7; ++i) *reals[i] = sqlite3_column_double(statement, 35 + i);
  srx_numeric_ = sqlite3_column_int(statement, 42);
  stx_numeric_ = sqlite3_column_int(statement, 43);
  dxcc_id_ = sqlite3_column_int(statement, 44);
  distance_ = sqlite3_column_double(statement, 60);
}

// Returns nullopt for a missing database, a failed prepare or a failed step. A key without a row
// is no failure: the caller gets a record that has its key and database but otherwise default
// fields. Only the prepare error is passed on through failure; the rest is just logged.
std::optional<QSOObject> QSOObject::initWithPrimaryKey(qint64 primaryKey, sqlite3* database,
                                                      StorageFailure* failure) {
  QSOObject record;
  record.primaryKey_ = primaryKey;
  record.database_ = database;
  if (!database) {
    logLine("QSOObject:initWithPrimaryKey:sqlite3 db missing");
    return std::nullopt;
  }
  if (const int rc = gInit.prepare(database); rc != SQLITE_OK) {
    logLine(QStringLiteral("initWithPrimaryKey:sqlite3_prepare_v2:Error:%1").arg(codeAndError(rc, database)));
    report(failure, QStringLiteral("initWithPrimaryKey:sqlite3_prepare_v2:Error:"), codeAndError(rc, database));
    gInit.reset();
    return std::nullopt;
  }
  sqlite3_bind_int64(gInit.statement, 1, primaryKey);
  const int rc = sqlite3_step(gInit.statement);
  if (rc == SQLITE_DONE) {
    logLine(QStringLiteral("QSOObject:initWithPrimaryKey: primary key:[%1] no data returned").arg(primaryKey));
    gInit.reset();
    return record;
  }
  if (rc == SQLITE_ROW) {
    // The values are copied into the record here, so the statement can be reset right after.
    record.readColumns(gInit.statement);
    gInit.reset();
    return record;
  }
  logLine(QStringLiteral("QSOObject:initWithPrimaryKey:error:[%1]").arg(rc));
  gInit.reset();
  return std::nullopt;
}

// Stores the record as a new row and takes over the key of that row. A record without a call is
// refused before anything is changed; after that, database_ is set even if the insert fails.
bool QSOObject::insertIntoDatabase(sqlite3* database, StorageFailure* failure) {
  if (call_.isEmpty()) return false;
  database_ = database;
  if (!database) {
    logLine("insertIntoDatabase:sqlite3 db missing");
    return false;
  }
  if (const int rc = gInsert.prepare(database); rc != SQLITE_OK) {
    logLine(QStringLiteral("insertIntoDatabase:sqlite3_prepare_v2:Error:%1").arg(codeAndError(rc, database)));
    report(failure, QStringLiteral("insertIntoDatabase:sqlite3_prepare_v2:Error:"), codeAndError(rc, database));
    gInsert.reset();
    return false;
  }
  bindColumns(gInsert.statement);
  const int rc = sqlite3_step(gInsert.statement);
  bool inserted = false;
  if (rc == SQLITE_DONE) {
    // Must follow the step directly, as another insert on this connection would change the value.
    primaryKey_ = sqlite3_last_insert_rowid(database);
    setQSOConfirmedByBitField();
    inserted = true;
  } else {
    // The error text is collected before the reset below, while it still belongs to the failed
    // step.
    const QString info = codeAndError(rc, database) + QStringLiteral(", please re-open log");
    logLine(QStringLiteral("insertIntoDatabase:sqlite3_step:Error:%1").arg(info));
    report(failure, QStringLiteral("insertIntoDatabase:sqlite3_step:Error:"), info);
  }
  gInsert.reset();
  return inserted;
}

// Rewrites all 61 columns of the row with primaryKey_, in the database remembered from the load or
// insert. Succeeds only if a row was really there.
bool QSOObject::updateDatabaseVerbose(bool verbose, StorageFailure* failure) {
  // Clears only the local pointer: failures are still logged and returned, but not handed to the
  // caller.
  if (!verbose) failure = nullptr;
  if (!database_) {
    logLine("updateDatabase:sqlite3 db missing");
    report(failure, QStringLiteral("db missing"), QStringLiteral("updateDatabase:sqlite3 db missing"));
    return false;
  }
  if (const int rc = gUpdate.prepare(database_); rc != SQLITE_OK) {
    logLine(QStringLiteral("updateDatabase:sqlite3_prepare_v2:Error:%1").arg(codeAndError(rc, database_)));
    report(failure, QStringLiteral("updateDatabase:sqlite3_prepare_v2:Error:"), codeAndError(rc, database_));
    gUpdate.reset();
    return false;
  }
  bindColumns(gUpdate.statement);
  // Parameter 62, the one after the last column.
  sqlite3_bind_int64(gUpdate.statement, kColumnCount + 1, primaryKey_);
  const int rc = sqlite3_step(gUpdate.statement);
  const QString info = codeAndError(rc, database_);
  // After a failed step the counter would still show an earlier statement's changes, hence the 0.
  // SQLite counts matched rows, so writing identical values still gives 1.
  const int changed = rc == SQLITE_DONE ? sqlite3_changes(database_) : 0;
  gUpdate.reset();
  if (rc == SQLITE_DONE && changed > 0) {
    setQSOConfirmedByBitField();
    return true;
  }
  if (rc == SQLITE_DONE) {
    // The statement ran, but no row has this key: the record was not stored.
    const QString missing = QStringLiteral("no row with primary key:[%1]").arg(primaryKey_);
    logLine(QStringLiteral("updateDatabase:%1").arg(missing));
    report(failure, QStringLiteral("updateDatabase:no row updated"), missing);
    return false;
  }
  logLine(QStringLiteral("updateDatabase:sqlite3_step:Error:%1").arg(info));
  report(failure, QStringLiteral("updateDatabase:sqlite3_step:Error:"), info);
  return false;
}

// Deletes the row but leaves primaryKey_ and database_ in the object.
bool QSOObject::deleteFromDatabaseVerbose(bool verbose, StorageFailure* failure) {
  if (!verbose) failure = nullptr;
  if (!database_) {
    logLine("deleteFromDatabase:sqlite3 db missing");
    report(failure, QStringLiteral("db missing"), QStringLiteral("deleteFromDatabase:sqlite3 db missing"));
    return false;
  }
  if (const int rc = gDelete.prepare(database_); rc != SQLITE_OK) {
    logLine(QStringLiteral("deleteFromDatabase:sqlite3_prepare_v2:Error:%1").arg(codeAndError(rc, database_)));
    report(failure, QStringLiteral("deleteFromDatabase:sqlite3_prepare_v2:Error:"), codeAndError(rc, database_));
    gDelete.reset();
    return false;
  }
  sqlite3_bind_int64(gDelete.statement, 1, primaryKey_);
  const int rc = sqlite3_step(gDelete.statement);
  if (rc != SQLITE_DONE) {
    const QString info = codeAndError(rc, database_);
    logLine(QStringLiteral("deleteFromDatabase:sqlite3_step:Error:%1").arg(info));
    report(failure, QStringLiteral("deleteFromDatabase:sqlite3_step:Error:"), info);
  }
  gDelete.reset();
  // SQLITE_DONE also comes when no row had the key, so true means the statement ran, not that a
  // row was removed.
  return rc == SQLITE_DONE;
}

// To be called before the database is closed, because sqlite3_close refuses with SQLITE_BUSY while
// prepared statements exist. Later use is fine: the next prepare() builds the statement again.
void QSOObject::finalizeStatements() {
  for (SharedStatement* s : {&gInit, &gInsert, &gUpdate, &gDelete}) s->finalize();
}

// SQLite refuses VACUUM inside an open transaction or while another statement on the connection is
// running, which is one more reason for the resets above.
bool QSOObject::vacuum(sqlite3* database) {
  char* error = nullptr;
  const int rc = sqlite3_exec(database, "VACUUM;", nullptr, nullptr, &error);
  if (rc == SQLITE_OK) return true;
  logLine(QStringLiteral("vacuum:sqlite3_exec:Error:[%1]").arg(QString::fromUtf8(error ? error : sqlite3_errstr(rc))));
  // The message was allocated by SQLite and must be released with its own function, after the log
  // line has copied it. Null is accepted.
  sqlite3_free(error);
  return false;
}

}  // namespace zm
