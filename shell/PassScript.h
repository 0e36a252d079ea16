#pragma once
// The operator's pass script: an executable "satellite_pass" in the scripts folder, called at AOS as
// `satellite_pass aos <name> [<speakName> [<uplink> <downlink> [<mode>]]]` and at LOS as
// `satellite_pass los <name> [<speakName>]`, with an argument list (no shell) and a time limit. The
// script runs on a queue of its own, never on the tracking tick's thread: a slow script delays
// nothing but the next script.

#include <QString>
#include <QStringList>

namespace zm {

class Executor;
class SatelliteObject;

inline constexpr double kPassScriptTimeoutSeconds = 10.0;

// The handler's arguments; a missing value ends the list there.
QStringList passScriptArguments(bool visible, SatelliteObject& sat);
// Runs the script's handler with the arguments; true when it ran and exited with status 0.
bool executeScriptWithPath(const QString& path, const QString& handler, const QStringList& arguments,
                           double timeoutSeconds = kPassScriptTimeoutSeconds);
// AOS (visible) or LOS of the satellite: the checks and arguments here, the run and its log lines on
// `scriptQueue`. Silent when the script is not there.
void passScript(const QString& scriptsPath, bool visible, SatelliteObject* sat, Executor& scriptQueue);

}  // namespace zm
