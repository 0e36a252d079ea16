#pragma once
// ASCII command protocols: the FT-991 (driver 5) and the Kenwood TS-50 (18), TS-790 (19) and
// TS-2000 (20) with two-letter commands ended by ';', and the receivers PCR-1000 (17) and the AOR
// receiver (21) with their own commands. Frequencies reach the bodies rounded to whole Hz.

#include "station/radio/RadioDriverState.h"
#include "station/radio/RadioLink.h"
#include "station/radio/VFORecord.h"

#include <string>

namespace zm {

// "%09d" / "%011d" commands: the prefix, the Hz with leading zeros, ';'.
std::string catFrequencyCommand(const char* prefix, long long hz, int digits);
// The AOR receiver's tuning command for a downlink and mode kind.
std::string aorTuneCommand(long long downHz, int kind);
// The PCR-1000's tuning command for a downlink and mode kind.
std::string pcrTuneCommand(long long downHz, int kind);

// FT-991
void Set_991_VFOS(RadioLink& link, RadioDriverState& state, long long upHz, long long downHz,
                  double throttleSeconds);
void SetSplitFT991(RadioLink& link, bool on);
void AtoB(RadioLink& link);
bool SquelchedFT991(RadioLink& link, VFORecord& vfo);
bool DownLinkChangedFT991(RadioLink& link, long long& hz);

// Kenwood
bool DownLinkChangedTS50(RadioLink& link, long long& hz);
void Set_790_VFOS(RadioLink& link, long long firstHz, long long secondHz);
void Do790Tone(RadioLink& link, int toneIndex);
bool SquelchedTS790(RadioLink& link, VFORecord& vfo);
bool DownLinkChangedTS790(RadioLink& link, long long& hz);
void Set_Kenwood_VFOS(RadioLink& link, long long bHz, long long aHz);
void CheckSatMode(RadioLink& link, double firstMHz, double secondMHz);
bool SquelchedTS2000(RadioLink& link, VFORecord& vfo);
bool DownLinkChangedTS2000(RadioLink& link, long long& hz);

// Receivers
bool SquelchedPCR1000(RadioLink& link, VFORecord& vfo);
bool SquelchedAOR(RadioLink& link, VFORecord& vfo);

// Model bodies inside the serial tuning call.
bool setVFOFT991(TuneCall& call);
bool setVFOTS50(TuneCall& call);
bool setVFOTS790(TuneCall& call);
bool setVFOTS2000(TuneCall& call);
bool setVFOPCR1000(TuneCall& call);
bool setVFOAOR(TuneCall& call);

}  // namespace zm
