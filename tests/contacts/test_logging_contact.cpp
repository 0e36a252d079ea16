// Logging the log window's contact: one ADIF record appended to the own log per logging, the user
// notification, the hand-over by version, and failures reported as failures.

#include "tests/contacts/test_logwindow_support.h"
#include "tests/support/LogCapture.h"

#include "contacts/control/LogWindowController.h"
#include "foundation/FileHelpers.h"

#include <QFile>

#include <gtest/gtest.h>


namespace zm {
namespace {

using test::LogWindowRig;

// Each test fills the log window's fields, calls logWindow_LogIt() and then compares the places a
// contact can reach: the own log file, the user notifications and the logger, which records posts
// and imports separately. The rig supplies all of these, so a test sets the logger's state and
// version first and reads the results afterwards. These values leave the time and the power alone,
// and tests that do a lookup first fill the fields again after it. The comment text holds both
// kinds of quote because their treatment depends on the way the record is handed over.
void fillContact(LogWindowFields& f) {
  f.call = "K1ABC";
  f.firstName = "Anna";
  f.satellite = "AO-91";
  f.mode = "FM";
  f.up = "435.25000";
  f.down = "145.96000";
  f.rsts = "59";
  f.rstr = "57";
  f.comments = "said \"hi\" it's fine";
}

// The staging file has one fixed name in the temporary folder, so the answer is about the latest
// logging only.
bool stagedRecordLeft() { return QFile::exists(temporaryFilePath("zm_logged_qso.adi")); }

TEST(LoggingContact, EachLoggingAppendsOneRecord) {
  LogWindowRig rig;
  LogWindowController window = rig.controller();
  fillContact(window.fields());
  ASSERT_TRUE(window.logWindow_LogIt());
  const QString first = rig.ownLog();
  EXPECT_EQ(first.count("<EOR>"), 1);
  // The record staged in the temporary folder is gone once read.
  EXPECT_FALSE(stagedRecordLeft());
  // ADIF puts the length of the value in the tag: "K1ABC" has five characters, hence CALL:5.
  EXPECT_TRUE(first.contains("<CALL:5>K1ABC"));
  EXPECT_TRUE(first.contains("<SAT_NAME:5>AO-91"));
  // Not handed to a logger that reads quotes: they are gone from the texts.
  EXPECT_TRUE(first.contains("said hi its fine")) << first.toStdString();
  EXPECT_EQ(window.fields().status, "QSO with K1ABC logged");
  ASSERT_EQ(rig.notes().size(), 1u);
  EXPECT_TRUE(rig.notes()[0].startsWith("K1ABC Logged|QSO with K1ABC logged on AO-91 FM at "));

  // Nothing was edited in between: logging the same contact again is not treated as a duplicate
  // and adds a second record.
  ASSERT_TRUE(window.logWindow_LogIt());
  const QString both = rig.ownLog();
  EXPECT_EQ(both.count("<EOR>"), 2);
  // The earlier text is still the start of the file, so the record was appended and the log not
  // rewritten.
  EXPECT_TRUE(both.startsWith(first));
}

TEST(LoggingContact, BlankCallIsNoCall) {
  LogWindowRig rig;
  // With a logger at hand, the empty import list at the end shows that a blank call stops the
  // hand-over too.
  rig.lorvex->installed = true;
  LogWindowController window = rig.controller();
  fillContact(window.fields());
  // Spaces and a tab count as blank, just like an empty field.
  window.fields().call = "  \t ";
  EXPECT_FALSE(window.logWindow_LogIt());
  EXPECT_EQ(window.fields().status, "No call to log");
  // The log file is not even created, so the call is checked before the log is opened.
  EXPECT_FALSE(QFile::exists(rig.logPath + "/Zelmora.ADI"));
  EXPECT_TRUE(rig.notes().empty());
  EXPECT_TRUE(rig.lorvex->imports.empty());
}

TEST(LoggingContact, PrefillPlaceholdersAreNotLogged) {
  struct Case {
    const char* satellite;
    const char* mode;
    const char* expectedMode;
    bool satelliteContact;
  };
  // Satellite and mode are judged separately. "AO-91" with "NoMap" keeps the satellite and loses
  // only the mode, while "NoSat" with "FM" keeps the mode and loses the satellite.
  const Case cases[] = {
      {"NoSat", "NoChan", nullptr, false},
      {"AO-91", "NoMap", nullptr, true},
      {"AO-91", "NocMode", nullptr, true},
      {"NoSat", "FM", "<MODE:2>FM", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.satellite) + " " + c.mode);
    LogWindowRig rig;
    LogWindowController window = rig.controller();
    fillContact(window.fields());
    window.fields().satellite = c.satellite;
    window.fields().mode = c.mode;
    ASSERT_TRUE(window.logWindow_LogIt());
    const QString record = rig.ownLog();
    EXPECT_FALSE(record.contains("NoSat", Qt::CaseInsensitive)) << record.toStdString();
    EXPECT_FALSE(record.contains("NoChan", Qt::CaseInsensitive));
    EXPECT_FALSE(record.contains("NoMap", Qt::CaseInsensitive));
    EXPECT_FALSE(record.contains("NocMode", Qt::CaseInsensitive));
    // Checks both directions: without an expected mode the tag must be missing altogether, not
    // present with an empty value.
    EXPECT_EQ(record.contains("<MODE:"), c.expectedMode != nullptr);
    if (c.expectedMode) {
      EXPECT_TRUE(record.contains(c.expectedMode));
    }
    // The satellite name and the propagation mode are written together, side by side in this
    // order.
    EXPECT_EQ(record.contains("<SAT_NAME:5>AO-91<PROP_MODE:3>SAT"), c.satelliteContact);
    // Without a satellite there must be no propagation mode of any kind, which the combined check
    // above would not notice.
    EXPECT_EQ(record.contains("<PROP_MODE:"), c.satelliteContact);
  }
}

TEST(LoggingContact, EditedTimeIsTheContactsTime) {
  LogWindowRig rig;
  LogWindowController window = rig.controller();
  window.fields().call = "K1ABC";
  window.logWindow_Lookup();  // the prefill shows the lookup's time
  fillContact(window.fields());
  const QString shown = window.fields().utc;
  // Eight digits for the date, a space and six for the time make 15 characters.
  ASSERT_EQ(shown.size(), 15);
  EXPECT_FALSE(window.editedContactTime().has_value()) << "the prefill is no edit";

  window.fields().utc = "20240115 123456";
  ASSERT_TRUE(window.logWindow_LogIt());
  // An edited time serves as both start and end of the contact, so all four fields come from the
  // one text.
  EXPECT_TRUE(rig.ownLog().contains("<QSO_DATE:8>20240115<TIME_ON:6>123456<QSO_DATE_OFF:8>20240115<TIME_OFF:6>123456"))
      << rig.ownLog().toStdString();
  // The notification shortens the time to month, day, hour and minute: 20240115 123456 becomes
  // 01-15 12:34.
  EXPECT_TRUE(rig.notes().back().endsWith(" at 01-15 12:34 UTC")) << rig.notes().back().toStdString();

  // A time that does not read is refused rather than replaced by the time of the click.
  test::LogCapture log;
  window.fields().utc = "2024-01-15 12:34";
  EXPECT_FALSE(window.logWindow_LogIt());
  EXPECT_EQ(window.fields().status, "UTC time not readable, use yyyyMMdd HHmmss");
  EXPECT_TRUE(log.contains("logWindow_LogIt:unreadable UTC time:[2024-01-15 12:34]"));
  // Still the single record of the first logging: the refused one wrote nothing.
  EXPECT_EQ(rig.ownLog().count("<EOR>"), 1);

  // Back to the prefill, or emptied: the lookup's time and the click's, as before.
  for (const QString& utc : {shown, QString()}) {
    window.fields().utc = utc;
    // This builds the record without logging it, so the loop adds nothing to the log.
    const QSOObject qso = window.fillInQSO(0);
    EXPECT_EQ(qso.qso_start(), *window.lastLookupTime());
    // The start is the lookup's time and the end is taken when the record is built, so the end can
    // equal the start but not precede it.
    EXPECT_GE(qso.qso_done(), qso.qso_start());
  }
}

TEST(LoggingContact, UnwritableLogIsReportedAsFailure) {
  LogWindowRig rig;
  // The log folder is a plain file: nothing can be created in it.
  QFile blocker(rig.dir.path() + "/blocked");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  LogWindowServices services = rig.services();
  // Changed before the services are moved into the controller, which then works with this path.
  services.logPath = rig.dir.path() + "/blocked";
  LogWindowController window = rig.controller(std::move(services));
  fillContact(window.fields());
  EXPECT_FALSE(window.logWindow_LogIt());
  EXPECT_EQ(window.fields().status, "QSO with K1ABC not logged: Zelmora.ADI not written");
  // A failed logging also notifies the user, once and with a title of its own.
  ASSERT_EQ(rig.notes().size(), 1u);
  EXPECT_TRUE(rig.notes()[0].startsWith("K1ABC Not Logged|"));

  // The logger still takes it, and the status says where it went.
  rig.lorvex->running = true;
  rig.lorvex->version = "6.16";
  // One destination is enough for success. The own log still fails here, but the logger accepts
  // the record, so the result is true and the status names both outcomes.
  EXPECT_TRUE(window.logWindow_LogIt());
  EXPECT_EQ(rig.lorvex->posts.size(), 1u);
  EXPECT_EQ(window.fields().status, "QSO with K1ABC sent to Lorvex, not written to Zelmora.ADI");
}

TEST(LoggingContact, WindowWithoutCallLogsNothing) {
  LogWindowRig rig;
  // A running logger of a version that takes posts: the empty lists below come from the missing
  // call, not from a logger that was unavailable.
  rig.lorvex->running = true;
  rig.lorvex->version = "6.16";
  LogWindowController window = rig.controller();
  fillContact(window.fields());
  window.fields().call.clear();
  EXPECT_FALSE(window.logWindow_LogIt());
  EXPECT_EQ(window.fields().status, "No call to log");
  EXPECT_EQ(rig.ownLog(), "");
  EXPECT_TRUE(rig.notes().empty());
  EXPECT_TRUE(rig.lorvex->posts.empty());
  EXPECT_TRUE(rig.lorvex->imports.empty());
}

TEST(LoggingContact, HandOverFollowsTheLoggersVersion) {
  struct Case {
    const char* version;
    bool notification;
  };
  // Versions compare as decimal numbers, not part by part. 6.2 is above 6.16 and gets the
  // notification, while 6.100 equals 6.1 and falls below it; 6.15 and 6.16 mark the two sides of
  // the limit.
  for (const Case& c : {Case{"6.16", true}, Case{"6.2", true}, Case{"6.15", false}, Case{"6.100", false}}) {
    SCOPED_TRACE(c.version);
    LogWindowRig rig;
    rig.lorvex->running = true;
    rig.lorvex->version = c.version;
    LogWindowController window = rig.controller();
    fillContact(window.fields());
    ASSERT_TRUE(window.logWindow_LogIt());
    const QString appended = rig.ownLog();
    if (c.notification) {
      ASSERT_EQ(rig.lorvex->posts.size(), 1u);
      EXPECT_EQ(rig.lorvex->posts[0].first, "K1ABC");
      // The logger gets exactly the text that was appended to the own log, so quotes kept for the
      // one are kept in the other.
      EXPECT_EQ(rig.lorvex->posts[0].second, appended);
      EXPECT_TRUE(appended.contains("said \"hi\" it's fine"));
      EXPECT_TRUE(rig.lorvex->imports.empty());
    } else {
      ASSERT_EQ(rig.lorvex->imports.size(), 1u);
      EXPECT_EQ(rig.lorvex->imports[0], appended);
      // The import route drops both kinds of quote, in the own log as well.
      EXPECT_TRUE(appended.contains("said hi its fine"));
      EXPECT_TRUE(rig.lorvex->posts.empty());
    }
    EXPECT_EQ(window.fields().status, "QSO with K1ABC sent to Lorvex");
  }
}

TEST(LoggingContact, RefusedImportIsNotReportedAsSent) {
  LogWindowRig rig;
  rig.lorvex->running = true;
  // 6.10 is below 6.16, so this contact goes by import, the route that is made to fail here.
  rig.lorvex->version = "6.10";
  rig.lorvex->importSucceeds = false;
  LogWindowController window = rig.controller();
  fillContact(window.fields());
  // The own log took the record, so logging still counts as done; only the status leaves out the
  // logger.
  EXPECT_TRUE(window.logWindow_LogIt());
  EXPECT_EQ(window.fields().status, "QSO with K1ABC logged");
}

TEST(LoggingContact, RecordTakesTheLookupStateAndTimes) {
  LogWindowRig rig;
  LogWindowController window = rig.controller();
  fillContact(window.fields());
  // An empty power text becomes 0 in the record instead of blocking it.
  window.fields().power = "";
  // No lookup since start: no start time.
  QSOObject first = window.fillInQSO(0);
  EXPECT_FALSE(first.qso_start().isValid());
  EXPECT_TRUE(first.qso_done().isValid());
  EXPECT_EQ(first.power(), 0.0);
  EXPECT_DOUBLE_EQ(first.tx_frequency(), 435.25);
  EXPECT_DOUBLE_EQ(first.rx_frequency(), 145.96);
  EXPECT_EQ(first.dxcc_id(), 0) << "no reference data: DXCC 0";
  EXPECT_TRUE(first.my_rig().isEmpty());

  // The lookup works on the call field. Its results stay in the controller, so filling the fields
  // again below does not lose the position.
  window.fields().call = "K1ABC";
  window.logWindow_Lookup();  // found in the cache: position and postal country kept for logging
  fillContact(window.fields());
  window.fields().power = "50";
  // The argument is the logger's version. At 6.16 the comment keeps its quotes, as the last check
  // shows.
  QSOObject second = window.fillInQSO(6.16);
  ASSERT_TRUE(window.lastLookupTime().has_value());
  EXPECT_EQ(second.qso_start(), *window.lastLookupTime());
  EXPECT_NEAR(second.latitude(), 41.7621, 1e-4);
  EXPECT_EQ(second.postal_country(), "United States");
  EXPECT_EQ(second.power(), 50.0);
  EXPECT_EQ(second.comments(), "said \"hi\" it's fine");
}

}  // namespace
}  // namespace zm
