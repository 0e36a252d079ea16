/*
 * Talks to a Hamlib rotctld server over TCP and turns its line-based replies into azimuth,
 * elevation, name and error callbacks. Received bytes are cut into lines, grouped into one report
 * per command and stored under reportsLock_; a timer tick on the rotor queue takes the stored
 * reports every half second and interprets them. Commands travel the other way through
 * sendRotctlSocketMessage, which does not wait for an answer. The limits and offsets are shared by
 * both directions: added to a target before it is sent, removed from a position after it is read.
 * Work posted to other queues checks alive_ before it runs, and connection_ tells a current
 * connection from an earlier one.
 */
#include "station/rotor/RotorServerClient.h"

#include "station/rotor/RotorText.h"

#include "platform/dispatch/SerialQueue.h"
#include "platform/LogEscape.h"
#include "platform/log.h"
#include "station/serial/PeerErrorLogs.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace zm {

namespace {

constexpr double kConnectTimeout = 10.0;
constexpr auto kReportsLockWait = std::chrono::milliseconds(5000);
// Half a second between ticks, with 50 ms of leeway.
constexpr uint64_t kTickNs = 500'000'000;
constexpr uint64_t kTickLeewayNs = 50'000'000;

// Indexed by the magnitude of the status code, 0 to 17, so the order of the entries matters and
// the size must match the bounds in hamlibErrorText.
const char* const kHamlibErrors[18] = {
    "No error, operation completed successfully",
    "invalid parameter",
    "invalid configuration",
    "memory shortage",
    "function not implemented, but will be",
    "communication timed out",
    "IO error, including open failed",
    "Internal Hamlib error, huh!",
    "Protocol error",
    "Command rejected by the rig",
    "Command performed, but arg truncated",
    "function not available",
    "VFO not targetable",
    "Error talking on the bus",
    "Collision on the bus",
    "NULL RIG handle or any invalid pointer parameter in get arg",
    "Invalid VFO",
    "Argument out of domain of func",
};

// Gives up after kReportsLockWait, five seconds. Each caller must handle false and must unlock by
// hand after true.
bool lockFor(Lock& lock) { return acquireWithin(lock, kReportsLockWait); }

// NSString-style integer value: optional blanks and sign, then digits; 0 when there are none.
long long integerValue(const QString& text) {
  const QString t = text.trimmed();
  int i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  long long v = 0;
  // The bound on v stops the loop long before a long long could overflow, so an endless run of
  // digits gives a large but defined number. "-5" gives -5, and "12ab" gives 12 because reading
  // ends at the first non-digit.
  for (; i < t.size() && t[i].isDigit() && v < 100000000000LL; ++i) v = v * 10 + t[i].digitValue();
  return negative ? -v : v;
}

// The number after the first colon of a reply line, when it is a finite number.
std::optional<double> valueAfterColon(const QString& line) {
  const int colon = line.indexOf(':');
  if (colon < 0) return std::nullopt;
  return rotortext::leadingNumber(line.mid(colon + 1).trimmed().toStdString());
}

// The result is a temporary: a constData() pointer taken from it is valid only until the end of
// the full logging statement.
QByteArray u8(const QString& s) { return s.toUtf8(); }
// The server's own text, escaped for one log line.
QByteArray logText(const QString& s) { return escapedForLog(s).toUtf8(); }

// Decides which reports may replace each other in composeRotReports. A failed get_pos does not
// qualify, so its error is kept and counted.
bool isGoodReadBack(const HamlibReport& r) {
  return r.command.contains(QLatin1String("get_pos")) && rotctlStatusCode(r.status) == 0;
}

}  // namespace

void HamlibReport::log() const {
  logf("command:%s", logText(command).constData());
  for (const QString& line : responses) logf("line:   %s", logText(line).constData());
  logf("status: %s", logText(status).constData());
}

// Splits at the first colon. "shack:4600" gives host shack and port 4600, "shack" alone gets the
// default port, and "shack:70000" gives port 0, which openHamlibNETrigctlRotor later refuses as
// invalid. Blank text means the local server.
RotctlAddress parseRotctlUrl(const QString& text) {
  const QString t = text.trimmed().isEmpty() ? QStringLiteral("127.0.0.1:4533") : text.trimmed();
  RotctlAddress a;
  const int colon = t.indexOf(':');
  if (colon < 0) {
    a.host = t;
    a.port = kRotctlDefaultPort;
  } else {
    a.host = t.left(colon);
    const long long p = integerValue(t.mid(colon + 1));
    a.port = (p > 0 && p <= 65535) ? static_cast<int>(p) : 0;
  }
  return a;
}

QString hamlibErrorText(long long code) {
  // Compared without taking the magnitude first: no status the server sends can overflow it.
  if (code > -18 && code < 18) return QString::fromLatin1(kHamlibErrors[code < 0 ? -code : code]);
  return QStringLiteral("Unknown Hamlib Error");
}

// Takes the number after the first blank: "RPRT -5" gives -5. A line without a blank gives 0.
long long rotctlStatusCode(const QString& statusLine) {
  const int blank = statusLine.indexOf(' ');
  return blank < 0 ? 0 : integerValue(statusLine.mid(blank + 1));
}

// Maps the status to the errno values that the rotor error hook expects: 5 becomes ETIMEDOUT, 6
// becomes EIO, and the rest becomes EPROTO.
int rotctlStatusErrno(long long code) {
  if (code == 5 || code == -5) return ETIMEDOUT;
  if (code == 6 || code == -6) return EIO;
  return EPROTO;
}

// Applied to the server's raw value, before the offset is removed. A reply of -180 therefore
// passes, and with an offset of -180 it becomes 0. A NaN fails both comparisons.
bool rotctlAzimuthPlausible(double azimuth) { return azimuth >= -360.0 && azimuth <= 720.0; }
bool rotctlElevationPlausible(double elevation) { return elevation >= -90.0 && elevation <= 180.0; }

// The first line of a group is the command the server echoes, the lines after it are responses,
// and a line starting with RPRT closes the group. "get_pos:", "Azimuth: 90.0", "Elevation: 10.0",
// "RPRT 0" make one report with two responses. A group still open when the lines run out is not
// added, and nothing carries over to the next call.
int groupRotctlLines(const QStringList& lines, std::vector<HamlibReport>& into) {
  int added = 0;
  HamlibReport report;
  int count = 0;
  for (const QString& raw : lines) {
    QString line = raw;
    if (line.endsWith('\r')) line.chop(1);
    if (line.isEmpty()) continue;
    const bool isStatus = line.startsWith(QLatin1String("RPRT"), Qt::CaseInsensitive);
    if (count == 0) {
      if (isStatus) continue;  // a status without its command (its start was in an earlier chunk)
      report.command = line;
      count = 1;
    } else if (isStatus) {
      report.status = line;
      into.push_back(std::move(report));
      report = HamlibReport();
      count = 0;
      ++added;
    } else {
      report.responses.append(line);
      ++count;
    }
  }
  return added;
}

// The queues are held by reference and must outlive the client. The socket comes last because its
// callbacks use the members initialized above.
RotorServerClient::RotorServerClient(Executor& mainQueue, Executor& rotorQueue, Hooks hooks)
    : mainQueue_(mainQueue),
      rotorQueue_(rotorQueue),
      hooks_(std::move(hooks)),
      ioQueue_(std::make_unique<SerialQueue>("com.brambleworks.zm_rotctl_io_queue")),
      alive_(std::make_shared<std::atomic<bool>>(true)),
      lifeMutex_(std::make_shared<std::mutex>()) {
  socket_ = std::make_unique<TcpClient>(
      *ioQueue_, TcpClient::Callbacks{
                      [this](const std::string& host, uint16_t port) { onConnected(host, port); },
                      [this](const std::string& data) { onReceived(data); },
                      [this](const std::optional<std::string>& error) { onDisconnected(error); },
                  });
}

// The order matters. Setting alive_ under lifeMutex_ waits for a delayed start or name call
// already running, and those that come later return at once. No new timer can then appear after
// stopTimer. The socket goes before the queue that its callbacks run on.
RotorServerClient::~RotorServerClient() {
  {
    std::lock_guard<std::mutex> lock(*lifeMutex_);
    alive_->store(false);
  }
  stopTimer();
  // A tick already running finishes before the client goes away.
  if (!rotorQueue_.isCurrent()) rotorQueue_.drain();
  socket_.reset();
  // A socket callback already under way ends before the members it uses go.
  ioQueue_.reset();
}

bool RotorServerClient::isConnected() const { return socket_ && socket_->isConnected(); }

// True means that the connection attempt has begun or that a connection already exists; success is
// reported later through the connected hook. When a connection exists, the host and port given
// here are not used.
bool RotorServerClient::openHamlibNETrigctlRotor(const QString& host, int port, QString* errorText) {
  if (socket_->isConnected()) {
    logf("openHamlibNETrigctlRotor:already connected to %s on port %d", u8(host).constData(), port);
    return true;
  }
  logf("openHamlibNETrigctlRotor:%s on port %d", u8(host).constData(), port);
  if (host.isEmpty()) {
    logLine("openHamlibNETrigctlRotor:start:missing host");
    if (errorText) *errorText = QStringLiteral("missing host");
    return false;
  }
  port_.store(port);
  // Replies left over from an earlier connection must not be read as positions of the new one.
  if (lockFor(reportsLock_)) {
    reports_.clear();
    reportsLock_.unlock();
  }
  std::string error;
  const bool started = port > 0 && port <= 65535 &&
                       socket_->connectToHost(host.toStdString(), static_cast<uint16_t>(port), kConnectTimeout, &error);
  if (!started) {
    // The error text is still empty when the port range check failed, because connectToHost was
    // then never called.
    if (error.empty()) error = "invalid port";
    logf("openHamlibNETrigctlRotor:Error connecting: %s", error.c_str());
    if (errorText) *errorText = QString::fromStdString(error);
    return false;
  }
  return true;
}

bool RotorServerClient::openFromUrl(const QString& urlText, QString* errorText) {
  port_.store(0);
  logLine("openCloseRotor:Open Hamlib NET rotctld");
  const RotctlAddress a = parseRotctlUrl(urlText);
  logf("openCloseRotor:%s:%d", u8(a.host).constData(), a.port);
  return openHamlibNETrigctlRotor(a.host, a.port, errorText);
}

// Sends one command line, such as "+\get_info" followed by a newline. The plus asks for the
// extended reply, which echoes the command and ends with an RPRT line; groupRotctlLines depends on
// both. True means only that the text was handed to the socket, and the answer arrives through
// onReceived.
bool RotorServerClient::sendRotctlSocketMessage(const QString& command, bool extended) {
  const bool debug = debug_.load();
  if (!socket_->isConnected()) {
    if (debug) logf("sendRotctlSocketMessage:command:[%s] Error - Socket is not connected", u8(command).constData());
    return false;
  }
  const QString text = (extended ? QStringLiteral("+\\") : QStringLiteral("\\")) + command + QLatin1Char('\n');
  const bool queued = socket_->write(text.toStdString());
  if (queued) ++seq_;
  if (debug) logf("->%s", u8(text).constData());
  return queued;
}

void RotorServerClient::closeHamlibNETrigctlRotor() {
  // A connection still being made is closed too: it must not come up after the operator closed it.
  if (socket_->state() == TcpClient::State::Disconnected) {
    logLine("closeHamlibNETrigctlRotor:Already Closed");
    return;
  }
  logLine("closeHamlibNETrigctlRadio:disconnect");
  // Disconnecting comes before the clearing, so that replies stored up to that point are discarded
  // as well.
  socket_->disconnect();
  if (lockFor(reportsLock_)) {
    reports_.clear();
    reportsLock_.unlock();
  } else {
    logLine("closeHamlibNETrigctlRotor:_rotctlLock failed to lock");
  }
}

// Back to a plain rotor with 0..360, 0..180 and no offsets. Each value is a separate atomic, so no
// lock is taken.
void RotorServerClient::resetLimits() {
  limits_.minAz.store(0);
  limits_.maxAz.store(360);
  limits_.offsetAz.store(0);
  limits_.minEl.store(0);
  limits_.maxEl.store(180);
  limits_.offsetEl.store(0);
}

QString RotorServerClient::rotorName() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return rotorName_;
}

// Adds the offset and then clamps to the server's own range. With the dummy rotor's values an
// azimuth of 270 becomes 270 - 180 = 90, and the read-back of 90 becomes 90 + 180 = 270 again. An
// elevation of 120 is cut to 90.
bool RotorServerClient::setPosition(double azimuth, double elevation) {
  if (!std::isfinite(azimuth) || !std::isfinite(elevation)) {
    logLine("SendAzElFiltered:rotor server target is not a number, not sent");
    return false;
  }
  const double az = std::clamp(azimuth + limits_.offsetAz.load(), limits_.minAz.load(), limits_.maxAz.load());
  const double el = std::clamp(elevation + limits_.offsetEl.load(), limits_.minEl.load(), limits_.maxEl.load());
  return sendRotctlSocketMessage(
      QString::fromStdString("set_pos " + rotortext::fixed(az, 1) + " " + rotortext::fixed(el, 1)), true);
}

void RotorServerClient::onConnected(const std::string& host, uint16_t port) {
  logf("HamlibRotorServer:socket:didConnectToHost:%s on port:%hu", host.c_str(), port);
  // The number identifies this connection. The delayed start below compares it and does nothing if
  // another connect or a disconnect has happened meanwhile.
  const uint64_t connection = ++connection_;
  // A half line from the previous connection must not be joined to the first bytes of this one.
  partialLine_.clear();
  droppingLine_ = false;
  auto alive = alive_;
  if (hooks_.connected) {
    auto hook = hooks_.connected;
    const QString hostText = QString::fromStdString(host);
    mainQueue_.post([alive, hook, hostText, port] {
      if (alive->load()) hook(hostText, port);
    });
  }
  // Interpretation starts a second later, on the rotor queue. The delay runs on a queue of its own
  // that lives as long as the program, so it never outlives the queue it was scheduled on.
  auto lifeMutex = lifeMutex_;
  static SerialQueue delayQueue("com.brambleworks.zm_rotctl_start_queue");
  delayQueue.postAfter(1.0, [this, alive, lifeMutex, connection] {
    // Held for the whole body, so the destructor cannot finish while the members are in use here.
    std::lock_guard<std::mutex> life(*lifeMutex);
    if (!alive->load() || connection != connection_.load() || !socket_->isConnected()) return;
    auto timer = bw_create_dispatch_timer(kTickNs, kTickLeewayNs, rotorQueue_, [this, alive] {
      if (alive->load()) interpretationTick();
    });
    std::lock_guard<std::mutex> lock(stateMutex_);
    // At most one timer may run, so an earlier one is cancelled before it is replaced.
    if (timer_) timer_->cancel();
    timer_ = std::move(timer);
  });
}

// Joins chunks into lines. "Azimuth: 12" followed by "0.0" and a newline yields the single line
// "Azimuth: 120.0". partialLine_ holds the unfinished tail, and droppingLine_ is set while the
// rest of an overlong line is still arriving.
void RotorServerClient::onReceived(const std::string& data) {
  if (data.empty()) {
    logLine("HamlibRotorServer:didReadData:null");
    return;
  }
  if (debug_.load()) {
    const size_t shown = std::min(data.size(), kRotctlMaxLineBytes);
    logf("<-%s", logText(QString::fromUtf8(data.data(), static_cast<qsizetype>(shown))).constData());
  }
  // Only whole lines are grouped; a line cut by the read boundary waits for its end in the next
  // chunk, but never grows beyond the cap.
  QStringList lines;
  size_t start = 0;
  for (size_t feed = data.find('\n'); feed != std::string::npos; feed = data.find('\n', start)) {
    // This newline ends the line being skipped, and normal collection resumes with the next byte.
    if (droppingLine_) {
      droppingLine_ = false;
    } else if (partialLine_.size() + (feed - start) > kRotctlMaxLineBytes) {
      if (rotorServerReplyErrors().admit())
        logf("HamlibRotorServer:reply line longer than %zu bytes dropped", kRotctlMaxLineBytes);
    } else {
      partialLine_.append(data, start, feed - start);
      lines << QString::fromUtf8(partialLine_.data(), static_cast<qsizetype>(partialLine_.size()));
    }
    partialLine_.clear();
    start = feed + 1;
  }
  const size_t rest = data.size() - start;
  if (!droppingLine_ && rest > 0) {
    if (partialLine_.size() + rest > kRotctlMaxLineBytes) {
      if (rotorServerReplyErrors().admit())
        logf("HamlibRotorServer:reply line longer than %zu bytes dropped", kRotctlMaxLineBytes);
      partialLine_.clear();
      // The start of this line is already gone, so everything up to the next newline has to be
      // skipped too. Otherwise its tail would be taken for a line of its own.
      droppingLine_ = true;
    } else {
      partialLine_.append(data, start, rest);
    }
  }
  if (!lines.isEmpty()) composeRotReports(lines);
}

// Appends the finished reports for the next tick. If the lock is not obtained in time, these lines
// are lost.
void RotorServerClient::composeRotReports(const QStringList& lines) {
  const bool debug = debug_.load();
  if (!lockFor(reportsLock_)) {
    logLine("composeRotReports:failed to lock");
    if (debug) logLine("composeRotReports: 0 reports");
    return;
  }
  std::vector<HamlibReport> fresh;
  const int added = groupRotctlLines(lines, fresh);
  for (HamlibReport& r : fresh) {
    // Consecutive successful read-backs collapse into the newest one, so one tick does not replay
    // old positions. Any other report between them, such as a set_pos or a failed get_pos, ends
    // the run and keeps the order.
    if (!reports_.empty() && isGoodReadBack(reports_.back()) && isGoodReadBack(r)) {
      reports_.back() = std::move(r);
    } else {
      reports_.push_back(std::move(r));
    }
  }
  // The oldest reports go first when the limit is exceeded. The number dropped is kept under the
  // same lock and logged by the next tick.
  if (reports_.size() > kRotctlMaxPendingReports) {
    const size_t over = reports_.size() - kRotctlMaxPendingReports;
    reports_.erase(reports_.begin(), reports_.begin() + static_cast<std::ptrdiff_t>(over));
    droppedReports_ += over;
  }
  reportsLock_.unlock();
  if (debug) logf(added == 1 ? "composeRotReports: %d report" : "composeRotReports: %d reports", added);
}

// Gives 0 when the lock is not obtained, so 0 does not prove that nothing is pending.
size_t RotorServerClient::pendingReportCount() {
  if (!lockFor(reportsLock_)) return 0;
  const size_t n = reports_.size();
  reportsLock_.unlock();
  return n;
}

void RotorServerClient::interpretationTick() {
  if (!lockFor(reportsLock_)) {
    logLine("rotor_parse_timer:failed to lock");
    return;
  }
  std::vector<HamlibReport> reports;
  // The swap empties the shared list in one step and keeps the lock short; replies arriving from
  // now on wait for the next tick.
  reports.swap(reports_);
  const size_t dropped = droppedReports_;
  droppedReports_ = 0;
  // Interpreted outside the lock: the hooks may take the controller's locks.
  reportsLock_.unlock();
  if (dropped > 0 && rotorServerReplyErrors().admit())
    logf("rotor_parse_timer:%zu replies dropped, the server answers faster than they are read", dropped);
  parseRotctlReports(reports);
}

// Works through the reports in order of arrival, first the status and then the response lines. The
// hooks run directly on the calling queue, and those tested here may be left unset.
void RotorServerClient::parseRotctlReports(const std::vector<HamlibReport>& reports) {
  const bool debug = debug_.load();
  for (const HamlibReport& r : reports) {
    const QByteArray command = logText(r.command);
    if (!r.status.isEmpty()) {
      const long long code = rotctlStatusCode(r.status);
      if (code != 0) {
        const QString text = hamlibErrorText(code);
        if (debug && rotorServerReplyErrors().admit()) {
          logf("parseRotctlReports:command:[%s] hamLibError: %lld %s", command.constData(), code,
               u8(text).constData());
        }
        // Every failed read-back counts, the server's time-outs included.
        if (r.command.contains(QLatin1String("get_pos")) && hooks_.rotorError) {
          hooks_.rotorError(QStringLiteral("doReadBackNow:GetAzEl"), rotctlStatusErrno(code));
        }
        if (r.command.contains(QLatin1String("set_pos")) && rotorServerReplyErrors().admit()) {
          logf("parseRotctlReports:rotor_name:[%s] command:[%s] hamLibError: %lld %s", logText(rotorName()).constData(),
               command.constData(), code, u8(text).constData());
        }
      }
    }
    for (const QString& line : r.responses) {
      if (r.command.contains(QLatin1String("get_info"))) {
        if (!line.contains(QLatin1String("Info:"))) continue;
        // Keeps what follows the first colon, so "Info: Dummy rotator" gives "Dummy rotator".
        const QString name = line.mid(line.indexOf(':') + 1).trimmed();
        if (name.startsWith(QLatin1String("Dummy"), Qt::CaseInsensitive)) {
          // The dummy rotor turns -180..180 and 0..90.
          limits_.minAz.store(-180);
          limits_.maxAz.store(180);
          // The offset shifts the caller's 0..360 onto the range above: 0 is sent as -180 and 360
          // as 180.
          limits_.offsetAz.store(-180);
          limits_.maxEl.store(90);
        }
        logf("parseRotctlReports: get_info: %s", logText(name).constData());
        announceRotorName(name);
      } else if (r.command.contains(QLatin1String("get_pos"))) {
        const bool isAz = line.contains(QLatin1String("Azimuth:"));
        const bool isEl = line.contains(QLatin1String("Elevation:"));
        if (isAz || isEl) {
          const auto value = valueAfterColon(line);
          if (!value || !(isAz ? rotctlAzimuthPlausible(*value) : rotctlElevationPlausible(*value))) {
            // Never let a damaged, non-numeric or impossible reply become a position.
            if (rotorServerReplyErrors().admit())
              logf("parseRotctlReports:dropped response:%s from command:%s", logText(line).constData(),
                   command.constData());
            continue;
          }
          if (isAz) {
            // Removing the offset turns the server's angle back into the caller's scale, the
            // reverse of setPosition.
            if (hooks_.azimuthRead) hooks_.azimuthRead(*value - limits_.offsetAz.load());
          } else if (hooks_.elevationRead) {
            hooks_.elevationRead(*value - limits_.offsetEl.load());
          }
        } else if (debug && rotorServerReplyErrors().admit()) {
          logf("parseRotctlReports:unrecognized response:%s from command:%s", logText(line).constData(),
               command.constData());
        }
      }
    }
  }
}

// Several names arriving before the main queue runs lead to one call. rotorNamePosted_ marks that
// call as waiting, and both it and the name are guarded by stateMutex_.
void RotorServerClient::announceRotorName(const QString& name) {
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    rotorName_ = name;
    // A call already queued shows the newest name when it runs.
    if (!hooks_.rotorName || rotorNamePosted_) return;
    rotorNamePosted_ = true;
  }
  auto alive = alive_;
  auto lifeMutex = lifeMutex_;
  mainQueue_.post([this, alive, lifeMutex] {
    std::lock_guard<std::mutex> life(*lifeMutex);
    if (!alive->load()) return;
    QString latest;
    {
      std::lock_guard<std::mutex> lock(stateMutex_);
      latest = rotorName_;
      // Reset in the same locked step that copies the name, so a name set after this point posts a
      // new call and is not missed.
      rotorNamePosted_ = false;
    }
    // stateMutex_ is already released here, so the hook may call rotorName() without blocking
    // itself.
    hooks_.rotorName(latest);
  });
}

// Moves the timer out under the lock, so that two callers cannot both cancel the same one, and
// cancels it afterwards. Without a timer it does nothing.
void RotorServerClient::stopTimer() {
  std::shared_ptr<RepeatingTimer> timer;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    timer = std::move(timer_);
    timer_.reset();
  }
  if (timer) timer->cancel();
}

void RotorServerClient::onDisconnected(const std::optional<std::string>& error) {
  if (error) {
    logf("HamlibRotorServer:socketDidDisconnect:withError: %s", error->c_str());
  } else {
    logLine("HamlibRotorServer:socketDidDisconnect");
  }
  // Makes a delayed start that is still waiting out its second see a different number and give up.
  ++connection_;
  stopTimer();
  partialLine_.clear();
  droppingLine_ = false;
  if (hooks_.disconnected) {
    auto alive = alive_;
    auto hook = hooks_.disconnected;
    // An empty reason tells the hook that the connection ended without an error.
    const std::optional<QString> reason =
        error ? std::optional<QString>(QString::fromStdString(*error)) : std::nullopt;
    mainQueue_.post([alive, hook, reason] {
      if (alive->load()) hook(reason);
    });
  }
}

}  // namespace zm
