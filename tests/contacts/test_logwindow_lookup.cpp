// The log window's lookup road: cached callbook replies in service order, the sibling logger's
// refresh with the delayed second look, the QK2Q web request, the prefill and the clear button.

#include "tests/app/ShellFixture.h"
#include "tests/contacts/test_logwindow_support.h"

#include "contacts/control/LogWindowController.h"
#include "contacts/lookup/CacheFile.h"
#include "foundation/AdifModeTables.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/VirtualScheduler.h"
#include "tests/support/LogCapture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace zm {
namespace {

using test::LogWindowRig;

// One cached-reply lookup: typed goes into the call field as the operator would enter it,
// callField is what that field must hold afterwards, and the rest are values expected from the
// reply file that answered.
struct CacheCase {
  const char* typed;
  const char* callField;
  const char* firstName;
  const char* city;
  const char* postalCountry;
  double latitude;
};

// The call field keeps the full call in upper case while the file is chosen by the base call:
// "ve3/k1abc" becomes VE3/K1ABC in the window yet is answered by the K1ABC file. The rig hands
// over no country or geolocation data, so the expected latitude can only come from the cached
// reply.
TEST(LogWindowLookup, FindsTheBaseCallsCachedReplyInServiceOrder) {
  const CacheCase cases[] = {
      // In the QRZ cache (also in the HamCall and QK2Q caches, which are never reached).
      {"k1abc", "K1ABC", "Anna M", "West Hartford", "United States", 41.7621},
      // A portable call looks up the file of its base call.
      {"ve3/k1abc", "VE3/K1ABC", "Anna M", "West Hartford", "United States", 41.7621},
      // Only the QK2Q reply describes it: the QRZ error file and three missing files come first.
      {"W1AW", "W1AW", "Hiram", "Newington", "USA", 41.7147},
  };
  for (const CacheCase& c : cases) {
    SCOPED_TRACE(c.typed);
    // A new rig for each case gives a new copy of the cache and empty request lists, so the checks
    // on web requests and logger lookups below speak for this case alone.
    LogWindowRig rig;
    LogWindowController window = rig.controller();
    window.fields().call = c.typed;
    window.logWindow_Lookup();
    EXPECT_EQ(window.fields().call, c.callField);
    EXPECT_EQ(window.fields().firstName, c.firstName);
    EXPECT_EQ(window.fields().city, c.city);
    EXPECT_EQ(window.logPostalCountry(), c.postalCountry);
    EXPECT_NEAR(window.logLatitude(), c.latitude, 1e-4);
    EXPECT_TRUE(window.lastLookupTime().has_value());
    EXPECT_TRUE(rig.urls.empty()) << "a cache hit makes no web request";
    EXPECT_TRUE(rig.lorvex->lookups.empty());
    EXPECT_FALSE(window.fields().picture.isNull()) << "the flag (or its stand-in) is shown";
  }
}

// The satellite text is a marker: if it survives, the lookup gave up before refilling the window,
// and the unset lookup time shows that no lookup was counted.
TEST(LogWindowLookup, EmptyCallOnlyBeeps) {
  LogWindowRig rig;
  LogWindowController window = rig.controller();
  window.fields().satellite = "kept";
  window.logWindow_Lookup();
  EXPECT_EQ(rig.desk.beeps(), 1);
  EXPECT_FALSE(window.lastLookupTime().has_value());
  EXPECT_EQ(window.fields().satellite, "kept");
}

TEST(LogWindowLookup, RefusedCallsAreMissesAndNeverLeaveTheCacheFolder) {
  LogWindowRig rig;
  LogWindowController window = rig.controller();
  // One object serves all the refused calls, since a miss is judged by the return value alone.
  QSOObject qso;
  // A non-identifying word, and texts that would name a file elsewhere.
  for (const char* call : {"", "QRP", "../K1ABC", "..", "K1ABC/../W1AW"}) {
    SCOPED_TRACE(call);
    EXPECT_FALSE(window.cacheLookup(call, &qso));
  }
  // A missing result object is a miss even for a call that is cached. The line after it finds the
  // same call with an object, which proves that the refusals above come from the call text and not
  // from an empty cache.
  EXPECT_FALSE(window.cacheLookup("K1ABC", nullptr));
  EXPECT_TRUE(window.cacheLookup("K1ABC", &qso));
}

// Each case puts something unreadable where the first service's reply for K1ABC should be. The
// lookup must log one line about it and go on to the next service instead of ending there.
TEST(LogWindowLookup, HostileCacheFilesAreMissesThatNeverBlock) {
  struct Case {
    const char* name;
    std::function<bool(const QString& path)> make;
    const char* logged;
  };
  const Case cases[] = {
      // A named pipe would hold the main thread until a writer came.
      {"named pipe", [](const QString& path) { return mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
       "cacheLookup:not a regular file:["},
      {"folder", [](const QString& path) { return QDir().mkpath(path); }, "cacheLookup:not a regular file:["},
      // Far beyond any reply: refused unread rather than parsed on the main thread.
      {"giant", [](const QString& path) {
         // One byte past the limit named in the expected log text: 1048576 + 1 = 1048577. Resizing
         // sets the length without writing any content.
         QFile f(path);
         return f.open(QIODevice::WriteOnly) && f.resize(kMaxCallbookReplyBytes + 1);
       },
       "cacheLookup:file larger than 1048576 bytes:["},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogWindowRig rig;
    const QString qrzFile = rig.cachePath + "/Cached QRZ XML/K1ABC.xml";
    // The real reply has to go first: neither a pipe nor a folder can be made at a path that is
    // already taken. The assertion also proves that the fixture had a file there to replace.
    ASSERT_TRUE(QFile::remove(qrzFile));
    ASSERT_TRUE(c.make(qrzFile));
    LogWindowController window = rig.controller();
    test::LogCapture log;
    QSOObject qso;
    qso.setCall("K1ABC");
    // The QRZ file is passed over; the HamCall reply of the same call answers.
    EXPECT_TRUE(window.cacheLookup("K1ABC", &qso));
    EXPECT_EQ(log.count(c.logged), 1);
    EXPECT_FALSE(qso.city().isEmpty());
  }
}

TEST(LogWindowLookup, WebRequestWhenTheLoggerIsNotRunning) {
  LogWindowRig rig;
  QFile sorry(QString(ZM_FIXTURES_DIR) + "/contacts/callbook/qk2q_sorry.txt");
  ASSERT_TRUE(sorry.open(QIODevice::ReadOnly));
  // The reply is set before the lookup because the rig's fetch hands out whatever webReply holds
  // when it is called. Its three parts are the success flag, the body and the error text.
  rig.webReply = {true, sorry.readAll(), {}};
  LogWindowController window = rig.controller();
  window.fields().call = "k9zzz";
  window.logWindow_Lookup();
  // The spinner still runs here even if the fetch has already returned, because the answer reaches
  // the window only when the main queue is pumped. Hence the order below: wait for the request to
  // end, then pump, then check.
  EXPECT_TRUE(window.fields().progressSpinning);
  window.waitForWebRequest();
  mainQueue().pump();
  ASSERT_EQ(rig.urls.size(), 1u);
  EXPECT_EQ(rig.urls[0], "https://www.qk2q.com/perl/bramble.pl?callsign=K9ZZZ&source=bramble");
  EXPECT_TRUE(window.fields().comments.contains("K9ZZZ")) << window.fields().comments.toStdString();
  EXPECT_FALSE(window.fields().progressSpinning);
  EXPECT_TRUE(rig.desk.alerts().empty());
}

TEST(LogWindowLookup, WebReplyFillsTheWindowButNotThePosition) {
  LogWindowRig rig;
  QFile reply(QString(ZM_FIXTURES_DIR) + "/contacts/callbook/qk2q_w1aw.xml");
  ASSERT_TRUE(reply.open(QIODevice::ReadOnly));
  rig.webReply = {true, reply.readAll(), {}};
  // W1AW is answered from this file in the cache test above. Left in place it would be a hit, and
  // the web reply would never be asked for.
  QFile::remove(rig.cachePath + "/Cached QK2Q XML/W1AW.xml");
  LogWindowController window = rig.controller();
  window.fields().call = "W1AW";
  window.logWindow_Lookup();
  window.waitForWebRequest();
  mainQueue().pump();
  EXPECT_EQ(window.fields().city, "Newington");
  // The cached reply for this station sets latitude 41.7147, but the same station from the web
  // leaves the position at zero.
  EXPECT_EQ(window.logLatitude(), 0.0);
}

TEST(LogWindowLookup, OversizedWebReplyIsRefused) {
  LogWindowRig rig;
  // The request itself succeeds, so only the size of the body, one byte over the limit, can cause
  // the alert. The empty comments field below shows that none of the body was displayed.
  rig.webReply = {true, QByteArray(kMaxCallbookReplyBytes + 1, 'x'), {}};
  LogWindowController window = rig.controller();
  window.fields().call = "K9ZZZ";
  window.logWindow_Lookup();
  window.waitForWebRequest();
  mainQueue().pump();
  ASSERT_EQ(rig.desk.alerts().size(), 1u);
  EXPECT_EQ(rig.desk.alerts()[0], "Connection failed|Error: reply too large");
  EXPECT_FALSE(window.fields().progressSpinning);
  EXPECT_TRUE(window.fields().comments.isEmpty());
}

TEST(LogWindowLookup, FailedWebRequestAlertsAndStopsTheSpinner) {
  LogWindowRig rig;
  rig.webReply = {false, {}, "Timeout was reached"};
  LogWindowController window = rig.controller();
  window.fields().call = "K9ZZZ";
  window.logWindow_Lookup();
  window.waitForWebRequest();
  mainQueue().pump();
  ASSERT_EQ(rig.desk.alerts().size(), 1u);
  EXPECT_EQ(rig.desk.alerts()[0], "Connection failed|Error: Timeout was reached");
  EXPECT_FALSE(window.fields().progressSpinning);
}

// Unencoded, the ampersand in "K1A&B C" would end the callsign parameter after K1A. It becomes %26
// and the space %20. The base address ends in a slash, and the result must not double it.
TEST(LogWindowLookup, RequestAddressEncodesTheCall) {
  EXPECT_EQ(qk2qRequestAddress("http://127.0.0.1:8080/", "K1A&B C"),
            "http://127.0.0.1:8080/perl/bramble.pl?callsign=K1A%26B%20C&source=bramble");
}

// Runs the delayed second look on a clock that moves only when a test advances it. The destructor
// empties the main queue while the rig still exists, then takes the clock out of use before it is
// destroyed. The clock is declared before the rig, so it also outlives it.
class LogWindowLorvexLookup : public ::testing::Test {
 protected:
  LogWindowLorvexLookup() { setScheduler(&clock); }
  ~LogWindowLorvexLookup() override {
    mainQueue().pump();
    setScheduler(nullptr);
  }
  VirtualScheduler clock;
  LogWindowRig rig;
};

TEST_F(LogWindowLorvexLookup, MissAsksTheLoggerTwiceAndLooksAgainOneSecondLater) {
  rig.lorvex->running = true;
  // The logger writes its reply into the cache when asked.
  rig.lorvex->onLookup = [this](const QString&) {
    // The double records a call before it runs this hook, so the count is 1 on the first ask and 2
    // on the second. Writing the file only on the second ask makes the first search of the cache
    // miss.
    if (rig.lorvex->lookups.size() < 2) return;
    QFile::copy(QString(ZM_FIXTURES_DIR) + "/contacts/callbook/qrz_k1abc.xml", rig.cachePath + "/Cached QRZ XML/N0NEW.xml");
  };
  LogWindowController window = rig.controller();
  window.fields().lookupInLorvex = true;
  window.fields().call = "n0new";
  window.logWindow_Lookup();
  EXPECT_EQ(rig.lorvex->lookups, (std::vector<QString>{"N0NEW", "N0NEW"}));
  EXPECT_EQ(window.fields().status, "Not found in cache");
  EXPECT_TRUE(window.fields().firstName.isEmpty());
  // The reply file already exists, yet the window must not change before the second is over:
  // nothing at 0.9, the answer at 0.9 + 0.2 = 1.1.
  clock.advance(0.9);
  mainQueue().pump();
  EXPECT_EQ(window.fields().status, "Not found in cache");
  clock.advance(0.2);
  mainQueue().pump();
  EXPECT_EQ(window.fields().status, "");
  EXPECT_EQ(window.fields().firstName, "Anna M");
  EXPECT_EQ(window.logPostalCountry(), "United States");
  EXPECT_TRUE(rig.urls.empty());
}

// No hook is set, so the logger is asked but never writes a reply. A running logger also rules out
// the web request, even after the second look fails.
TEST_F(LogWindowLorvexLookup, StillMissingAfterTheSecondMeansNotFound) {
  rig.lorvex->running = true;
  LogWindowController window = rig.controller();
  window.fields().call = "N0NEW";
  window.logWindow_Lookup();
  EXPECT_EQ(rig.lorvex->lookups.size(), 1u) << "with the box off only the step after the miss asks";
  clock.advance(1.0);
  mainQueue().pump();
  EXPECT_EQ(window.fields().status, "Not found");
  EXPECT_TRUE(rig.urls.empty());
}

TEST_F(LogWindowLorvexLookup, ANewLookupWithinTheSecondDropsTheFirstCallsAnswer) {
  rig.lorvex->running = true;
  rig.lorvex->onLookup = [this](const QString&) {
    // The second call's ask runs this hook too, but QFile::copy does not overwrite, so the file
    // from the first ask stays as it is and N0OTH never gets one.
    QFile::copy(QString(ZM_FIXTURES_DIR) + "/contacts/callbook/qrz_k1abc.xml", rig.cachePath + "/Cached QRZ XML/N0NEW.xml");
  };
  LogWindowController window = rig.controller();
  window.fields().call = "N0NEW";
  window.logWindow_Lookup();
  // The first call's second look is due at 1.0 and the second call's at 0.5 + 1.0 = 1.5. At 0.5 +
  // 0.6 = 1.1 the first has come due and must change nothing; at 1.6 the second has run and finds
  // no file.
  clock.advance(0.5);
  window.fields().call = "N0OTH";
  window.logWindow_Lookup();
  // The first call's reply is in the cache now, but the window shows the second call.
  clock.advance(0.6);
  mainQueue().pump();
  EXPECT_TRUE(window.fields().firstName.isEmpty());
  EXPECT_EQ(window.fields().status, "Not found in cache");
  clock.advance(0.5);
  mainQueue().pump();
  EXPECT_EQ(window.fields().status, "Not found");
  EXPECT_TRUE(window.fields().firstName.isEmpty());
  EXPECT_EQ(window.fields().call, "N0OTH");
}

class LogWindowPrefill : public test::ShellTest {
 protected:
  test::RecordingLogWindowDesk desk;
  test::RecordingLogWindowView view;
  Notifications notifications;
};

// The uplink is the radio's value plus the channel's offset: 35.25 + 400 = 435.25000. The downlink
// has no offset set here and stays 145.96000. Angles are rounded to two decimals, so 123.456 shows
// as 123.46. The site's longitude counts west as positive: 72.7272 gives the locator FN31pr, which
// lies west of Greenwich.
TEST_F(LogWindowPrefill, TakesSatelliteChannelRadioRotorAndSite) {
  // Built before any window is filled, so that the channel modes below can be turned into log
  // modes.
  buildADIFModeTables();
  struct Case {
    const char* cMode;
    const char* mode;
  };
  // Two placeholders tell the failures apart: a mode without a mapping gives NoMap, an empty one
  // NocMode. A third, NoChan, stands for having no channel at all and is checked after the loop.
  const Case cases[] = {{"Beacon", "CW"}, {"T_CW", "CW"}, {"B_FM", "FM"}, {"UNKNOWN", "NoMap"}, {"", "NocMode"}};
  shell->state.mVFO().up = 35.25;
  shell->state.mVFO().down = 145.96;
  shell->state.getSiteRec().rotor_az = 123.456;
  shell->state.getSiteRec().rotor_el = 7.0;
  shell->state.getSiteRec().setPosition(41.7147, 72.7272, 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cMode);
    auto sat = test::satWithChannel("AO-91");
    sat->modes()->front()->cMode = QString(c.cMode);
    sat->modes()->front()->txVrtrUp = 400.0;
    shell->state.setMainSatObj(sat);
    LogWindowServices services;
    services.shell = &shell->state;
    LogWindowController window(std::move(services), desk, view, notifications);
    window.logWindow_setSatAndSiteValues();
    const LogWindowFields& f = window.fields();
    EXPECT_EQ(f.satellite, "AO-91");
    EXPECT_EQ(f.mode, c.mode);
    EXPECT_EQ(f.up, "435.25000");
    EXPECT_EQ(f.down, "145.96000");
    EXPECT_EQ(f.azimuth, "123.46");
    EXPECT_EQ(f.elevation, "7.00");
    EXPECT_EQ(f.myGrid, "FN31pr");
    EXPECT_EQ(f.utc.size(), 15);
  }
  // No main satellite: no channel, the VFO values without offsets.
  shell->state.setMainSatObj(nullptr);
  LogWindowServices services;
  services.shell = &shell->state;
  LogWindowController window(std::move(services), desk, view, notifications);
  window.logWindow_setSatAndSiteValues();
  EXPECT_EQ(window.fields().satellite, "NoSat");
  EXPECT_EQ(window.fields().mode, "NoChan");
  EXPECT_EQ(window.fields().up, "35.25000");
}

TEST(LogWindowClear, OptionKeyAlsoEmptiesTheCall) {
  for (bool option : {false, true}) {
    SCOPED_TRACE(option);
    test::RecordingLogWindowDesk desk;
    desk.optionKey = option;
    test::RecordingLogWindowView view;
    Notifications notifications;
    LogWindowController window(LogWindowServices{}, desk, view, notifications);
    // A reference into the controller, so the checks after the clear see its effect. What
    // describes the other station goes; the operator's own locator, sent report and power stay for
    // the next contact.
    LogWindowFields& f = window.fields();
    f.call = "K1ABC";
    f.firstName = "Anna";
    f.country = "United States";
    f.status = "x";
    f.myGrid = "FN31pr";
    f.rsts = "59";
    f.power = "50";
    f.picture = QImage(4, 4, QImage::Format_RGB32);
    window.logWindow_clear();
    EXPECT_EQ(f.call.isEmpty(), option);
    EXPECT_TRUE(f.firstName.isEmpty() && f.country.isEmpty() && f.status.isEmpty());
    EXPECT_TRUE(f.picture.isNull());
    EXPECT_EQ(f.myGrid, "FN31pr");
    EXPECT_EQ(f.rsts, "59");
    EXPECT_EQ(f.power, "50");
  }
}

// The text is read as a decimal number, not as parts of a version: "7.0.1" stops at the second
// point and gives 7.0, "6.100" equals 6.1, and text without a leading number gives 0.0.
TEST(LogWindowVersion, LeadingDecimalNumber) {
  const std::pair<const char*, double> cases[] = {
      {"6.16", 6.16}, {"6.2", 6.2}, {"7.0.1", 7.0}, {"6.100", 6.1}, {"", 0.0}, {"beta", 0.0}, {"12", 12.0}};
  for (const auto& [text, value] : cases) EXPECT_DOUBLE_EQ(leadingVersionNumber(text), value) << text;
  // Together these two lines place the threshold above 6.1 and no higher than 6.2.
  EXPECT_GE(leadingVersionNumber("6.2"), kLorvexNotificationVersion);
  EXPECT_LT(leadingVersionNumber("6.100"), kLorvexNotificationVersion);
}

}  // namespace
}  // namespace zm
