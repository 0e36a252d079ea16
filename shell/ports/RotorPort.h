#pragma once
// What the shell asks of the antenna rotor: the move to the satellite, the rotor tab's refresh, the
// turn to the rising point before a pass, the park, and its close at quit. The station provides it.

#include "orbit/model/SatelliteObject.h"

namespace zm {

class RotorPort {
 public:
  virtual ~RotorPort() = default;

  virtual void updateRotors(SatelliteObject& sat, bool debug) = 0;
  virtual void updateRotorPanel(SatelliteObject& sat) = 0;  // main queue
  // The rotor tab while the moon companion points the rotor: the moon as the target, the rotor's own
  // read-back (main queue).
  virtual void updateMoonRotorPanel() = 0;
  virtual void parkRotorTask(bool evenIfSatIsVisible) = 0;  // main queue
  // The pass warning's minute: the rotor turns to where the main satellite will rise (main queue).
  virtual void prepRotorTask() = 0;

  // The quit. The descriptor is the first rotor port's: -1 when closed, 9932 for a rotor reached over
  // the network. The close runs on the rotor queue: the driver's stop, the read sources cancelled,
  // the ports (both for the two-port driver) or the rotor-server connection closed.
  virtual int rotorDriver() = 0;
  virtual int rotorPortFileDescriptor() = 0;
  virtual void closeRotorPorts(int rotorDriver, bool debug) = 0;
};

}  // namespace zm
