#pragma once
// The record of one radio contact: the station worked with its callbook data, the own station, times,
// frequencies, mode, reports, antenna direction, QSL state and comments. Most fields stand for the
// ADIF field of the same name.
//
// Texts are either present (possibly empty) or absent: an absent text is a null QString, and every
// test treats it as empty; only archiving, copying and storage tell the two apart. Times are absent
// when invalid. A new record has empty texts, absent times and zeros.
//
// The record has no lock; use it from one thread at a time. Storage statements are shared by all
// records (see the storage operations below). Storage failures are logged and handed back to the
// caller as a StorageFailure; showing them is the window's business, not the record's.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace zm {

struct KeyedObject;

// What a failed storage operation has to tell the user: the alert's message and informative text.
struct StorageFailure {
  QString message;
  QString informative;
};

// Marker of an eQSL confirmation in qsl_received (confirmed-by bit 2 and the ADIF export).
inline constexpr const char* kEQSLConfirmationMarker = "eQSL.cc";

// The 48 text fields in declaration order.
#define ZM_QSO_TEXT_FIELDS(X)                                                                              \
  X(my_grid, setMy_grid) X(my_call, setMy_call) X(my_rig, setMy_rig) X(my_sota, setMy_sota)                 \
  X(call, setCall) X(first_name, setFirst_name) X(last_name, setLast_name) X(street, setStreet)             \
  X(city, setCity) X(county, setCounty) X(state, setState) X(postal_country, setPostal_country)              \
  X(zip, setZip) X(grid, setGrid) X(dxcc_country, setDxcc_country) X(iota, setIota) X(sota, setSota)         \
  X(cq_zone, setCq_zone) X(itu, setItu) X(ten_ten, setTen_ten) X(skcc, setSkcc) X(email, setEmail)            \
  X(url, setUrl) X(mode, setMode) X(band_rx, setBand_rx) X(band_tx, setBand_tx) X(rst_sent, setRst_sent)    \
  X(rst_received, setRst_received) X(qsl_via, setQsl_via) X(qsl_sent, setQsl_sent)                          \
  X(qsl_received, setQsl_received) X(srx, setSrx) X(stx, setStx) X(comments, setComments)                   \
  X(satellite, setSatellite) X(contest_id, setContest_id) X(pota, setPota) X(my_pota, setMy_pota)           \
  X(wwff, setWwff) X(my_wwff, setMy_wwff) X(sig, setSig) X(my_sig, setMy_sig) X(sig_info, setSig_info)       \
  X(my_sig_info, setMy_sig_info) X(ext_val_1, setExt_val_1) X(ext_val_2, setExt_val_2)                      \
  X(ext_val_3, setExt_val_3) X(ext_val_4, setExt_val_4)

class QSOObject {
 public:
  // Confirmed-by bits, derived from qsl_received.
  enum ConfirmedBy : int { ConfirmedLoTW = 1, ConfirmedEQSL = 2, ConfirmedCard = 4, ConfirmedOther = 8 };

  // init: empty texts, absent times and picture address, zeros, no database.
  QSOObject();
  // Base initialisation only: every text absent as well (what reading an archive starts from).
  static QSOObject bare();

  QSOObject(QSOObject&&) noexcept = default;
  QSOObject& operator=(QSOObject&&) noexcept = default;
  // Copies keep the database handle but not the row key; use copy().
  QSOObject(const QSOObject&) = delete;
  QSOObject& operator=(const QSOObject&) = delete;
  ~QSOObject() = default;

  // --- fields ---------------------------------------------------------------------------------
#define ZM_QSO_TEXT_ACCESSORS(name, setter)            \
  const QString& name() const { return name##_; }     \
  void setter(QString value) { name##_ = std::move(value); }
  ZM_QSO_TEXT_FIELDS(ZM_QSO_TEXT_ACCESSORS)
#undef ZM_QSO_TEXT_ACCESSORS

  sqlite3* database() const { return database_; }
  void setDatabase(sqlite3* database) { database_ = database; }
  qint64 primaryKey() const { return primaryKey_; }

  const QDateTime& qso_start() const { return qso_start_; }
  void setQso_start(QDateTime value) { qso_start_ = std::move(value); }
  const QDateTime& qso_done() const { return qso_done_; }
  void setQso_done(QDateTime value) { qso_done_ = std::move(value); }

  double power() const { return power_; }
  void setPower(double value) { power_ = value; }
  int srx_numeric() const { return srx_numeric_; }
  void setSrx_numeric(int value) { srx_numeric_ = value; }
  int stx_numeric() const { return stx_numeric_; }
  void setStx_numeric(int value) { stx_numeric_ = value; }
  int dxcc_id() const { return dxcc_id_; }
  void setDxcc_id(int value) { dxcc_id_ = value; }
  double latitude() const { return latitude_; }
  void setLatitude(double value) { latitude_ = value; }
  double longitude() const { return longitude_; }
  void setLongitude(double value) { longitude_ = value; }
  double tx_frequency() const { return tx_frequency_; }
  void setTx_frequency(double value) { tx_frequency_ = value; }
  double rx_frequency() const { return rx_frequency_; }
  void setRx_frequency(double value) { rx_frequency_ = value; }
  double azimuth() const { return azimuth_; }
  void setAzimuth(double value) { azimuth_ = value; }
  double elevation() const { return elevation_; }
  void setElevation(double value) { elevation_ = value; }
  double distance() const { return distance_; }
  void setDistance(double value) { distance_ = value; }
  int confirmed_by() const { return confirmed_by_; }
  void setConfirmed_by(int value) { confirmed_by_ = value; }
  const QString& imageURLString() const { return imageURLString_; }
  void setImageURLString(QString value) { imageURLString_ = std::move(value); }

  // --- record operations ----------------------------------------------------------------------
  void initStrings();
  // Clears what belongs to the station worked before a new lookup.
  void clearNewCallFields();

  // Sort comparisons: -1, 0 or 1. A missing other record counts as one without start time, DXCC name
  // and with receive frequency 0.
  int compareTimesAscending(const QSOObject* other) const;
  int compareTimesDescending(const QSOObject* other) const;
  int compareDxccAscending(const QSOObject* other) const;
  int compareDxccDescending(const QSOObject* other) const;
  int compareBandAscending(const QSOObject* other) const;
  int compareBandDescending(const QSOObject* other) const;

  // Same contact: starts under a minute apart, receive frequencies within 1e-5 MHz, calls equal
  // ignoring case.
  bool isEqualToQSO(const QSOObject* other) const;
  // Exact duplicate: same start, receive frequency, mode and call (mode and call ignoring case).
  bool duplicateQSO(const QSOObject* other) const;
  bool sameTime(const QSOObject* other) const;
  bool isNewerThan(const QSOObject* other) const;

  QString sigString() const;
  QString mySigString() const;
  bool ignoreForAwards() const;
  bool qslSentStatus() const;
  bool qslReceivedStatus() const;
  bool satelliteQSO() const;
  bool emeQSO() const;
  // Needs a legal call and at least one time; logs the first failure.
  bool validQSORecord() const;
  void setQSOConfirmedByBitField();
  // Copies state into the postal state when that is empty; true when it did.
  bool updatePostalState();

  // --- copying and archiving --------------------------------------------------------------------
  // copyWithZone: a record with the same values and database handle, row key 0.
  QSOObject copy() const;
  // encodeWithCoder: the 63 keyed values (class "QSOObject").
  KeyedObject encodeWithCoder() const;
  // initWithCoder: from the decoded object; nothing when a value is of the wrong kind (logged).
  static std::optional<QSOObject> initWithCoder(const KeyedObject& coder);
  // The keyed archive of the record, and a record read back from one with only the classes the record
  // needs permitted.
  QByteArray archivedData() const;
  static std::optional<QSOObject> unarchiveFromData(const QByteArray& data);
  static constexpr bool supportsSecureCoding() { return true; }

  // --- storage in the table qso_table_v008 of a database the caller opened --------------------------
  // The statements are shared by all records and prepared against the database of their first use;
  // a statement is prepared again when a record of another database uses it. All storage operations
  // run on one thread at a time (or under the caller's lock). Every failure is logged; where the user
  // should hear of it (always for load and insert, when verbose for update and delete) it is also
  // written to *failure when one is given.
  static std::optional<QSOObject> initWithPrimaryKey(qint64 primaryKey, sqlite3* database,
                                                     StorageFailure* failure = nullptr);
  bool insertIntoDatabase(sqlite3* database, StorageFailure* failure = nullptr);
  // false also when no row has the record's key: nothing was updated.
  bool updateDatabaseVerbose(bool verbose, StorageFailure* failure = nullptr);
  bool deleteFromDatabaseVerbose(bool verbose, StorageFailure* failure = nullptr);
  static void finalizeStatements();
  static bool vacuum(sqlite3* database);

 private:
  struct TextField {
    const char* name;
    QString QSOObject::*member;
  };
  // The text fields in declaration order, and one by name.
  static const std::vector<TextField>& textFields();
  static QString QSOObject::*textMember(const char* name);

  void bindColumns(sqlite3_stmt* statement) const;
  void readColumns(sqlite3_stmt* statement);

#define ZM_QSO_TEXT_MEMBER(name, setter) QString name##_;
  ZM_QSO_TEXT_FIELDS(ZM_QSO_TEXT_MEMBER)
#undef ZM_QSO_TEXT_MEMBER

  sqlite3* database_ = nullptr;
  qint64 primaryKey_ = 0;
  QDateTime qso_start_;
  QDateTime qso_done_;
  double power_ = 0;
  int srx_numeric_ = 0;
  int stx_numeric_ = 0;
  int dxcc_id_ = 0;
  double latitude_ = 0;
  double longitude_ = 0;
  double tx_frequency_ = 0;
  double rx_frequency_ = 0;
  double azimuth_ = 0;
  double elevation_ = 0;
  double distance_ = 0;
  int confirmed_by_ = 0;
  QString imageURLString_;

  struct Bare {};
  explicit QSOObject(Bare) {}
};

}  // namespace zm
