/*
 * Holds the capability table for the rotor drivers and answers questions about it. Each query goes
 * through rotorCaps, which turns an index outside the table into a null pointer, and then picks
 * its own fallback for that case. The table is constant, so the queries share no changing state
 * and may come in any order.
 */
#include "station/rotor/RotorCaps.h"

namespace zm {

namespace {

// driver, title, protocol, ports, readBack, speed, whole, azOnly, stopNothing, ptVariant, pause
constexpr RotorCaps kCaps[kRotorDriverCount] = {
    {0, "GS-232A", RotorProtocol::GS232, 1, true, true, true, false, false, false, 3.0},
    {1, "GS-232B", RotorProtocol::GS232, 1, true, true, true, false, false, false, 3.0},
    {2, "GS-232 (450\xC2\xB0 azimuth)", RotorProtocol::GS232Scaled, 1, true, true, true, false, false, false, 3.0},
    {3, "AutoTracker", RotorProtocol::AutoTracker, 1, false, false, true, false, true, false, 0.1},
    {4, "AutoTracker (rotor only)", RotorProtocol::AutoTracker, 1, false, false, true, false, true, false, 0.1},
    {5, "EasyComm I", RotorProtocol::EasyComm, 1, false, false, false, false, true, false, 0.1},
    {6, "EasyComm II", RotorProtocol::EasyComm, 1, false, false, false, false, true, false, 0.1},
    {7, "KLM", RotorProtocol::KLM, 1, false, false, true, false, false, false, 0.1},
    {8, "SARtek (azimuth only)", RotorProtocol::SARtek, 1, false, false, true, true, true, false, 0.1},
    {9, "SatEL", RotorProtocol::SatEL, 1, false, false, true, false, false, false, 0.1},
    {10, "DCU-1 (azimuth only)", RotorProtocol::DCU1, 1, false, false, true, true, false, false, 0.1},
    {11, "Alfa SPID", RotorProtocol::AlfaSpid, 1, true, false, false, false, false, false, 0.1},
    {12, "PT with radio frequencies", RotorProtocol::PTFrame, 1, false, false, true, false, true, false, 0.1},
    {13, "PT with radio frequencies (II)", RotorProtocol::PTFrame, 1, false, false, true, false, true, true, 0.1},
    {14, "RAC825", RotorProtocol::RAC825, 1, false, false, true, false, false, false, 0.1},
    {15, "RC2800", RotorProtocol::RC2800, 1, false, false, false, false, false, false, 0.1},
    {16, "Green Heron RT-21 (two ports)", RotorProtocol::GreenHeron, 2, true, false, false, false, false, false, 0.1},
    {17, "Prosistel", RotorProtocol::Prosistel, 1, true, false, false, false, false, false, 0.1},
    {18, "Radant AZV", RotorProtocol::RadantAZV, 1, true, false, false, false, false, false, 0.1},
    {19, "UDP rotor report", RotorProtocol::UdpReport, 0, false, false, false, false, false, false, 0.1},
    {20, "Rotor server (rotctld)", RotorProtocol::RotorServer, 0, true, false, false, false, false, false, 0.1},
};

}  // namespace

const RotorCaps* rotorCaps(int driver) {
  // The index is the position in the table, not a search on the driver field, so rows must stay in
  // driver order; a row out of place would give its neighbours' capabilities to the wrong
  // controller.
  if (driver < 0 || driver >= kRotorDriverCount) return nullptr;
  // Points into static storage: valid for the whole run and not to be freed.
  return &kCaps[driver];
}

bool rotorCanReadBack(int driver) {
  const RotorCaps* c = rotorCaps(driver);
  return c && c->readBack;
}

bool rotorCanFlip(int driver) {
  const RotorCaps* c = rotorCaps(driver);
  // An unknown driver counts as able to flip, while rotorCanReadBack answers false for it.
  return !c || !c->azimuthOnly;
}

double pauseAfterRotorPortOpen(int driver) {
  const RotorCaps* c = rotorCaps(driver);
  // Drivers 0 to 2 wait 3 seconds; the others, and unknown ones, 0.1.
  return c ? c->pauseAfterOpen : 0.1;
}

QString rotorDriverTitle(int driver) {
  const RotorCaps* c = rotorCaps(driver);
  // Titles are UTF-8: the bytes C2 B0 in driver 2's title become one degree sign. An unknown
  // driver gives an empty string.
  return c ? QString::fromUtf8(c->title) : QString();
}

}  // namespace zm
