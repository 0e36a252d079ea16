#pragma once
// The main program's shell, built on the shared core (the application controller with the shell's
// view of it) and the ports of its providers: the tracking tick, the selection of the main satellite,
// the calculation cycle, the main loop, the settings, the start-up and the shut-down, wired together.
// Windows attach to it; it runs without any.

#include "shell/CalculationCycle.h"
#include "shell/MainLoop.h"
#include "shell/NetworkStatus.h"
#include "shell/SatelliteSelection.h"
#include "shell/SleepWatch.h"
#include "shell/Settings.h"
#include "shell/ShellCore.h"
#include "shell/ShutDown.h"
#include "shell/StatusLine.h"
#include "shell/SystemAppearance.h"
#include "shell/StartUp.h"
#include "shell/TrackingTick.h"
#include "shell/ports/ShellPorts.h"

namespace zm {

class AppShell {
 public:
  AppShell(ShellCore& core, ShellPorts ports);
  ~AppShell();
  AppShell(const AppShell&) = delete;
  AppShell& operator=(const AppShell&) = delete;

  // The termination request and the shut-down, in order: the settings are saved (once start-up has
  // completed), the shut-down thread parks, tunes and closes the devices on their queues while the
  // main queue keeps running, and the up-time is logged. Returns once done, after the devices' 10 s
  // bound or the 30 s safety reply: true. False when the request was cancelled (the full-screen globe
  // only went back to the main window); a later call asks again.
  bool quit();
  // The quit once the event loop has ended (window closed, termination signal, or after quit()): the
  // request can no longer be cancelled, so the settings are saved and the devices parked, tuned and
  // closed even with the full-screen globe up; then the queues get what is left of the 30 s exit
  // bound, and a queue still busy at the bound is left behind (logged) so that nothing waits on it.
  void quitAtExit();
  // "%d days, %02d:%02d:%02d" since start-up.
  QString upTimeString() const;
  // displayKepTime: the countdown to the midnight element update, "" while none is due.
  QString kepTimeString();
  // The size check turned the debug log off: the debug switches go off in the settings and the
  // preferences.
  void debugSwitchesOff();
  // Waits until everything posted to the controller's queues so far has run.
  void drainQueues();
  // The same within the exit bound; true when every queue drained, false when one was left behind.
  bool drainQueuesWithinExitBound();

  // The core's, under the names the shell's users have always reached them by.
  AppController& app;
  ControllerContext& state;
  Defaults& defaults;
  Notifications& notifications;
  const ShellPorts ports;
  TrackingTick tick;
  SatelliteSelection selection;
  CalculationCycle cycle;
  Settings settings;
  MainLoop loop;
  StartUp startUp;
  ShutDown shutDown;
  CpuLoad cpuLoad;  // displayCPU
  NetworkStatus network;
  SystemAppearance appearance;  // the desktop's light or dark preference
  SleepWatch sleepWatch;

 private:
  bool requestQuit(bool cancellable);

  bool quitDone_ = false;
  double exitDeadline_ = 0;  // steady-clock seconds; 0 until a quit request went ahead
};

}  // namespace zm
