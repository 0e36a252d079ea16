/*
 * Keys and polls a gateway on a serial port, and uploads a picture to an FTP server at intervals.
 * The free functions work on a bare descriptor or build curl's input; the Gateway object holds the
 * open port, the settings, the password and the timer. A firing on the gateway queue posts to the
 * main queue, where the password and the picture are obtained, and the upload is then posted back
 * to the gateway queue. One shared flag, uploading_, covers the whole way from the picture request
 * to the upload's end. Callbacks that wait for the keychain or the picture hold a weak pointer to
 * alive_ and do not touch a destroyed object.
 */
#include "shell/Gateway.h"

#include "shell/SettingsLimits.h"
#include "foundation/FileHelpers.h"
#include "orbit/model/SiteRec.h"
#include "platform/defaults.h"
#include "platform/dispatch.h"
#include "platform/LogEscape.h"
#include "platform/log.h"
#include "platform/process.h"
#include "platform/secrets.h"
#include "station/serial/SerialPort.h"

#include <QFileInfo>

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>

namespace zm {

namespace {
// The same name is used for the keychain entry and for the older plain setting that startUp moves
// there.
constexpr const char* kPasswordKey = "gateway_screenshot_password";
}

bool sendGatewayCommand(int fd, const std::string& command, bool debug) {
  const std::string line = command + "\r";
  return sendRadioCommand(fd, reinterpret_cast<const uint8_t*>(line.data()), static_cast<int64_t>(line.size()), debug);
}

// Returns the number of bytes read, which may be less than count. The time limit covers the whole
// read, not each byte; with a limit of 0 it takes what has already arrived and does not wait.
int64_t readGateway(int fd, uint8_t* buffer, int64_t count, double timeoutSeconds) {
  if (fd < 0 || count <= 0) return 0;
  int64_t got = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  while (got < count) {
    const ssize_t n = ::read(fd, buffer + got, static_cast<size_t>(count - got));
    if (n > 0) {
      got += n;
      continue;
    }
    // A raw port without waiting answers "nothing yet" as 0 bytes or as EAGAIN.
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) break;
    // What is left is cut to whole milliseconds, so less than one counts as expired and poll is
    // not called with 0 over and over.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    // Only a hang-up or an error ends the loop here. Data, a time-out and an interrupted poll all
    // go back to read, and the deadline check then decides.
    if (::poll(&p, 1, static_cast<int>(left.count())) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) break;
  }
  return got;
}

bool gatewayPortCanBeExamined(int fd) { return fd >= 0 && serialDescriptorIsOpen(fd); }

// Takes at most 255 bytes that are already there, so that an old answer is not read as the reply
// to a later command.
static void discardAnswer(int fd) {
  uint8_t junk[255];
  readGateway(fd, junk, sizeof junk, 0);
}

// The configure command is sent before each key or release, so neither relies on an earlier call
// having set up the port.
void pushToTalk(int fd, bool on, bool debug) {
  if (!gatewayPortCanBeExamined(fd)) return;
  sendGatewayCommand(fd, kGatewayConfigure, debug);
  discardAnswer(fd);
  sendGatewayCommand(fd, on ? kGatewayKey : kGatewayRelease, debug);
  discardAnswer(fd);
}

// The channel counts as free after two replies in a row that begin with '0'. With replies 0, 1, 0,
// 0 the counter goes 1, 0, 1, 2 and the fourth poll ends the wait. The limit is checked before
// each poll, so the wait can run over it by the one second a reply may take.
CorWait waitForCOR(int fd, bool debug, const std::function<double()>& now, double limitSeconds) {
  CorWait result;
  const double start = now();
  sendGatewayCommand(fd, kGatewayConfigure, debug);
  discardAnswer(fd);
  const std::string poll = QString::asprintf("RPA%d", 1).toStdString();
  int freeReplies = 0;
  while (now() - start < limitSeconds) {
    uint8_t reply[2];
    // A failed send or a short reply ends the wait without setting channelFree; the time waited is
    // still filled in.
    if (!sendGatewayCommand(fd, poll, debug)) break;
    if (readGateway(fd, reply, 2, 1.0) != 2) break;
    if (debug) {
      // The second byte is normally shown as it came, but a carriage return is shown as a space.
      const char shown[3] = {static_cast<char>(reply[0]), reply[1] == '\r' ? ' ' : static_cast<char>(reply[1]), 0};
      logf("<-[02] %s", escapedBytesForLog(shown, 2).c_str());
    }
    freeReplies = reply[0] == '0' ? freeReplies + 1 : 0;
    if (freeReplies == 2) {
      result.channelFree = true;
      break;
    }
  }
  result.waited = now() - start;
  return result;
}

std::vector<std::string> screenshotUploadArguments(const QString& curlPath, const QString& pngPath,
                                                   const QString& server) {
  // "--config -" makes curl read the credentials from its input, which keeps them out of the
  // process list. The URL ends in a slash, so the remote file takes pngPath's own name, and that
  // must be zm_gateway.png for RNFR to find it. The leading "-" runs both commands after the
  // transfer, so gateway.png is replaced only by a complete picture.
  return {curlPath.toStdString(),
          "--silent",
          "--show-error",
          // A server that takes the connection and then says nothing does not hold the queue for long.
          "--connect-timeout",
          "30",
          "--max-time",
          "110",
          "--config",
          "-",
          "-T",
          pngPath.toStdString(),
          "-Q",
          QString::asprintf("-RNFR %s", "zm_gateway.png").toStdString(),
          "-Q",
          "-RNTO gateway.png",
          QString("ftp://%1/").arg(server).toStdString()};
}

QByteArray curlCredentialsConfig(const QString& user, const QString& password) {
  QString value = user + ":" + password;
  // Backslashes must be doubled first, or those added for quotes and line ends would be doubled as
  // well. The password a"b becomes a\"b; a raw line break would end the config line early.
  value.replace("\\", "\\\\").replace("\"", "\\\"").replace("\n", "\\n").replace("\r", "\\r");
  return ("user = \"" + value + "\"\n").toUtf8();
}

SnapShotValues checkGatewaySnapShotValues(SnapShotValues v, bool* corrected) {
  bool c = false;
  // The results are dereferenced without a test, so both names must stay in the limits table.
  const SettingLimit& seconds = *findSettingLimit(QStringLiteral("gateway_screenshot_seconds"));
  const SettingLimit& compression = *findSettingLimit(QStringLiteral("gateway_screenshot_compression"));
  // A value that is no number has no side to be clamped to: it takes the default.
  if (std::isnan(v.seconds)) v.seconds = seconds.fallback, c = true;
  if (std::isnan(v.compression)) v.compression = compression.fallback, c = true;
  if (v.seconds > seconds.maximum) v.seconds = seconds.maximum, c = true;
  if (v.seconds < seconds.minimum) v.seconds = seconds.minimum, c = true;
  if (v.compression > compression.maximum) v.compression = compression.maximum, c = true;
  if (v.compression < compression.minimum) v.compression = compression.minimum, c = true;
  // corrected may be null when the caller does not need to know. It is also set to false when
  // nothing changed.
  if (corrected) *corrected = c;
  return v;
}

// An absent key keeps the struct's own default and is not a correction in itself, while an
// unreadable one becomes NaN and is reported as corrected by the check.
SnapShotValues storedSnapShotValues(const Defaults& defaults) {
  // Not a number (an unreadable text included) is NaN here, which the check turns into the default.
  const auto stored = [&defaults](const char* key, double absent) {
    if (!defaults.contains(QLatin1String(key))) return absent;
    bool ok = false;
    const double v = defaults.stringForKey(QLatin1String(key)).trimmed().toDouble(&ok);
    return ok ? v : std::nan("");
  };
  SnapShotValues v;
  v.seconds = stored("gateway_screenshot_seconds", v.seconds);
  v.compression = stored("gateway_screenshot_compression", v.compression);
  return v;
}

Gateway::Gateway(Defaults& defaults, SiteRec& site, MapsPort& maps, ServiceViewsPort& views)
    : defaults_(defaults), site_(site), maps_(maps), views_(views) {
  // The zm:: prefix is needed: inside the constructor the plain name means the member being
  // assigned. These members can be replaced to run without the real keychain.
  storeSecret = [](const QString& key, const QString& value, SecretWriteAnswer answer) {
    zm::storeSecret(key, value, std::move(answer));
  };
  readSecret = [](const QString& key, SecretReadAnswer answer) { zm::readSecret(key, std::move(answer)); };
  keychainProblem = [] { return keychainUnavailableReason(); };
}

Gateway::~Gateway() {
  // The timer is cancelled before the port is closed. An upload already running goes on with its
  // own copies and the shared flag.
  if (timer_) timer_->cancel();
  const int fd = fd_.exchange(-1);
  if (fd >= 0) closeSerialPort(fd, "Gateway");
}

void Gateway::doBeep() {
  if (beep) beep();
}

// fd_ becomes -1 before the close, so that a later load does not return a descriptor number the
// system may hand out again.
void Gateway::closeGatewayPort() { closeSerialPort(fd_.exchange(-1), "Gateway"); }

// gateway_enabled records the wish and not the result: it stays true and is saved as true even
// when the port cannot be opened. Whether a port is open shows only in fd_.
void Gateway::openCloseGateway(bool on, bool radioDebug) {
  logf("connectToGateway, state : %d\n", on ? 1 : 0);
  if (on) {
    site_.gateway_enabled = true;
    // An open port is closed first, since the new one may be the same device.
    if (fd_.load() >= 0) closeGatewayPort();
    if (!portName_.isEmpty()) {
      const int fd = openSerialPort(portName_, baud_, stopBitsIndexForBaud(baud_), false, false, radioDebug);
      if (fd < 0) {
        // errno is copied before the beep and the log call, which may change it.
        const int e = errno;
        doBeep();
        logf("Gateway Serial port %s open failed.\n%d - %s", portName_.toUtf8().constData(), e, std::strerror(e));
      } else {
        logf("Gateway Serial port %s open.\n", portName_.toUtf8().constData());
      }
      fd_ = fd;
    } else {
      doBeep();
      logLine("No Gateway serial port found.\n");
      fd_ = -1;
    }
  } else {
    site_.gateway_enabled = false;
    closeGatewayPort();
  }
  defaults_.setValue("gateway_enabled", on);
}

// Changes the flag and the shown switch only; the port and the stored setting stay as they are.
void Gateway::switchOff() {
  site_.gateway_enabled = false;
  views_.showGatewaySwitch(false);
}

void Gateway::askPassword() {
  if (passwordState_ != PasswordState::unknown) return;
  if (!readSecret) {
    // Without a reader the password is settled as empty, so waiting callers still get an answer.
    passwordArrived(QString());
    return;
  }
  // Set before the read because the answer may come within the call; set afterwards, it would
  // overwrite "known".
  passwordState_ = PasswordState::asking;
  std::weak_ptr<int> alive = alive_;
  // Asked once, whatever the answer: every later firing would otherwise prompt again.
  readSecret(kPasswordKey, [this, alive](bool, const QString& secret) {
    if (alive.expired() || passwordState_ != PasswordState::asking) return;  // one stored meanwhile wins
    passwordArrived(secret);
  });
}

// The state is set before the waiting callbacks run, so one that calls whenPasswordKnown again is
// answered at once. Taking the list out first keeps such calls from changing it during the loop. A
// firing that had to wait is then resumed once, unless uploads were switched off or the program is
// quitting or reloading.
void Gateway::passwordArrived(const QString& password) {
  password_ = password;
  passwordState_ = PasswordState::known;
  for (const auto& then : std::exchange(waitingForPassword_, {})) then(password_);
  if (!std::exchange(firingWaitsForPassword_, false)) return;
  if (!site_.gateway_screenshot_enabled || (quittingOrReloading && quittingOrReloading())) return;
  gatewayTimerTask();
}

void Gateway::whenPasswordKnown(std::function<void(const QString& password)> then) {
  if (passwordState_ == PasswordState::known) {
    then(password_);
    return;
  }
  // Queued before asking, because askPassword may deliver the answer before it returns.
  waitingForPassword_.push_back(std::move(then));
  askPassword();
}

void Gateway::setScreenshotPassword(const QString& password, std::function<void(bool stored)> stored) {
  if (!storeSecret) {
    if (stored) stored(false);
    return;
  }
  std::weak_ptr<int> alive = alive_;
  // The password in memory changes only once the keychain has accepted the new one. The caller's
  // callback runs in either case, even when this object is gone.
  storeSecret(kPasswordKey, password, [this, alive, password, stored](bool done) {
    if (done && !alive.expired()) passwordArrived(password);
    if (stored) stored(done);
  });
}

// Tells the user once, not at every firing; changing the preferences allows it again. A missing
// user name is named before a keychain problem, and that before a missing password.
void Gateway::tellWhyNoUpload(bool noUser) {
  if (toldWhyNoUpload_) return;
  toldWhyNoUpload_ = true;
  const QString problem = keychainProblem ? keychainProblem() : QString();
  QString text;
  if (noUser) {
    text = QStringLiteral("The screenshot upload has no user name. Enter it in the Gateway preferences.");
  } else if (!problem.isEmpty()) {
    text = QStringLiteral("The screenshot upload cannot run: the desktop has no keychain (Secret Service) to keep its "
                          "password (%1).")
               .arg(problem);
  } else {
    text = QStringLiteral("The screenshot upload has no password. Enter it in the Gateway preferences.");
  }
  logLine("gatewayTimerTask:" + text);
  if (notify) notify(QStringLiteral("Screenshot Upload"), text);
}

void Gateway::startTimer(Executor& gatewayQueue) {
  uploadQueue_ = &gatewayQueue;
  // 60 s becomes 60,000,000,000 ns. snapShot must have been through the range check, since a
  // negative or NaN value has no defined conversion to an unsigned integer.
  const auto ns = static_cast<uint64_t>(snapShot.seconds * 1e9);
  // An existing timer only takes the new interval, while uploadQueue_ changes at once.
  if (timer_) {
    timer_->setInterval(ns, ns / 10);
    return;
  }
  timer_ = scheduler().makeTimer(gatewayQueue, ns, ns / 10, [this, uploading = uploading_] {
    if (uploading->load()) return;  // the last upload still runs on this queue's behalf
    mainQueue().post([this] {
      // Checked at each firing because switching uploads off in the preferences does not stop the
      // timer.
      if (!site_.gateway_screenshot_enabled) return;
      if (quittingOrReloading && quittingOrReloading()) return;
      gatewayTimerTask();
    });
  });
}

void Gateway::stopScreenshotTimer() {
  if (timer_) timer_->cancel();
  timer_.reset();
}

// The order matters: the port name and speed are loaded before the port is opened, and the user,
// password, interval and server before the timer starts. An absent setting leaves its member as it
// was.
void Gateway::startUp(bool radioDebug, Executor& gatewayQueue) {
  if (const auto name = storedText(defaults_, "gatewayport_name")) portName_ = *name;
  if (const auto baud = storedNumber(defaults_, "gatewaybaud")) baud_ = static_cast<int>(*baud);
  if (defaults_.contains("gateway_enabled")) site_.gateway_enabled = defaults_.boolForKey("gateway_enabled");
  if (site_.gateway_enabled) openCloseGateway(true, radioDebug);
  if (defaults_.contains("gateway_screenshot_enabled"))
    site_.gateway_screenshot_enabled = defaults_.boolForKey("gateway_screenshot_enabled");
  screenshotUser = textSetting(defaults_, "gateway_screenshot_username");
  // A password left in the plain settings by an earlier installation moves into the keychain. It is
  // known at once; the plain key goes only once the keychain holds it.
  if (defaults_.contains(kPasswordKey)) {
    const QString plain = defaults_.stringForKey(kPasswordKey);
    if (plain.isEmpty()) {
      defaults_.remove(kPasswordKey);
    } else {
      // This makes the password known even if the keychain refuses it, so no keychain prompt
      // follows for reading.
      passwordArrived(plain);
      std::weak_ptr<int> alive = alive_;
      setScreenshotPassword(plain, [this, alive, plain](bool stored) {
        if (alive.expired()) return;
        // The plain entry is removed only if it still holds the text that was stored; one changed
        // meanwhile is kept.
        if (stored && defaults_.stringForKey(kPasswordKey) == plain) {
          defaults_.remove(kPasswordKey);
        } else if (!stored) {
          logLine("gateway: the screenshot password could not be moved into the keychain; it stays where it was");
        }
      });
    }
  }
  // Values outside their fields are clamped with a beep, as the page's check does.
  bool corrected = false;
  snapShot = checkGatewaySnapShotValues(storedSnapShotValues(defaults_), &corrected);
  if (corrected) {
    logf("settings:[gateway_screenshot_seconds] [gateway_screenshot_compression] clamped to %g s and %g",
         snapShot.seconds, snapShot.compression);
    doBeep();
  }
  if (const auto url = storedText(defaults_, "gateway_screenshot_url")) screenshotServer = *url;
  if (site_.gateway_screenshot_enabled) startTimer(gatewayQueue);
  logf("applicationDidFinishLaunching:gateway_enabled:%s, gateway_screenshot_enabled:%s",
       site_.gateway_enabled ? "YES" : "NO", site_.gateway_screenshot_enabled ? "YES" : "NO");
}

// The caller sets snapShot, screenshotUser and screenshotServer first; this clamps the numbers and
// saves all of them.
void Gateway::gatewayScreenshotPrefsChanged(bool uploadOn, Executor& gatewayQueue) {
  bool corrected = false;
  snapShot = checkGatewaySnapShotValues(snapShot, &corrected);
  if (corrected) doBeep();
  site_.gateway_screenshot_enabled = uploadOn;
  defaults_.setValue("gateway_screenshot_enabled", uploadOn);
  defaults_.setValue("gateway_screenshot_username", screenshotUser);
  // Saved as text, the form storedSnapShotValues parses at the next start.
  defaults_.setValue("gateway_screenshot_seconds", QString::number(snapShot.seconds));
  defaults_.setValue("gateway_screenshot_compression", QString::number(snapShot.compression));
  defaults_.setValue("gateway_screenshot_url", screenshotServer);
  toldWhyNoUpload_ = false;
  if (uploadOn) startTimer(gatewayQueue);
}

// True means uploaded, queued, or waiting for the picture; it does not promise that a queued
// upload succeeds. False means that nothing was started or that an upload run directly failed.
bool Gateway::gatewayTimerTask() {
  const double compression = snapShot.compression;
  const QString server = screenshotServer;
  if (server.isEmpty()) {
    logLine("gatewayTimerTask:missing server url");
    return false;
  }
  if (uploading_->load()) return false;
  if (!screenshotUser.isEmpty() && passwordState_ != PasswordState::known) {
    askPassword();
    // The state is tested again because the keychain may have answered within askPassword.
    if (passwordState_ != PasswordState::known) {
      firingWaitsForPassword_ = true;  // goes on when the keychain answers
      return false;
    }
  }
  const QString password = password_;
  if (screenshotUser.isEmpty() || password.isEmpty()) {
    logLine("gatewayTimerTask:missing username or password");
    tellWhyNoUpload(screenshotUser.isEmpty());
    return false;
  }
  // One picture and its upload at a time: a firing while the globe's picture waits for its images
  // does nothing, as one while an upload runs.
  uploading_->store(true);
  // Holds the result if the picture comes before gatewayPngData returns. If it comes later, the
  // optional is still empty at the return and the answer is true. Sharing it keeps it valid for
  // the late callback.
  auto outcome = std::make_shared<std::optional<bool>>();
  std::weak_ptr<int> alive = alive_;
  maps_.gatewayPngData(compression, [this, alive, outcome, compression, server, password](const QByteArray& png) {
    if (alive.expired()) return;
    *outcome = uploadPicture(png, compression, server, password);
  });
  // A picture still on its way goes up when it comes.
  return outcome->value_or(true);
}

// uploading_ is already set on entry, so each early return must clear it; otherwise every later
// firing would be turned away.
bool Gateway::uploadPicture(const QByteArray& png, double compression, const QString& server, const QString& password) {
  if (quittingOrReloading && quittingOrReloading()) {
    uploading_->store(false);
    return false;
  }
  if (png.isEmpty()) {
    logLine("gatewayTimerTask:no png data");
    uploading_->store(false);
    return false;
  }
  const QString path = temporaryFilePath("zm_gateway.png");
  if (path.isEmpty() || !saveOperatorFile(path, png, QStringLiteral("gatewayTimerTask"), TellOperator::logOnly)) {
    logLine("gatewayTimerTask:writeToFile failed");
    uploading_->store(false);
    return false;
  }
  // Everything the upload needs goes by value: it may still run when this object is gone.
  auto upload = [argv = screenshotUploadArguments(curlPath, path, server),
                 input = curlCredentialsConfig(screenshotUser, password), server, compression,
                 kb = static_cast<int>(png.size() / 1024), debug = gatewayDebug && gatewayDebug(),
                 uploading = uploading_] {
    const auto start = std::chrono::steady_clock::now();
    // The process limit of 120 s lies above curl's own 110 s, so curl normally ends first and
    // leaves a message. The guard that follows relies on shared_ptr running its deleter even for a
    // null pointer.
    const ProcessResult r = runProcess(argv, 120.0, input);
    // Cleared once the outcome is logged, whichever way this returns.
    const std::shared_ptr<void> done(nullptr, [uploading](void*) { uploading->store(false); });
    if (!r.started) {
      logf("gatewayTimerTask:error:%s", "the uploader could not be started");
      return false;
    }
    if (!r.succeeded()) {
      // The uploader's own message names the server, never the credentials (they went on its input).
      logf("gatewayTimerTask:upload failed: exit %d %s", r.exitCode, r.err.trimmed().constData());
      return false;
    }
    if (debug) {
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      logf("gatewayTimerTask:%s/gateway.png uploaded %d kb, %0.1f compression in %0.1f ms.",
           server.toUtf8().constData(), kb, compression, ms);
    }
    return true;
  };
  // Before startTimer has given a queue, the upload runs here, blocks the caller and returns its
  // real result. Once queued, a failure shows only in the log.
  if (!uploadQueue_) return upload();
  uploadQueue_->post([upload] { upload(); });
  return true;
}

}  // namespace zm
