#pragma once
// Client of a network rotor server (the Hamlib rotctld protocol, extended responses): connects over
// TCP, sends commands, groups reply lines into reports, and interprets the collected reports every
// 0.5 s on the rotor queue (rotor name and limits, position read back, error statuses).
//
// The socket's callbacks and the grouping run on the client's own I/O queue, so a server that floods
// the connection never stalls the windows; interpretation runs on the rotor queue; the report list is
// touched only under the reports lock. What the controller does on connect and disconnect (rotor
// enabled, driver start, checkbox, alerts) it does in the connected and disconnected hooks, which run
// on the main queue.

#include "foundation/TimedLock.h"
#include "platform/TcpClient.h"
#include "platform/dispatch/Executor.h"
#include "platform/dispatch/RepeatingTimer.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zm {

class SerialQueue;

// One reply of the server: the echoed command line, the lines after it, and the "RPRT" status line.
struct HamlibReport {
  QString command;
  QStringList responses;
  QString status;
  void log() const;
};

inline constexpr int kRotctlDefaultPort = 4533;
// The longest reply line kept; a longer one is dropped (and logged) up to its line feed.
inline constexpr size_t kRotctlMaxLineBytes = 4096;
// The most reports kept between two interpretation ticks; beyond it the oldest are dropped.
inline constexpr size_t kRotctlMaxPendingReports = 256;

struct RotctlAddress {
  QString host;
  int port = kRotctlDefaultPort;
};
// "host" or "host:port"; empty text means "127.0.0.1:4533".
RotctlAddress parseRotctlUrl(const QString& text);

// The Hamlib error text for a status code (by its magnitude); "Unknown Hamlib Error" from 18 up,
// whatever the size of the number the server sent.
QString hamlibErrorText(long long code);
// The status code of an "RPRT" line: the integer after its first blank, 0 when there is none.
long long rotctlStatusCode(const QString& statusLine);
// The error number that names a failed status for the rotor's error line: the server's time-out is
// ETIMEDOUT, its I/O error EIO, anything else EPROTO.
int rotctlStatusErrno(long long code);

// A position the server reports, in its own frame, that an azimuth-elevation rotor can be at:
// azimuth -360..720, elevation -90..180. Anything else is a damaged or hostile reply.
bool rotctlAzimuthPlausible(double azimuth);
bool rotctlElevationPlausible(double elevation);

// Groups the lines of one received chunk into complete reports appended to `into`; a report left
// unfinished at the end of the chunk is dropped. Returns how many were appended.
int groupRotctlLines(const QStringList& lines, std::vector<HamlibReport>& into);

// Position and limits of the server's rotor. Written on the rotor and move queues, read anywhere.
struct RotorServerLimits {
  std::atomic<double> minAz{0}, maxAz{360}, offsetAz{0};
  std::atomic<double> minEl{0}, maxEl{180}, offsetEl{0};
};

class RotorServerClient {
 public:
  struct Hooks {
    // Main queue, once the connection is up (the controller enables the rotor and starts the
    // driver, which sends "get_info").
    std::function<void(const QString& host, int port)> connected;
    // Main queue. error is empty when the client itself disconnected.
    std::function<void(const std::optional<QString>& error)> disconnected;
    // Rotor queue, from the interpretation tick; err names the failure (rotctlStatusErrno).
    std::function<void(const QString& where, int err)> rotorError;
    std::function<void(double azimuth)> azimuthRead;
    // The elevation line ends a good read-back: errors reset, blue light.
    std::function<void(double elevation)> elevationRead;
    // Main queue; one call pending at a time, with the newest name.
    std::function<void(const QString& name)> rotorName;
  };

  RotorServerClient(Executor& mainQueue, Executor& rotorQueue, Hooks hooks);
  ~RotorServerClient();

  void setDebug(bool debug) { debug_.store(debug); }

  // Starts connecting (10 s time-out); the outcome arrives through the hooks. NO with the reason
  // when the attempt cannot start. YES at once when already connected.
  bool openHamlibNETrigctlRotor(const QString& host, int port, QString* errorText);
  // The rotor panel's connect step: the URL field's text ("" for 127.0.0.1:4533) split into host and
  // port, logged, then openHamlibNETrigctlRotor.
  bool openFromUrl(const QString& urlText, QString* errorText);
  // Sends one command ("+\<command>\n" when extended); only while connected. True when queued.
  bool sendRotctlSocketMessage(const QString& command, bool extended);
  void closeHamlibNETrigctlRotor();
  bool isConnected() const;

  // The server port of the last connection attempt (the marker kept in the rotor 1 descriptor field
  // while connected); 0 before any attempt.
  int rotCtldPort() const { return port_.load(); }

  // Limits back to azimuth 0..360, elevation 0..180, offsets 0 (start of the driver).
  void resetLimits();
  RotorServerLimits& limits() { return limits_; }
  QString rotorName() const;

  // Sends "set_pos" for a command position: offsets added, then limited. False when not connected
  // or a value is not a finite number (nothing is sent then).
  bool setPosition(double azimuth, double elevation);

  // Grouping of a received chunk (I/O queue) and one interpretation tick (rotor queue); public for
  // the tests and for a controller that drives its own timer. A successful read-back right behind
  // another replaces it (the newest position wins), and at most kRotctlMaxPendingReports wait.
  void composeRotReports(const QStringList& lines);
  // One chunk as the socket delivers it: complete lines are grouped, a cut line waits for its end,
  // and a line beyond kRotctlMaxLineBytes is dropped. Runs on the I/O queue.
  void onReceived(const std::string& data);
  void interpretationTick();
  void parseRotctlReports(const std::vector<HamlibReport>& reports);
  size_t pendingReportCount();

 private:
  void onConnected(const std::string& host, uint16_t port);
  void onDisconnected(const std::optional<std::string>& error);
  void stopTimer();
  void announceRotorName(const QString& name);

  Executor& mainQueue_;
  Executor& rotorQueue_;
  Hooks hooks_;
  std::unique_ptr<SerialQueue> ioQueue_;  // socket callbacks and grouping
  std::unique_ptr<TcpClient> socket_;
  std::atomic<bool> debug_{false};
  std::atomic<int> port_{0};
  std::atomic<int64_t> seq_{0};
  std::atomic<uint64_t> connection_{0};
  RotorServerLimits limits_;

  Lock reportsLock_;  // "com.brambleworks.zm_rotctlLock"
  std::vector<HamlibReport> reports_;
  size_t droppedReports_ = 0;  // dropped over the cap since the last tick
  std::string partialLine_;  // a line cut by a read boundary, completed by the next chunk (I/O queue)
  bool droppingLine_ = false;  // the rest of an over-long line is skipped up to its line feed

  mutable std::mutex stateMutex_;
  QString rotorName_;
  bool rotorNamePosted_ = false;  // a rotorName hook call is queued; it reads rotorName_ when it runs
  std::shared_ptr<RepeatingTimer> timer_;
  std::shared_ptr<std::atomic<bool>> alive_;
  std::shared_ptr<std::mutex> lifeMutex_;  // held while a delayed start checks alive_ and arms the timer
};

}  // namespace zm
