/*
 * Runs the operator's script when a satellite comes up or goes down. passScript checks the script
 * and the satellite on the caller's thread, builds the argument list there and posts the run to
 * the script queue. The queued task calls executeScriptWithPath, which starts the process, waits
 * for it and turns each kind of failure into one log line.
 */
#include "shell/PassScript.h"

#include "orbit/model/SatelliteObject.h"
#include "platform/dispatch/Executor.h"
#include "platform/log.h"
#include "platform/process.h"

#include <QFileInfo>

#include <string>
#include <vector>

namespace zm {

// The script reads its arguments by position, so the list is cut at the first empty value: with an
// empty speakName the uplink would otherwise land in the speakName place. Frequencies have five
// decimals, so an uplink of 435.25 becomes "435.25000".
QStringList passScriptArguments(bool visible, SatelliteObject& sat) {
  QStringList values;
  values << sat.name() << sat.speakName();
  if (visible) {
    const ChannelPtr channel = sat.selectedChannel();
    if (channel) {
      values << QString::asprintf("%0.5f", static_cast<double>(channel->uplink))
             << QString::asprintf("%0.5f", static_cast<double>(channel->downlink)) << channel->cMode.get();
    }
  }
  QStringList args;
  for (const QString& v : values) {
    if (v.isEmpty()) break;
    args << v;
  }
  return args;
}

bool executeScriptWithPath(const QString& path, const QString& handler, const QStringList& arguments,
                           double timeoutSeconds) {
  if (!QFileInfo(path).isExecutable()) {
    logf("executeScriptWithPath:Could not instantiate script %s", path.toUtf8().constData());
    return false;
  }
  std::vector<std::string> argv{path.toStdString()};
  if (!handler.isEmpty()) argv.push_back(handler.toStdString());
  for (const QString& a : arguments) argv.push_back(a.toStdString());
  const ProcessResult r = runProcess(argv, timeoutSeconds, {}, true);
  if (r.succeeded()) return true;
  QString error;
  // The order matters: a run that timed out is reported as that, even if a signal is set as well.
  // The exit status comes last, when nothing else explains the failure.
  if (!r.started) error = "could not start";
  else if (r.timedOut) error = QString::asprintf("no answer within %g s", timeoutSeconds);
  else if (r.signal) error = QString::asprintf("ended by signal %d", r.signal);
  else error = QString::asprintf("exit status %d: %s", r.exitCode, r.out.trimmed().constData());
  logf("executeScriptWithPath:error while executing script. Error %s", error.toUtf8().constData());
  return false;
}

void passScript(const QString& scriptsPath, bool visible, SatelliteObject* sat, Executor& scriptQueue) {
  const QString path = scriptsPath + "/satellite_pass";
  // A script that is readable but not executable passes here, and executeScriptWithPath then logs
  // it.
  if (!QFileInfo(path).isReadable()) return;
  if (!sat) {
    logf("passScript: failed: no SatelliteObject. visible:[%d]", visible ? 1 : 0);
    return;
  }
  if (visible && !sat->selectedChannel()) {
    logf("passScript: %s failed: visible:[%d] no selectedChannel", sat->name().toUtf8().constData(), 1);
    return;
  }
  // Everything taken from the satellite is copied into the task now, so the task doesn't touch the
  // satellite object later on the other queue.
  scriptQueue.post([path, visible, name = sat->name().toUtf8(), args = passScriptArguments(visible, *sat)] {
    const bool ok = executeScriptWithPath(path, visible ? "aos" : "los", args);
    if (ok) {
      logf("passScript: %s visible:[%d]", name.constData(), visible ? 1 : 0);
    } else {
      logf("passScript: %s failed: visible:[%d]", name.constData(), visible ? 1 : 0);
    }
  });
}

}  // namespace zm
