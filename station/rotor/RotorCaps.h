#pragma once
// One capability record per rotor driver index (0 to 20): what the generic rotor layer needs to know
// about a controller before any protocol code runs. Shared code branches on these, not on indices.

#include <QString>

namespace zm {

enum class RotorProtocol {
  GS232,
  GS232Scaled,
  AutoTracker,
  EasyComm,
  KLM,
  SARtek,
  SatEL,
  DCU1,
  AlfaSpid,
  PTFrame,
  RAC825,
  RC2800,
  GreenHeron,
  Prosistel,
  RadantAZV,
  UdpReport,
  RotorServer,
};

inline constexpr int kRotorDriverCount = 21;
inline constexpr int kRotorDriverUdp = 19;
inline constexpr int kRotorDriverServer = 20;

struct RotorCaps {
  int driver;
  const char* title;          // driver pop-up title
  RotorProtocol protocol;
  int serialPorts;            // 0 (UDP report, rotor server), 1, or 2 (one controller per axis)
  bool readBack;              // the controller reports its position (GetAzEl)
  bool sendsSpeed;            // a speed command goes before each move
  bool wholeDegrees;          // moves take rounded whole degrees (else the real values)
  bool azimuthOnly;           // no elevation axis: never flipped
  bool stopSendsNothing;      // stop succeeds without a command
  bool ptVariant;             // the second PT frame variant (radio code + 0x20)
  double pauseAfterOpen;      // seconds between opening the port and the start sequence
};

// nullptr for an index outside 0..20.
const RotorCaps* rotorCaps(int driver);
QString rotorDriverTitle(int driver);

// What the table says, for the generic layer, the controller and the preferences alike.
bool rotorCanReadBack(int driver);  // position read-back (GetAzEl, or "get_pos" for the server)
bool rotorCanFlip(int driver);      // an elevation axis to work over the top
// Seconds to wait between opening a rotor port and its start sequence.
double pauseAfterRotorPortOpen(int driver);

// Serial drivers are 0 to 18.
inline bool rotorDriverIsSerial(int driver) { return driver >= 0 && driver <= 18; }

}  // namespace zm
