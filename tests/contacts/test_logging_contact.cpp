// Logging the log window's contact: one ADIF record appended to the own log per logging, the user
// notification, the hand-over by version, and failures reported as failures.

#include "tests/contacts/test_logwindow_support.h"

#include "contacts/LogWindowController.h"
#include "foundation/FileHelpers.h"

#include <QFile>

#include <gtest/gtest.h>

namespace zm {
namespace {

using test::LogWindowRig;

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

QString tempRecord() {
  QFile f(temporaryFilePath("zm_logged_qso.adi"));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("<missing>");
}

TEST(LoggingContact, EachLoggingAppendsOneRecord) {
  LogWindowRig rig;
  LogWindowController window(rig.services());
  fillContact(window.fields());
  ASSERT_TRUE(window.logWindow_LogIt());
  const QString first = rig.ownLog();
  EXPECT_EQ(first.count("<EOR>"), 1);
  EXPECT_EQ(first, tempRecord());
  EXPECT_TRUE(first.contains("<CALL:5>K1ABC"));
  EXPECT_TRUE(first.contains("<SAT_NAME:5>AO-91"));
  // Not handed to a logger that reads quotes: they are gone from the texts.
  EXPECT_TRUE(first.contains("said hi its fine")) << first.toStdString();
  EXPECT_EQ(window.fields().status, "QSO with K1ABC logged");
  ASSERT_EQ(rig.notifications.size(), 1u);
  EXPECT_TRUE(rig.notifications[0].startsWith("K1ABC Logged|QSO with K1ABC logged on AO-91 FM at "));

  ASSERT_TRUE(window.logWindow_LogIt());
  const QString both = rig.ownLog();
  EXPECT_EQ(both.count("<EOR>"), 2);
  EXPECT_TRUE(both.startsWith(first));
}

TEST(LoggingContact, UnwritableLogIsReportedAsFailure) {
  LogWindowRig rig;
  // The log folder is a plain file: nothing can be created in it.
  QFile blocker(rig.dir.path() + "/blocked");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  LogWindowServices services = rig.services();
  services.logPath = rig.dir.path() + "/blocked";
  LogWindowController window(std::move(services));
  fillContact(window.fields());
  EXPECT_FALSE(window.logWindow_LogIt());
  EXPECT_EQ(window.fields().status, "QSO with K1ABC not logged: Zelmora.ADI not written");
  ASSERT_EQ(rig.notifications.size(), 1u);
  EXPECT_TRUE(rig.notifications[0].startsWith("K1ABC Not Logged|"));

  // The logger still takes it, and the status says where it went.
  rig.lorvex->running = true;
  rig.lorvex->version = "6.16";
  EXPECT_TRUE(window.logWindow_LogIt());
  EXPECT_EQ(rig.lorvex->posts.size(), 1u);
  EXPECT_EQ(window.fields().status, "QSO with K1ABC sent to Lorvex, not written to Zelmora.ADI");
}

TEST(LoggingContact, WindowWithoutCallLogsNothing) {
  LogWindowRig rig;
  rig.lorvex->running = true;
  rig.lorvex->version = "6.16";
  LogWindowController window(rig.services());
  fillContact(window.fields());
  window.fields().call.clear();
  EXPECT_FALSE(window.logWindow_LogIt());
  EXPECT_EQ(window.fields().status, "No call to log");
  EXPECT_EQ(rig.ownLog(), "");
  EXPECT_TRUE(rig.notifications.empty());
  EXPECT_TRUE(rig.lorvex->posts.empty());
  EXPECT_TRUE(rig.lorvex->imports.empty());
}

TEST(LoggingContact, HandOverFollowsTheLoggersVersion) {
  struct Case {
    const char* version;
    bool notification;
  };
  for (const Case& c : {Case{"6.16", true}, Case{"6.2", true}, Case{"6.15", false}, Case{"6.100", false}}) {
    SCOPED_TRACE(c.version);
    LogWindowRig rig;
    rig.lorvex->running = true;
    rig.lorvex->version = c.version;
    LogWindowController window(rig.services());
    fillContact(window.fields());
    ASSERT_TRUE(window.logWindow_LogIt());
    const QString appended = rig.ownLog();
    if (c.notification) {
      ASSERT_EQ(rig.lorvex->posts.size(), 1u);
      EXPECT_EQ(rig.lorvex->posts[0].first, "K1ABC");
      EXPECT_EQ(rig.lorvex->posts[0].second, appended);
      EXPECT_TRUE(appended.contains("said \"hi\" it's fine"));
      EXPECT_TRUE(rig.lorvex->imports.empty());
    } else {
      ASSERT_EQ(rig.lorvex->imports.size(), 1u);
      EXPECT_EQ(rig.lorvex->imports[0], appended);
      EXPECT_TRUE(appended.contains("said hi its fine"));
      EXPECT_TRUE(rig.lorvex->posts.empty());
    }
    EXPECT_EQ(window.fields().status, "QSO with K1ABC sent to Lorvex");
  }
}

TEST(LoggingContact, RefusedImportIsNotReportedAsSent) {
  LogWindowRig rig;
  rig.lorvex->running = true;
  rig.lorvex->version = "6.10";
  rig.lorvex->importSucceeds = false;
  LogWindowController window(rig.services());
  fillContact(window.fields());
  EXPECT_TRUE(window.logWindow_LogIt());
  EXPECT_EQ(window.fields().status, "QSO with K1ABC logged");
}

TEST(LoggingContact, RecordTakesTheLookupStateAndTimes) {
  LogWindowRig rig;
  LogWindowController window(rig.services());
  fillContact(window.fields());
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

  window.fields().call = "K1ABC";
  window.logWindow_Lookup();  // found in the cache: position and postal country kept for logging
  fillContact(window.fields());
  window.fields().power = "50";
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
