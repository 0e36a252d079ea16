#pragma once
// The repeater gateway: a small serial I/O controller whose port A keys the link transmitter
// (push-to-talk) and reports whether the repeater channel is busy (COR); and the periodic upload of
// a map screenshot to an FTP server.
//
// The gateway port has no background reader: its replies are read straight from the descriptor.
// Push-to-talk and the channel wait run on the speech queue; the switch and the map's drawing for
// the screenshot on the main queue; the upload itself (curl) on the gateway queue, so a server that
// never answers holds up nothing else. The descriptor is atomic.

#include "platform/dispatch/RepeatingTimer.h"
#include "platform/secrets.h"
#include "shell/ports/MapsPort.h"
#include "shell/ports/ServiceViewsPort.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zm {

class Defaults;
class Executor;
struct SiteRec;

// Gateway commands, each sent with a carriage return in one write.
inline constexpr const char* kGatewayConfigure = "CPA11111110";
inline constexpr const char* kGatewayKey = "RESPA0";
inline constexpr const char* kGatewayRelease = "SETPA0";
inline constexpr double kCorWaitLimitSeconds = 360.0;

bool sendGatewayCommand(int fd, const std::string& command, bool debug);
// Non-blocking reads until `count` bytes have come or the time-out has passed (0: only what is there).
int64_t readGateway(int fd, uint8_t* buffer, int64_t count, double timeoutSeconds);
// Keys (on) or releases the transmitter. Nothing for a closed descriptor.
void pushToTalk(int fd, bool on, bool debug);
// True when the descriptor is open.
bool gatewayPortCanBeExamined(int fd);

struct CorWait {
  bool channelFree = false;  // two consecutive polls said free
  double waited = 0;         // seconds from the start of the wait
};
// Waits for the repeater channel to be free: configure, then polls "RPA1" until two consecutive
// 2-byte replies begin with "0", a read fails, or the limit has passed. `now` gives seconds.
CorWait waitForCOR(int fd, bool debug, const std::function<double()>& now, double limitSeconds = kCorWaitLimitSeconds);

// The screenshot upload's command line and the configuration it reads on standard input (the
// credentials never appear in the argument list).
std::vector<std::string> screenshotUploadArguments(const QString& curlPath, const QString& pngPath,
                                                   const QString& server);
QByteArray curlCredentialsConfig(const QString& user, const QString& password);

struct SnapShotValues {
  double seconds = 60;
  double compression = 0.33;
};
// Clamps the interval to 10..3600 s and the compression to 0..1, and gives a value that is not a number
// its default (60 s, 0.33); *corrected tells whether it did.
SnapShotValues checkGatewaySnapShotValues(SnapShotValues values, bool* corrected);
// The stored interval and compression as they are (the defaults where absent, NaN where not a number),
// for the check above.
SnapShotValues storedSnapShotValues(const Defaults& defaults);

// The gateway's settings and port (the controller part). The maps give the screenshot; the views
// show the switch.
class Gateway {
 public:
  Gateway(Defaults& defaults, SiteRec& site, MapsPort& maps, ServiceViewsPort& views);
  ~Gateway();

  int gatewayPortFileDescriptor() const { return fd_.load(); }
  QString gatewayPortName() const { return portName_; }
  void setGatewayPortName(const QString& name) { portName_ = name; }
  int gatewayBaud() const { return baud_; }
  void setGatewayBaud(int baud) { baud_ = baud; }

  // The gateway switch: opens (on) or closes (off) the port and stores "gateway_enabled".
  void openCloseGateway(bool on, bool radioDebug);
  void closeGatewayPort();
  // The announcement found the port closed: the switch goes off (the views follow).
  void switchOff();

  // Screenshot preferences.
  QString screenshotUser;
  QString screenshotServer;
  SnapShotValues snapShot;
  // The password lives in the keychain, which may take its time (an unlock prompt): nothing waits
  // for it. `then` gets the password at once when it is known, else when the keychain answers (main
  // queue); the keychain is asked once.
  void whenPasswordKnown(std::function<void(const QString& password)> then);
  // Stores it in the keychain; `stored` (main queue) tells whether it went in. Once in, it is the
  // one the upload uses.
  void setScreenshotPassword(const QString& password, std::function<void(bool stored)> stored = {});

  // Start-up: reads the settings, opens the port when the switch is on, starts the timer when
  // upload is on, and moves a password left in the plain settings into the keychain (without
  // waiting for it; the plain key goes once the keychain has it).
  void startUp(bool radioDebug, Executor& gatewayQueue);
  // The preferences changed (the values above are already set).
  void gatewayScreenshotPrefsChanged(bool uploadOn, Executor& gatewayQueue);
  // Ends the screenshot timer (before its queue goes away).
  void stopScreenshotTimer();
  // One timer firing's main-queue work: the checks, the map's PNG and its file. The upload then runs
  // on the gateway queue (true: handed over) or, before the timer gave one, here (true: uploaded).
  // False when nothing was uploaded; while the keychain has not yet answered for the password, the
  // firing goes on when it does; while the map's picture waits (the globe's images are still being
  // read), true, and the rest goes on when the picture comes.
  bool gatewayTimerTask();
  // An upload is still running on the gateway queue.
  bool uploading() const { return uploading_->load(); }

  // What the upload needs of others.
  std::function<bool()> gatewayDebug;
  std::function<bool()> quittingOrReloading;
  std::function<void()> beep;
  // Tells the operator, once until the preferences change, why the upload cannot run.
  std::function<void(const QString& title, const QString& text)> notify;
  // Why no keychain can hold the password (empty when one answered).
  std::function<QString()> keychainProblem;
  QString curlPath = QStringLiteral("/usr/bin/curl");
  // Secret storage (the keychain by default; tests replace it). The answers may come at once or later.
  std::function<void(const QString& key, const QString& value, SecretWriteAnswer answer)> storeSecret;
  std::function<void(const QString& key, SecretReadAnswer answer)> readSecret;

 private:
  void startTimer(Executor& gatewayQueue);
  void doBeep();
  void tellWhyNoUpload(bool noUser);
  void askPassword();
  void passwordArrived(const QString& password);
  // The rest of a firing once the map's picture is there: its file and the upload.
  bool uploadPicture(const QByteArray& png, double compression, const QString& server, const QString& password);

  Defaults& defaults_;
  SiteRec& site_;
  MapsPort& maps_;
  ServiceViewsPort& views_;
  std::atomic<int> fd_{-1};
  QString portName_;
  int baud_ = 9600;
  std::shared_ptr<RepeatingTimer> timer_;
  Executor* uploadQueue_ = nullptr;
  std::shared_ptr<std::atomic<bool>> uploading_ = std::make_shared<std::atomic<bool>>(false);
  enum class PasswordState { unknown, asking, known };
  PasswordState passwordState_ = PasswordState::unknown;
  QString password_;
  std::vector<std::function<void(const QString&)>> waitingForPassword_;
  bool firingWaitsForPassword_ = false;
  // Keychain answers that come after this object is gone find it expired.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  bool toldWhyNoUpload_ = false;
};

}  // namespace zm
