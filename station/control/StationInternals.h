#pragma once
// What the station controller's files share: their includes and a few small helpers.

#include "station/control/StationController.h"

#include "shell/Announcements.h"
#include "shell/AppShell.h"
#include "foundation/TimedLock.h"
#include "foundation/ui/Alerts.h"
#include "orbit/control/OrbitController.h"
#include "orbit/model/ProgramTime.h"
#include "orbit/propagation/Propagation.h"
#include "platform/bus.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/RepeatingTimer.h"
#include "platform/dispatch/Scheduler.h"
#include "platform/log.h"
#include "station/radio/FrequencyRules.h"
#include "station/radio/FrequencyTweaks.h"
#include "station/radio/RadioDriver.h"
#include "station/radio/RadioModels.h"
#include "station/radio/SerialRadioLink.h"
#include "station/rotor/RotorServerClient.h"
#include "station/serial/SerialPort.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace zm::station_detail {

inline constexpr int kSdrMarker = 100;
inline constexpr int kUdpMarker = kReportPortUdp;  // 9932
inline constexpr double kSquelchTimeOut = 0.5;

inline double nowMono() { return scheduler().monotonicNow(); }
inline double nowWall() { return scheduler().wallNow(); }

inline long long wholeHz(double mhz) { return std::llround(mhz * 1e6); }

// A descriptor that is open and whose device has not gone away.
inline bool descriptorLinked(int fd) {
  if (fd < 0) return false;
  struct stat st {};
  return ::fstat(fd, &st) == 0 && st.st_nlink > 0;
}

inline QString tone1(double hz) { return QString::asprintf("%0.1f", hz); }

// A marker stands for the SDR program or the UDP radio; it is never a descriptor.
inline bool isMarker(int fd) { return fd == kSdrMarker || fd == kUdpMarker; }

}  // namespace zm::station_detail
