#pragma once
// The generic rotor layer: one entry point per operation (move, read-back, start, stop, release) for
// every rotor driver index. It checks the driver, the ports and the values before any protocol code
// runs, then hands over to the protocol family named by the driver's capability record.
//
// Rotor control calls these on the move-rotors queue, holding the rotor lock for moves and
// read-back; they share the serial layer's work buffers and must run one at a time.

#include "station/rotor/RotorCaps.h"

#include <QString>

#include <atomic>

namespace zm {

class RotorServerClient;

// What the radio side last stored for a rotor controller with a built-in VFO (PT drivers 12, 13).
struct VirtualVFO {
  std::atomic<int> smode{0};   // mode kind of the channel
  std::atomic<int> sradio{0};  // radio driver index
  std::atomic<int> sciv{0};    // CI-V address
  std::atomic<int> sbaud{0};   // radio baud value
  std::atomic<double> sup{0};  // uplink, MHz
  std::atomic<double> sdown{0};
};
void SetVirtualVFO(VirtualVFO& vfo, int mode, int radio, int civ, int baud, double up, double down);

// State the rotor operations keep between calls (held by the controller).
struct RotorDriverContext {
  std::atomic<int> alfaSpidAzMultiplier{1};
  std::atomic<int> alfaSpidElMultiplier{1};
  RotorServerClient* rotorServer = nullptr;  // driver 20
  VirtualVFO* virtualVFO = nullptr;          // drivers 12, 13
  // Only for the start log line.
  QString driverName;
  double readBackInterval = 0;
  double filter = 0;
  double passAdvance = 0;
};

// One move (rotor control's send step). az 0..360 and el 0..180 are the command values; speed 1 or 4
// goes first to the drivers that take it. Whole-degree protocols get the values rounded half away
// from zero. NO when the driver has no protocol here (UDP report), a port is not open, a value is not
// a finite number, or the protocol failed.
bool moveRotorDriver(RotorDriverContext& ctx, int driver, int fd, int fdElev, double azimuth, double elevation,
                     int speed, bool debug);

// The start sequence. YES whenever the port 1 descriptor (or marker) is not -1.
bool startRotorDriver(RotorDriverContext& ctx, int driver, int fd, int radioDriver, bool debug);

// One read-back exchange; YES with both outputs set. Drivers without read-back (and the rotor server,
// whose position arrives through its client) give NO.
bool GetAzEl(RotorDriverContext& ctx, int driver, int fd, int fdElev, double* azimuth, double* elevation, bool debug);

// Sends the driver's stop command. YES once sent, and YES without sending for the drivers that have
// none; NO for the UDP rotor and (after sending "stop") for the rotor server.
bool StopAzEl(RotorDriverContext& ctx, int driver, int fd, int fdElev, bool debug);

// The release sequence before the port closes (only when port 1 is not -1).
void stopRotorDriver(RotorDriverContext& ctx, int driver, int fd, const QString& driverName, bool debug);

}  // namespace zm
