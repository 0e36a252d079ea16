/*
 * Turns one generic rotor operation into the calls of the protocol family that the driver index
 * selects. Each entry point looks up the capability record with rotorCaps, checks ports and values
 * as far as the operation needs, and then switches on the protocol. Moves and read-backs leave the
 * cause of a failure in errno, while start and release ignore the results of their writes. Between
 * calls the only state is in RotorDriverContext: the Alfa SPID multipliers stored by the start are
 * used by later moves, so the start has to run before the first move.
 */
#include "station/rotor/RotorDriver.h"

#include "station/rotor/RotorProtocols.h"
#include "station/rotor/RotorServerClient.h"
#include "station/rotor/RotorText.h"
#include "station/serial/SerialPort.h"

#include "platform/log.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>

namespace zm {

using rotortext::concat;

namespace {

// The single byte 0x02 that precedes each Prosistel command built in this unit.
const std::string kSTX(1, '\x02');

// Has to run before the clamping and the casts to int: std::clamp hands a NaN back unchanged, and
// converting a NaN to int is undefined. An infinite value would otherwise be clamped to a limit
// and sent as a real target.
bool finiteTarget(double az, double el) {
  if (std::isfinite(az) && std::isfinite(el)) return true;
  logLine("moveRotorDriver:target is not a number, nothing sent");
  return false;
}

}  // namespace

// Each value is an atomic of its own, stored one after the other without a lock. The PT move loads
// them when it builds its command, so a change here takes effect with the next move and sends
// nothing by itself.
void SetVirtualVFO(VirtualVFO& vfo, int mode, int radio, int civ, int baud, double up, double down) {
  vfo.smode.store(mode);
  vfo.sradio.store(radio);
  vfo.sciv.store(civ);
  vfo.sbaud.store(baud);
  vfo.sup.store(up);
  vfo.sdown.store(down);
}

namespace {

// The cause of a failed exchange, for the caller's error line: what the exchange set in errno
// (ETIMEDOUT for a reply that never came), else EPROTO for a reply that made no sense. The exchange
// starts with errno cleared, so nothing left over from earlier work on the thread is reported.
int failureCause() { return errno != 0 ? errno : EPROTO; }

// The checks run from general to specific: known driver, finite target, limits, then ports. The
// caller must have cleared errno, because a plain false from here leaves it untouched and
// moveRotorDriver then reports EPROTO.
bool moveRotorDriverOnce(RotorDriverContext& ctx, int driver, int fd, int fdElev, double azimuth, double elevation,
                         int speed, bool debug) {
  const RotorCaps* caps = rotorCaps(driver);
  if (!caps) return false;
  if (!finiteTarget(azimuth, elevation)) return false;
  azimuth = std::clamp(azimuth, 0.0, 360.0);
  elevation = std::clamp(elevation, 0.0, 180.0);
  // Handled ahead of the port checks because this move goes through the client and uses neither
  // descriptor. Without a client the move fails.
  if (caps->protocol == RotorProtocol::RotorServer) {
    return ctx.rotorServer && ctx.rotorServer->setPosition(azimuth, elevation);
  }
  if (caps->serialPorts == 0 || !serialDescriptorIsOpen(fd)) return false;
  if (caps->serialPorts == 2 && fdElev == -1) return false;
  // Rounding follows the clamp, so the whole degrees stay within 0..360 and 0..180: 359.5 becomes
  // 360 and 359.4 becomes 359. Protocols that take doubles below get the clamped values unrounded.
  const int az = static_cast<int>(rotortext::roundHalfAway(azimuth));
  const int el = static_cast<int>(rotortext::roundHalfAway(elevation));
  // A speed command that fails ends the move here, and no position is sent.
  if (caps->sendsSpeed && !SpeedGS232(fd, speed, debug)) return false;
  switch (caps->protocol) {
    case RotorProtocol::GS232: return AzElGS232(fd, az, el, debug);
    case RotorProtocol::GS232Scaled: return AzElGS232(fd, scaledGS232Azimuth(az), el, debug);
    case RotorProtocol::AutoTracker: return AzElAutoTracker(fd, az, el, debug);
    case RotorProtocol::EasyComm: return AzElEasyComRotor(fd, debug, azimuth, elevation);
    case RotorProtocol::KLM: return AzElKLM(fd, az, el, debug);
    case RotorProtocol::SARtek: return AzElSARtek(fd, az, debug);
    case RotorProtocol::SatEL: return AzElSatEL(fd, az, el, debug);
    case RotorProtocol::DCU1: return AzElDCU1(fd, az, debug);
    case RotorProtocol::AlfaSpid:
      return AzElAlfaSpid(fd, ctx.alfaSpidAzMultiplier.load(), ctx.alfaSpidElMultiplier.load(), debug, azimuth,
                          elevation);
    case RotorProtocol::PTFrame: {
      // Stands in with zeros when no VFO is attached. It is declared outside the conditional so
      // that the reference stays valid until AzElPT returns.
      VirtualVFO none;
      const VirtualVFO& v = ctx.virtualVFO ? *ctx.virtualVFO : none;
      return AzElPT(fd, az, el, driver, v.sradio.load(), v.sciv.load(), v.sbaud.load(), v.smode.load(), debug,
                    v.sup.load(), v.sdown.load());
    }
    case RotorProtocol::RAC825: return AzElRAC825(fd, az, el, debug);
    case RotorProtocol::RC2800: return AzElM2RC2800(fd, debug, azimuth, elevation);
    case RotorProtocol::GreenHeron: return AzElGreenHeronRT212(fd, fdElev, debug, azimuth, elevation);
    case RotorProtocol::Prosistel: return AzElProsistelCombo(fd, debug, azimuth, elevation);
    case RotorProtocol::RadantAZV: return AzElRadantAZV(fd, debug, azimuth, elevation);
    case RotorProtocol::UdpReport:
    case RotorProtocol::RotorServer: return false;
  }
  return false;
}

}  // namespace

// Clears errno before the attempt and settles it after a failure, so a caller that gets false can
// read errno at once and finds it nonzero.
bool moveRotorDriver(RotorDriverContext& ctx, int driver, int fd, int fdElev, double azimuth, double elevation,
                     int speed, bool debug) {
  errno = 0;
  const bool ok = moveRotorDriverOnce(ctx, driver, fd, fdElev, azimuth, elevation, speed, debug);
  if (!ok) errno = failureCause();
  return ok;
}

// Apart from the -1 check, nothing here makes the start fail: an unknown driver, a failed write or
// a silent controller still gives true.
bool startRotorDriver(RotorDriverContext& ctx, int driver, int fd, int radioDriver, bool debug) {
  logf("startRotorDriver:%s readBack:%0.1f seconds, filter:%0.1f degrees, Advance:%0.1f seconds",
       ctx.driverName.toUtf8().constData(), ctx.readBackInterval, ctx.filter, ctx.passAdvance);
  if (fd == -1) return false;
  const RotorCaps* caps = rotorCaps(driver);
  if (!caps) return true;
  switch (caps->protocol) {
    case RotorProtocol::GS232:
    case RotorProtocol::GS232Scaled: startGS232(fd, debug); break;
    case RotorProtocol::AutoTracker: startAutoTracker(fd, radioDriver, debug); break;
    case RotorProtocol::SatEL: sendRotorTextDrained(fd, "G\r", debug); break;
    case RotorProtocol::RAC825: sendRotorTextDrained(fd, "H\r", debug); break;
    case RotorProtocol::Prosistel:
      sendRotorTextDrained(fd, concat(kSTX, "AS\r"), debug);
      sendRotorTextDrained(fd, concat(kSTX, "BS\r"), debug);
      break;
    case RotorProtocol::RadantAZV:
      if (serialDescriptorIsOpen(fd)) drainRotor1(fd, debug);
      break;
    case RotorProtocol::AlfaSpid: {
      // Both start at 1, the same neutral value the context holds by default, and are stored for
      // the later moves whatever startAlfaSpid returns.
      int azRes = 1, elRes = 1;
      startAlfaSpid(fd, &azRes, &elRes, debug);
      ctx.alfaSpidAzMultiplier.store(azRes);
      ctx.alfaSpidElMultiplier.store(elRes);
      break;
    }
    case RotorProtocol::RotorServer:
      if (ctx.rotorServer) {
        // The limits go back to their defaults before get_info is sent, since the reply to it may
        // narrow them again for the server now connected. In the other order a quick reply could
        // be overwritten.
        ctx.rotorServer->resetLimits();
        ctx.rotorServer->sendRotctlSocketMessage(QStringLiteral("get_info"), true);
      }
      break;
    default: break;
  }
  return true;
}

bool GetAzEl(RotorDriverContext& /*ctx*/, int driver, int fd, int fdElev, double* azimuth, double* elevation,
             bool debug) {
  const auto start = std::chrono::steady_clock::now();
  const RotorCaps* caps = rotorCaps(driver);
  // The exchange fills these locals, and the caller's variables are written only once the result
  // has passed all checks. On failure they keep their earlier values.
  double az = 0, el = 0;
  bool ok = false;
  errno = 0;
  if (caps && azimuth && elevation && serialDescriptorIsOpen(fd)) {
    switch (caps->protocol) {
      case RotorProtocol::GS232:
      case RotorProtocol::GS232Scaled: ok = GetAzElGS232(fd, &az, &el, debug); break;
      case RotorProtocol::AlfaSpid: ok = GetAzElAlfaSpid(fd, &az, &el, debug); break;
      case RotorProtocol::GreenHeron: ok = GetAzElGreenHeronRT212(fd, fdElev, &az, &el, debug); break;
      case RotorProtocol::Prosistel: ok = GetAzElProsistelCombo(fd, &az, &el, debug); break;
      case RotorProtocol::RadantAZV: ok = GetAzElRadantAZV(fd, &az, &el, debug); break;
      default: break;
    }
  }
  // A reply that does not make two finite numbers is no position.
  ok = ok && std::isfinite(az) && std::isfinite(el);
  // Taken before the debug logging, which may change errno, and put back just before the return.
  const int cause = ok ? 0 : failureCause();
  if (ok) {
    *azimuth = az;
    *elevation = el;
  }
  if (debug) {
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    logf("GetAzEl:az:%g el:%g elapsed:%0.1f ms.", az, el, ms);
  }
  if (!ok) errno = cause;
  return ok;
}

// The order of the checks decides the result: a driver whose stop sends nothing succeeds even with
// its port closed, because that test comes before the descriptor check.
bool StopAzEl(RotorDriverContext& ctx, int driver, int fd, int fdElev, bool debug) {
  const RotorCaps* caps = rotorCaps(driver);
  if (!caps) return false;
  if (caps->protocol == RotorProtocol::UdpReport) return false;
  if (caps->protocol == RotorProtocol::RotorServer) {
    if (ctx.rotorServer) ctx.rotorServer->sendRotctlSocketMessage(QStringLiteral("stop"), true);
    return false;
  }
  if (caps->stopSendsNothing) return true;
  if (!serialDescriptorIsOpen(fd)) return false;
  switch (caps->protocol) {
    case RotorProtocol::GS232:
    case RotorProtocol::GS232Scaled:
    case RotorProtocol::KLM:
    case RotorProtocol::SatEL:
    case RotorProtocol::RC2800:
    case RotorProtocol::RadantAZV: return sendRotorTextDrained(fd, "S\r", debug);
    case RotorProtocol::DCU1: return sendRotorTextDrained(fd, ";", debug);
    case RotorProtocol::RAC825: return sendRotorTextDrained(fd, "Q\r", debug);
    case RotorProtocol::AlfaSpid: return sendRotorBytesDrained(fd, alfaSpidStopFrame(), debug);
    case RotorProtocol::Prosistel:
      return sendRotorTextDrained(fd, concat(kSTX, "AG999\r"), debug) && sendRotorTextDrained(fd, concat(kSTX, "BG999\r"), debug);
    // Two controllers, one per axis, so both ports are needed. The results are combined only at
    // the end, so the elevation axis is told to stop even when the azimuth write failed. The
    // second channel is read before and after its command because sendRotorText, unlike the
    // drained variant used for azimuth, is paired with explicit reads here.
    case RotorProtocol::GreenHeron: {
      if (fdElev == -1) return false;
      const bool first = sendRotorTextDrained(fd, ";", debug);
      readRotor2Response(fdElev, debug);
      const bool second = sendRotorText(fdElev, ";", debug);
      readRotor2Response(fdElev, debug);
      return first && second;
    }
    default: return false;
  }
}

// Runs while the port is still open. The rotor server passes the -1 check with its marker but is
// no serial driver, so it gets the log line and nothing more.
void stopRotorDriver(RotorDriverContext& /*ctx*/, int driver, int fd, const QString& driverName, bool debug) {
  if (fd == -1) return;
  logf("stopRotorDriver:%s", driverName.toUtf8().constData());
  const RotorCaps* caps = rotorCaps(driver);
  if (!caps || !rotorDriverIsSerial(driver) || !serialDescriptorIsOpen(fd)) return;
  switch (caps->protocol) {
    case RotorProtocol::SatEL:
    case RotorProtocol::RadantAZV: sendRotorTextDrained(fd, "S\r", debug); break;
    case RotorProtocol::Prosistel:
      sendRotorTextDrained(fd, concat(kSTX, "AM\r"), debug);
      sendRotorTextDrained(fd, concat(kSTX, "BM\r"), debug);
      break;
    // Protocols without a release command only have their rotor 1 channel drained.
    default:
      drainRotor1(fd, debug);
      break;
  }
}

}  // namespace zm
