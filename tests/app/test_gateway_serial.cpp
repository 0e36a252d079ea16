// Repeater gateway: the bytes of push-to-talk and the channel wait against a pseudo-terminal
// controller, the switch, the announcement over the gateway, and the screenshot upload's command line.

#include "shell/Announcements.h"
#include "shell/Gateway.h"
#include "platform/speech.h"
#include "station/serial/SerialPort.h"
#include "tests/app/ShellFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PtyDevice.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <atomic>

namespace zm {
namespace {

using Bytes = test::PtyDevice::Bytes;

// Replies to each "RPA1" in turn from the script, then repeats its last entry.
void scriptCor(test::PtyDevice& dev, std::vector<std::string> replies) {
  // The handler is called after this function has returned and must keep counting between
  // requests, so the count sits in shared memory that every copy of the lambda sees.
  auto index = std::make_shared<size_t>(0);
  const std::string trigger = "RPA1\r";
  dev.onRequest(Bytes(trigger.begin(), trigger.end()), [replies, index](const Bytes&) {
    // Once the script is used up, the index stays at its last entry: with five replies the sixth
    // request gives min(5, 4) = 4. The script needs at least one reply, since size() - 1 wraps
    // round for an empty one and replies[0] would not exist.
    const std::string& r = replies[std::min(*index, replies.size() - 1)];
    ++*index;
    return Bytes(r.begin(), r.end());
  });
}

// Opens the pseudo-terminal's slave side as the gateway's port, so a test sees on the other side
// exactly what the gateway code writes. dev is a member and so exists before the constructor's
// body asks for its path.
class GatewaySerialTest : public ::testing::Test {
 protected:
  GatewaySerialTest() {
    fd = openSerialPort(QString::fromStdString(dev.slavePath()), 9600, kStopBitsOne, false, false, false);
  }
  // Runs before the members are destroyed, so the port is closed while the pseudo-terminal still
  // exists.
  ~GatewaySerialTest() override { closeSerialPort(fd, "Gateway"); }
  test::PtyDevice dev;
  // A constructor cannot use a fatal assertion, so each test checks the descriptor itself before
  // using it.
  int fd = -1;
  // Seconds on a made-up clock that moves on only when waitForCOR asks for the time, so its limit
  // is reached by the number of readings and not by real waiting.
  double virtualNow = 0;
};

TEST_F(GatewaySerialTest, PushToTalkBytes) {
  ASSERT_GE(fd, 0);
  pushToTalk(fd, true, false);
  pushToTalk(fd, false, false);
  // 38 bytes are both commands in full: keying sends 12 + 7 and releasing 12 + 7, carriage returns
  // counted. The device takes the bytes in on its own time, so the text is compared only after
  // they have arrived.
  ASSERT_TRUE(dev.waitForBytes(38, std::chrono::seconds(2)));
  EXPECT_EQ(dev.writtenText(), "CPA11111110\rRESPA0\rCPA11111110\rSETPA0\r");
  pushToTalk(-1, true, false);  // closed: nothing
}

TEST_F(GatewaySerialTest, ChannelWaitNeedsTwoFreeRepliesInARow) {
  ASSERT_GE(fd, 0);
  // The free reply in second place is cancelled by the busy one after it; only the fourth and
  // fifth make a pair. A wait that accepted one free reply, or counted free replies without
  // resetting, would stop before the fifth request.
  scriptCor(dev, {"1\r", "0\r", "1\r", "0\r", "0\r"});
  const CorWait w = waitForCOR(fd, false, [this] { return virtualNow += 1; });
  EXPECT_TRUE(w.channelFree);
  // The setup command goes out once, before the first query, and not again for each repeat.
  EXPECT_EQ(dev.writtenText(), "CPA11111110\r" + std::string("RPA1\rRPA1\rRPA1\rRPA1\rRPA1\r"));
}

TEST_F(GatewaySerialTest, ChannelWaitGivesUp) {
  ASSERT_GE(fd, 0);
  scriptCor(dev, {"1\r"});  // always busy
  CorWait w = waitForCOR(fd, false, [this] { return virtualNow += 10; });
  EXPECT_FALSE(w.channelFree);
  EXPECT_GE(w.waited, kCorWaitLimitSeconds);
  // The clock jumps 10 s per reading, so the wait can only notice the limit after passing it; two
  // jumps of slack are allowed.
  EXPECT_LE(w.waited, kCorWaitLimitSeconds + 20);

  dev.clearRules();  // silence: the first read fails and the wait ends
  dev.clearWritten();
  // The clock now creeps by a hundredth of a second per reading, so an end after a single query
  // comes from the failed read and not from the time limit.
  w = waitForCOR(fd, false, [this] { return virtualNow += 0.01; });
  EXPECT_FALSE(w.channelFree);
  EXPECT_EQ(dev.writtenText(), "CPA11111110\rRPA1\r");
}

class FakeSynth : public SpeechSynthesizer {
 public:
  // Speech counts as finished the moment it starts, so waiting for its end takes no time.
  bool isSpeaking() const override { return false; }
  void startSpeaking(const QString& text) override { spoken.push_back(text); }
  void stopSpeaking() override {}
  std::vector<QString> spoken;
};

// Gives the gateway a beep that only counts and a keychain that is a map in memory. Both keychain
// callbacks answer before they return, so a test can check the result straight after the call.
class GatewayShellTest : public test::ShellTest {
 protected:
  GatewayShellTest() {
    gateway.beep = [this] { ++beeps; };
    gateway.storeSecret = [this](const QString& key, const QString& value, SecretWriteAnswer answer) {
      secrets[key] = value;
      answer(true);
    };
    // A key that was never stored is answered as a successful read of an empty string, not as a
    // failed read; a test that needs a failing keychain replaces this callback.
    gateway.readSecret = [this](const QString& key, SecretReadAnswer answer) { answer(true, secrets.value(key)); };
  }
  SiteRec& site() { return shell->state.getSiteRec(); }
  Gateway gateway{*defaults, shell->state.getSiteRec(), fakeMaps, fakeServiceViews};
  QMap<QString, QString> secrets;
  int beeps = 0;
};

TEST_F(GatewayShellTest, SwitchWithoutPortAndStopBits) {
  test::LogCapture log;
  gateway.openCloseGateway(true, false);
  EXPECT_TRUE(log.contains("No Gateway serial port found."));
  EXPECT_EQ(beeps, 1);
  // The switch stays on, and is saved as on, although no port could be opened: the operator's
  // choice and the open descriptor are separate states.
  EXPECT_TRUE(site().gateway_enabled);
  EXPECT_EQ(gateway.gatewayPortFileDescriptor(), -1);
  EXPECT_TRUE(defaults->boolForKey("gateway_enabled"));

  EXPECT_EQ(stopBitsIndexForBaud(4800), kStopBitsTwo);
  EXPECT_EQ(stopBitsIndexForBaud(9600), kStopBitsOne);

  gateway.openCloseGateway(false, false);
  EXPECT_FALSE(site().gateway_enabled);
  // The fallback is true here, so a missing key would fail the check; false must really have been
  // stored.
  EXPECT_FALSE(defaults->boolForKey("gateway_enabled", true));
}

TEST_F(GatewayShellTest, TransmittedAnnouncementWaitsKeysSpeaksReleases) {
  test::PtyDevice dev;
  // Two free replies at once are the shortest wait that lets the transmission go on.
  scriptCor(dev, {"0\r", "0\r"});
  gateway.setGatewayPortName(QString::fromStdString(dev.slavePath()));
  gateway.openCloseGateway(true, false);
  ASSERT_GE(gateway.gatewayPortFileDescriptor(), 0);

  Announcements a(shell->state, *shell->app.speechLock(), &gateway, fakeRotor, fakeServiceViews);
  FakeSynth synth;
  a.synthesizer = &synth;
  // Delayed tasks run at once on the calling thread and sleeps are skipped, so the whole
  // announcement is over when makeTheAnnouncement returns.
  a.onMainAfter = [](double, std::function<void()> task) { task(); };
  a.sleepFor = [](double) {};
  shell->state.setStartUpComplete(true);
  site().wants_speech = true;
  announcement rec;
  rec.setText("AO-91 will be visible.");
  rec.setTransmit(true);
  rec.setWaitForCOR(true);
  a.makeTheAnnouncement(&rec);
  EXPECT_EQ(synth.spoken, std::vector<QString>{"AO-91 will be visible."});
  // 60 bytes: 12 + 5 + 5 for the setup and two channel queries, then 19 to key and 19 to release.
  ASSERT_TRUE(dev.waitForBytes(60, std::chrono::seconds(2)));
  EXPECT_EQ(dev.writtenText(), "CPA11111110\rRPA1\rRPA1\rCPA11111110\rRESPA0\rCPA11111110\rSETPA0\r");
}

// An engine that takes every text and never says it has finished (a speech plugin without a sound device).
class SilentSynth : public SpeechSynthesizer {
 public:
  bool isSpeaking() const override { return speaking; }
  void startSpeaking(const QString& text) override {
    spoken.push_back(text);
    speaking = true;
  }
  void stopSpeaking() override { speaking = false; }
  // Atomic, so that the state may be asked for on another thread than the one that starts or stops
  // the speech.
  std::atomic<bool> speaking{false};
  std::vector<QString> spoken;
};

TEST_F(GatewayShellTest, ASilentEngineDoesNotHoldTheTransmitterKeyed) {
  test::PtyDevice dev;
  gateway.setGatewayPortName(QString::fromStdString(dev.slavePath()));
  gateway.openCloseGateway(true, false);
  ASSERT_GE(gateway.gatewayPortFileDescriptor(), 0);

  Announcements a(shell->state, *shell->app.speechLock(), &gateway, fakeRotor, fakeServiceViews);
  SilentSynth synth;
  a.synthesizer = &synth;
  a.onMainAfter = [](double, std::function<void()> task) { task(); };
  double slept = 0;
  // Adds up the requested pauses instead of sleeping, which measures how long the transmitter
  // would have stayed keyed.
  a.sleepFor = [&slept](double s) { slept += s; };
  shell->state.setStartUpComplete(true);
  site().wants_speech = true;
  test::LogCapture log;
  announcement rec;
  rec.setText("AO-91 will be visible in 2 minutes.");
  rec.setTransmit(true);
  a.makeTheAnnouncement(&rec);

  ASSERT_EQ(synth.spoken.size(), 1u);
  // Only stopSpeaking clears this flag, so the release below cannot have come from the engine
  // reporting an end.
  EXPECT_TRUE(synth.speaking) << "the engine still says it speaks";
  // This announcement does not ask for the channel wait, so no RPA1 query comes before the 38
  // bytes of keying and releasing.
  ASSERT_TRUE(dev.waitForBytes(38, std::chrono::seconds(2)));
  EXPECT_EQ(dev.writtenText(), "CPA11111110\rRESPA0\rCPA11111110\rSETPA0\r") << "keyed, then released";
  const double bound = speechEndBound(rec.text());
  EXPECT_GT(bound, 4.0);
  EXPECT_LT(bound, 20.0);
  // Keyed for the key-up pause, the text's bound and the pause before release: not ten minutes.
  EXPECT_LT(slept, bound + 5.0);
  EXPECT_TRUE(log.contains("makeTheAnnouncement:no end of speech within")) << "the release is logged";
}

TEST(SpeechEndBound, GrowsWithTheTextAndStaysGenerous) {
  const double empty = speechEndBound(QString());
  const double shortText = speechEndBound("Speech enabled.");
  // The bound for this text has to exceed 17 / 2.5 + 1 = 7.8 s.
  const double longText = speechEndBound("AO-91 will be visible in 1 hour and 23 minutes, at 12:45 UTC, rising in the north east.");
  EXPECT_GT(empty, 0.0);
  EXPECT_GT(shortText, empty);
  EXPECT_GT(longText, shortText);
  // At an ordinary two and a half words a second the text is done well before its bound.
  EXPECT_GT(longText, 17 / 2.5 + 1.0);
  EXPECT_LT(shortText, 10.0) << "a short notice holds a quit briefly";
}

TEST(GatewaySnapShot, ValuesAreClamped) {
  // Seconds are held to 10 through 3600 and compression to 0 through 1, so 5 becomes 10 and 1.5
  // becomes 1. Infinities go to the nearest end, but NaN compares false with both limits and needs
  // its own rule: 60 s or 0.33. One bad value leaves the other as it was, and corrected is set if
  // either changed.
  struct Case {
    double seconds, compression, wantSeconds, wantCompression;
    bool corrected;
  } cases[] = {{5, 0.33, 10, 0.33, true},  {7200, 0.5, 3600, 0.5, true}, {60, 1.5, 60, 1, true},
               {60, -0.1, 60, 0, true},    {60, 0.33, 60, 0.33, false},
               // Not a number: the defaults, not a side of the range.
               {NAN, 0.33, 60, 0.33, true},  {30, NAN, 30, 0.33, true},  {INFINITY, -INFINITY, 3600, 0, true}};
  for (const auto& c : cases) {
    // Fresh for each case, so a true left by one cannot pass for the result of the next.
    bool corrected = false;
    const SnapShotValues v = checkGatewaySnapShotValues({c.seconds, c.compression}, &corrected);
    EXPECT_EQ(v.seconds, c.wantSeconds);
    EXPECT_EQ(v.compression, c.wantCompression);
    EXPECT_EQ(corrected, c.corrected);
  }
}

// A firing checks for the server, then the user and password, then the picture. The test supplies
// one missing piece at a time, and the log line shows how far each firing got.
TEST_F(GatewayShellTest, UploadKeepsThePasswordOffTheCommandLine) {
  // A stand-in uploader that records its arguments and its standard input.
  const QString argsFile = home.file("curl-args.txt"), inputFile = home.file("curl-stdin.txt");
  const QString fake = home.file("fake-curl");
  {
    QFile f(fake);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script writes one argument per line to the first file and copies its standard input to
    // the second. Both paths are filled in by a single arg call, so a percent sign in the first
    // path is not taken for a place marker.
    f.write(QString("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\ncat > '%2'\n")
                .arg(argsFile, inputFile)
                .toUtf8());
    // Closing writes out the buffered text, and Linux refuses to execute a file that is still open
    // for writing.
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
  }
  gateway.curlPath = fake;
  test::LogCapture log;

  EXPECT_FALSE(gateway.gatewayTimerTask());
  EXPECT_TRUE(log.contains("gatewayTimerTask:missing server url"));
  gateway.screenshotServer = "ftp.example.org/maps";
  gateway.screenshotUser = "gw";
  EXPECT_FALSE(gateway.gatewayTimerTask());
  EXPECT_TRUE(log.contains("gatewayTimerTask:missing username or password"));
  // The quote in the password makes the test cover escaping as well as secrecy.
  gateway.setScreenshotPassword("s3cr\"et");
  EXPECT_FALSE(gateway.gatewayTimerTask());  // no map shown
  EXPECT_TRUE(log.contains("gatewayTimerTask:no png data"));

  fakeMaps.png = QByteArray("\x89PNG fake", 9);
  ASSERT_TRUE(gateway.gatewayTimerTask());
  QFile args(argsFile), input(inputFile);
  ASSERT_TRUE(args.open(QIODevice::ReadOnly));
  ASSERT_TRUE(input.open(QIODevice::ReadOnly));
  const QString argText = QString::fromUtf8(args.readAll());
  EXPECT_FALSE(argText.contains("s3cr"));
  // The picture is sent under a temporary name and renamed afterwards; curl runs a quoted command
  // with a leading dash only after the transfer. Someone fetching gateway.png therefore does not
  // get a half-sent file. The bare server name gains the ftp scheme and a closing slash, which
  // makes curl add the local file's name.
  EXPECT_TRUE(argText.contains("-RNFR zm_gateway.png\n-Q\n-RNTO gateway.png\nftp://ftp.example.org/maps/\n"));
  EXPECT_TRUE(argText.contains("zm_gateway.png\n"));
  // The login goes through standard input as a curl config line, because arguments can be read in
  // the process list. Inside the quoted value the password's own quote needs a backslash.
  EXPECT_EQ(input.readAll(), QByteArray("user = \"gw:s3cr\\\"et\"\n"));
  for (const auto& line : log.lines()) EXPECT_EQ(line.find("s3cr"), std::string::npos);

  // A failing uploader is a failure, not a success.
  gateway.curlPath = "/bin/false";
  EXPECT_FALSE(gateway.gatewayTimerTask());
  EXPECT_TRUE(log.contains("gatewayTimerTask:upload failed"));
}

// The shown globe's picture waits for its images: the firing goes on when it comes, and a firing
// meanwhile asks for no second one.
TEST_F(GatewayShellTest, AFiringWhosePictureWaitsUploadsItWhenItComes) {
  const QString argsFile = home.file("curl-args.txt"), fake = home.file("fake-curl");
  {
    QFile f(fake);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QString("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n").arg(argsFile).toUtf8());
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
  }
  gateway.curlPath = fake;
  gateway.screenshotServer = "ftp.example.org/maps";
  gateway.screenshotUser = "gw";
  gateway.setScreenshotPassword("pw");
  fakeMaps.png = QByteArray("\x89PNG fake", 9);
  // The fake keeps the request open until answerPng is called.
  fakeMaps.pngLater = true;
  test::LogCapture log;

  // True means only that the firing is under way; whether a picture comes and is uploaded shows
  // later.
  EXPECT_TRUE(gateway.gatewayTimerTask());  // handed to the maps
  EXPECT_TRUE(gateway.uploading());
  EXPECT_FALSE(gateway.gatewayTimerTask());
  // The refused second firing made no request of its own; the single one carries the default
  // compression, 0.33, printed with six decimals.
  EXPECT_EQ(calls.count("gatewayPngData:0.330000"), 1);
  EXPECT_FALSE(QFile::exists(argsFile));

  fakeMaps.answerPng();
  EXPECT_TRUE(QFile::exists(argsFile)) << "uploaded once the picture came";
  EXPECT_FALSE(gateway.uploading());

  // A picture that comes empty ends the firing as one that never was.
  fakeMaps.png.clear();
  EXPECT_TRUE(gateway.gatewayTimerTask());
  fakeMaps.answerPng();
  EXPECT_TRUE(log.contains("gatewayTimerTask:no png data"));
  // The empty answer also clears the busy state; otherwise every later firing would be refused.
  EXPECT_FALSE(gateway.uploading());
}

TEST_F(GatewayShellTest, PlainPasswordMovesIntoTheKeychain) {
  defaults->setValue("gateway_screenshot_password", "old-plain");
  defaults->setValue("gateway_screenshot_seconds", "5");
  SerialQueue queue("test.gateway");
  // The fake keychain accepts at once, so the password has been moved, and its plain copy removed,
  // by the time this returns.
  gateway.startUp(false, queue);
  EXPECT_EQ(secrets.value("gateway_screenshot_password"), "old-plain");
  EXPECT_FALSE(defaults->contains("gateway_screenshot_password"));
  // The stored 5 s lies below the minimum and is raised while loading.
  EXPECT_EQ(gateway.snapShot.seconds, 10);
  EXPECT_EQ(beeps, 1);
}

TEST_F(GatewayShellTest, ScreenshotTimerChecksOnTheMainQueueUntilSwitchedOff) {
  test::LogCapture log;
  SerialQueue queue("test.gateway");
  gateway.snapShot = {30, 0.5};
  gateway.gatewayScreenshotPrefsChanged(true, queue);
  EXPECT_EQ(defaults->stringForKey("gateway_screenshot_seconds"), "30");
  EXPECT_TRUE(site().gateway_screenshot_enabled);
  clock.advance(0.1);
  // The order matters: advancing the clock makes the timer due, the empty sync waits for work
  // already on the serial queue, and the pump then runs what that work handed to the main queue.
  queue.sync([] {});
  mainQueue().pump();
  // With no server set, each check ends in this message, so its count stands for the number of
  // checks.
  const int first = log.count("gatewayTimerTask:missing server url");
  EXPECT_GE(first, 1);
  clock.advance(30);
  queue.sync([] {});
  mainQueue().pump();
  EXPECT_GT(log.count("gatewayTimerTask:missing server url"), first);

  // Switched off, the timer's work does nothing.
  gateway.gatewayScreenshotPrefsChanged(false, queue);
  // The shorter prefix catches any message from a firing, not just the one about the server.
  const int before = log.count("gatewayTimerTask:");
  clock.advance(60);
  queue.sync([] {});
  mainQueue().pump();
  EXPECT_EQ(log.count("gatewayTimerTask:"), before);
  // The queue is local to this test while the gateway belongs to the fixture and outlives it, so
  // the timer is stopped before the queue goes.
  gateway.stopScreenshotTimer();
}

TEST_F(GatewayShellTest, WhyTheUploadCannotRunIsToldOnce) {
  std::vector<QString> told;
  gateway.notify = [&told](const QString& title, const QString& text) { told.push_back(title + ": " + text); };
  // A failed read, unlike the fixture's successful but empty one, is what marks the keychain as
  // unusable here.
  gateway.readSecret = [](const QString&, SecretReadAnswer answer) { answer(false, QString()); };
  gateway.storeSecret = [](const QString&, const QString&, SecretWriteAnswer answer) { answer(false); };
  gateway.keychainProblem = [] { return QString("No keychain service available"); };
  gateway.screenshotServer = "ftp.example.org";
  test::LogCapture log;

  // No user name: the operator can mend that in the preferences.
  EXPECT_FALSE(gateway.gatewayTimerTask());
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].contains("no user name")) << told[0].toStdString();

  // Then no keychain to hold the password: told once, however often the timer fires.
  gateway.screenshotUser = "gw";
  SerialQueue queue("test.gateway");
  gateway.gatewayScreenshotPrefsChanged(false, queue);
  EXPECT_FALSE(gateway.gatewayTimerTask());
  EXPECT_FALSE(gateway.gatewayTimerTask());
  // One firing without a user and two without a password: each is logged, but the repeated cause
  // gives no further notice, so three log lines stand against two notices.
  EXPECT_EQ(log.count("gatewayTimerTask:missing username or password"), 3);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[1], "Screenshot Upload: The screenshot upload cannot run: the desktop has no keychain (Secret Service) "
                     "to keep its password (No keychain service available).");
}

}  // namespace
}  // namespace zm
