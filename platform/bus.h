#pragma once
// Distributed notifications and program presence over the D-Bus session bus.
//
// A notification is the signal Post(s name, s object, a{sv} userInfo) on the path
// /com/brambleworks/DistributedNotifications, interface com.brambleworks.DistributedNotifications;
// observers filter by name. Each program owns com.brambleworks.<Program> and exports the property
// Version on /com/brambleworks/App, interface com.brambleworks.App.

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace zm::bus {

inline constexpr const char* kNotificationPath = "/com/brambleworks/DistributedNotifications";
inline constexpr const char* kNotificationInterface = "com.brambleworks.DistributedNotifications";
inline constexpr const char* kAppPath = "/com/brambleworks/App";
inline constexpr const char* kAppInterface = "com.brambleworks.App";

QString serviceName(const QString& program);  // "com.brambleworks.<program>"

// True when a session bus answers; logs once when it does not.
bool available();

// Posts a notification; false (logged) when it could not be sent.
bool post(const QString& name, const QString& object, const QVariantMap& userInfo);

// Observers run on the thread of the Qt event loop (the main thread). The bus sends this program
// only the Posts of observed names; each is read on a thread of its own, within the bounds of its
// user information (BusMessage.h), before it goes to the main thread. Returns a token > 0, or 0.
using Observer = std::function<void(const QString& name, const QString& object, const QVariantMap& userInfo)>;
int addObserver(const QString& name, Observer observer);
void removeObserver(int token);

// A number from a notification's user information: only a value sent as a number counts, never a
// text or a list; nothing for a missing key or another type.
std::optional<double> numberFrom(const QVariantMap& userInfo, const QString& key);

enum class Claim { Owned, AlreadyRunning, NoBus };
// Takes the program's bus name and exports its Version property.
Claim claimProgramName(const QString& program, const QString& version);
void releaseProgramName(const QString& program);

struct RunningApp {
  bool running = false;
  QString version;
};
inline constexpr int kMaxVersionChars = 32;  // a version text is short; a longer answer is no version

// Asks the bus whether the program runs, and its version; waits up to 2 s for the program's answer,
// so never on the main thread. With no bus: not running, one log line. keepWaiting, when given, is
// asked meanwhile: false ends the wait at once (no version, logged), so a program that is quitting is
// not held by a peer that never answers.
RunningApp appIsRunning(const QString& program, const std::function<bool()>& keepWaiting = {});
// Whether the program's bus name has an owner: one question to the bus itself, none to the program,
// so a program that is slow to answer delays nothing. With no bus: false, one log line.
bool nameIsOwned(const QString& program);

// Whether a program's bus name has an owner, asked of the bus without waiting. The answer is read
// from any thread: Unknown until the bus answered; NotRunning when it answered with an error (logged
// once) or when there is no bus (one log line).
enum class Presence { Unknown, Running, NotRunning };
using PresenceAnswer = std::function<Presence()>;
PresenceAnswer askIsRunning(const QString& program);

}  // namespace zm::bus
