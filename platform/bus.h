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

// Observers run on the thread of the Qt event loop (the main thread). Returns a token > 0, or 0.
using Observer = std::function<void(const QString& name, const QString& object, const QVariantMap& userInfo)>;
int addObserver(const QString& name, Observer observer);
void removeObserver(int token);

enum class Claim { Owned, AlreadyRunning, NoBus };
// Takes the program's bus name and exports its Version property.
Claim claimProgramName(const QString& program, const QString& version);
void releaseProgramName(const QString& program);

struct RunningApp {
  bool running = false;
  QString version;
};
// Asks the bus whether the program runs, and its version. With no bus: not running, one log line.
RunningApp appIsRunning(const QString& program);
// Whether the program's bus name has an owner: one question to the bus itself, none to the program,
// so a program that is slow to answer delays nothing. With no bus: false, one log line.
bool nameIsOwned(const QString& program);

}  // namespace zm::bus
