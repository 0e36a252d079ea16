#pragma once
// The rotor controller protocols: free functions that turn a target into the controller's command
// bytes on a serial port (built in commandBuffer, written with sendRotorCommand), and the read-back,
// start, stop and release exchanges of each protocol.
//
// Every function checks its descriptor first (NO without writing when it is not open), refuses
// targets that are not finite numbers, and drains the rotor 1 channel before and after each command
// unless its comment says otherwise. Moves return YES once the command was written; replies to moves
// are never examined. All of them share the serial layer's work buffers: run them one at a time.
//
// Angles: azimuth 0..360 and elevation 0..180 degrees as the caller limited them. "Whole degrees"
// functions take integers rounded half away from zero by the caller.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zm {

// ---- GS-232 (drivers 0, 1, 2) ----
bool SpeedGS232(int fd, int speed, bool debug);  // "X%d\r", speed limited to 1..4
bool AzElGS232(int fd, int azimuth, int elevation, bool debug);  // "W%03d %03d\r"
// Azimuth of the 450-degree controller (driver 2): 0 -> 180, 270 -> 360, 271 -> 1, 360 -> 60.
int scaledGS232Azimuth(int azimuth);
// Reads a "C2" reply: "+0aaa+0eee" and its sign variants, "AZ=aaa EL=eee", or "AZ=aaa" alone.
bool parseGS232AzEl(const char* reply, int* azimuth, int* elevation, bool debug);
bool GetAzElGS232(int fd, double* azimuth, double* elevation, bool debug);
bool startGS232(int fd, bool debug);

// ---- Text protocols with one command per move ----
bool AzElAutoTracker(int fd, int azimuth, int elevation, bool debug);  // "A:%03d,E:%03d\r"
bool startAutoTracker(int fd, int radioDriver, bool debug);            // "RT:<model>\r"
// Radio model name the AutoTracker start names for a radio driver; empty for others.
std::string autoTrackerRadioName(int radioDriver);
// At most one command every 4 s (the first call only starts the clock); the skipped calls give YES.
bool AzElEasyComRotor(int fd, bool debug, double azimuth, double elevation);
void resetEasyComClock();
bool AzElKLM(int fd, int azimuth, int elevation, bool debug);     // "PC<el> <az>\r", "D\r", "P\r"
bool AzElSARtek(int fd, int azimuth, bool debug);                  // 'P' and one position byte
uint8_t sartekPositionByte(int azimuth);
bool AzElSatEL(int fd, int azimuth, int elevation, bool debug);   // "P%d %d\r"
bool AzElDCU1(int fd, int azimuth, bool debug);                    // "AP1%03d;\r", "AM1;\r"
bool AzElRAC825(int fd, int azimuth, int elevation, bool debug);  // "AZ%03d EL%02d\r"
bool AzElM2RC2800(int fd, bool debug, double azimuth, double elevation);   // "A%01.1f\r", "E%01.1f\r"
bool AzElRadantAZV(int fd, bool debug, double azimuth, double elevation);  // "Q%0.2f %0.2f\r"
bool GetAzElRadantAZV(int fd, double* azimuth, double* elevation, bool debug);
// "OK<az> <el>": one value gives the azimuth with elevation 0.
bool parseRadantAzEl(const char* reply, double* azimuth, double* elevation);

// ---- Alfa SPID (driver 11): 13-byte frames ----
std::optional<std::vector<uint8_t>> alfaSpidSetFrame(int azimuthResolution, int elevationResolution, double azimuth,
                                                     double elevation);
std::vector<uint8_t> alfaSpidStatusFrame();
std::vector<uint8_t> alfaSpidStopFrame();
// Decodes an 11-byte status reply; resolutions are bytes 5 and 10.
bool decodeAlfaSpidReply(const uint8_t* reply, double* azimuth, double* elevation, int* azimuthResolution,
                         int* elevationResolution);
bool AzElAlfaSpid(int fd, int azimuthResolution, int elevationResolution, bool debug, double azimuth,
                  double elevation);
bool GetAzElAlfaSpid(int fd, double* azimuth, double* elevation, bool debug);
// Start: reads the controller's resolutions (1 and 1 when it does not answer).
bool startAlfaSpid(int fd, int* azimuthResolution, int* elevationResolution, bool debug);

// ---- PT with radio frequencies (drivers 12, 13): 48-byte frame ----
std::vector<uint8_t> ptFrame(int azimuth, int elevation, int driver, int radioDriver, int civAddress, int radioBaud,
                             int modeKind, double uplinkMHz, double downlinkMHz);
bool AzElPT(int fd, int azimuth, int elevation, int driver, int radioDriver, int civAddress, int radioBaud,
            int modeKind, bool debug, double uplinkMHz, double downlinkMHz);

// ---- Green Heron RT-21, one controller per axis (driver 16) ----
bool AzElGreenHeronRT212(int fdAzimuth, int fdElevation, bool debug, double azimuth, double elevation);
bool GetAzElGreenHeronRT212(int fdAzimuth, int fdElevation, double* azimuth, double* elevation, bool debug);

// ---- Prosistel (driver 17) ----
bool AzElProsistelCombo(int fd, bool debug, double azimuth, double elevation);
bool GetAzElProsistelCombo(int fd, double* azimuth, double* elevation, bool debug);

// Builds the text in commandBuffer and writes it, draining the rotor 1 channel before and after.
bool sendRotorTextDrained(int fd, const std::string& text, bool debug);
bool sendRotorBytesDrained(int fd, const std::vector<uint8_t>& bytes, bool debug);
// Writes the bytes through commandBuffer without draining (exchanges that wait for a reply).
bool sendRotorBytes(int fd, const std::vector<uint8_t>& bytes, bool debug);

}  // namespace zm
