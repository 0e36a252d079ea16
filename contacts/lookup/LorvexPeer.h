#pragma once
// The sibling logging program as the log window sees it: whether it runs and its version, the lookup
// that refreshes its callbook caches, and the two ways a logged contact is handed to it. On the
// session bus it owns "com.brambleworks.Lorvex" and serves Lookup(s) and ImportADIF(s); the texts
// travel as call arguments, never inside a script.

#include <QDBusConnection>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace zm {

inline constexpr const char* kLorvexProgram = "Lorvex";
inline constexpr const char* kLorvexPath = "/com/brambleworks/Lorvex";
inline constexpr const char* kLorvexInterface = "com.brambleworks.Lorvex";
inline constexpr const char* kLoggedQsoNotification = "com.brambleworks.satellite_log_qso";
// How long a call to the logger may take (including the bus starting it for an import).
inline constexpr int kLorvexCallTimeoutMs = 10000;
// The longest reply text taken from the logger, in UTF-8 bytes; a longer one is dropped as a failed
// call.
inline constexpr qsizetype kMaxLorvexReplyBytes = 64 * 1024;

class LorvexPeer {
 public:
  // The reply text of a call; nothing when the call failed (logged).
  using Reply = std::optional<QString>;
  using ReplyHandler = std::function<void(const Reply& reply)>;

  virtual ~LorvexPeer() = default;
  // Running, and its short version text: the last answer the logger gave, empty while none came.
  // Only the logger's bus name is checked; the logger itself is never waited for.
  virtual bool isRunning(QString* version) = 0;
  // Calls Lookup(call) on a running logger without waiting (nothing is started for it). done runs
  // later on the main thread with the reply text, or nothing when the call failed (logged).
  virtual void lookup(const QString& call, ReplyHandler done) = 0;
  // Calls ImportADIF(adif) without waiting; a logger that is installed but not running is started by
  // the bus first. done runs later on the main thread with the reply.
  virtual void importADIF(const QString& adif, ReplyHandler done) = 0;
  // Posts the logged-contact notification; false when it was not sent.
  virtual bool postLoggedQso(const QString& call, const QString& adif) = 0;
};

// The logger on the session bus, or on the named bus connection (tests with a bus of their own).
// Its version is read without waiting, at construction and whenever its bus name gets an owner,
// and kept until the name goes; the answers arrive on the main thread.
class BusLorvexPeer final : public LorvexPeer {
 public:
  explicit BusLorvexPeer(QString connectionName = {});
  ~BusLorvexPeer() override;
  bool isRunning(QString* version) override;
  void lookup(const QString& call, ReplyHandler done) override;
  void importADIF(const QString& adif, ReplyHandler done) override;
  bool postLoggedQso(const QString& call, const QString& adif) override;

 private:
  std::optional<QDBusConnection> connection() const;
  // Sends the call and hands its reply to done on the main thread.
  static void callAsync(QDBusConnection& bus, const QDBusMessage& message, const char* method, ReplyHandler done);
  void readVersion();
  void ownerChanged(const QString& newOwner);

  QString connectionName_;
  std::unique_ptr<QObject> context_;  // the name watcher and the version reads live as long as the peer
  QString version_;                   // the logger's last answer; empty when unknown
  unsigned versionRead_ = 0;          // the read whose answer counts; older answers are dropped
  bool versionPending_ = false;
};

}  // namespace zm
