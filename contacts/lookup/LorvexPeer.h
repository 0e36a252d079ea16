#pragma once
// The sibling logging program as the log window sees it: whether it runs and its version, the lookup
// that refreshes its callbook caches, and the two ways a logged contact is handed to it. On the
// session bus it owns "com.brambleworks.Lorvex" and serves Lookup(s) and ImportADIF(s); the texts
// travel as call arguments, never inside a script.

#include <QString>

#include <optional>

namespace zm {

inline constexpr const char* kLorvexProgram = "Lorvex";
inline constexpr const char* kLorvexPath = "/com/brambleworks/Lorvex";
inline constexpr const char* kLorvexInterface = "com.brambleworks.Lorvex";
inline constexpr const char* kLoggedQsoNotification = "com.brambleworks.satellite_log_qso";
// How long a call to the logger may take.
inline constexpr int kLorvexCallTimeoutMs = 10000;

class LorvexPeer {
 public:
  virtual ~LorvexPeer() = default;
  // Running, and its short version text (empty when unreadable).
  virtual bool isRunning(QString* version) = 0;
  // The reply text of Lookup(call); nothing when the call failed (logged).
  virtual std::optional<QString> lookup(const QString& call) = 0;
  // The reply text of ImportADIF(adif); nothing when the call failed (logged).
  virtual std::optional<QString> importADIF(const QString& adif) = 0;
  // Posts the logged-contact notification; false when it was not sent.
  virtual bool postLoggedQso(const QString& call, const QString& adif) = 0;
};

// The logger on the session bus.
class BusLorvexPeer final : public LorvexPeer {
 public:
  bool isRunning(QString* version) override;
  std::optional<QString> lookup(const QString& call) override;
  std::optional<QString> importADIF(const QString& adif) override;
  bool postLoggedQso(const QString& call, const QString& adif) override;
};

}  // namespace zm
