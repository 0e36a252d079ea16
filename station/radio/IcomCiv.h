#pragma once
// The CI-V bus: FE FE, the radio's address, the controller's address E0, a command, an optional
// sub-command, data and FD. Drivers 6 to 16 (the split pair, the two-band radios, IC-910,
// IC-9100, IC-9700). Frequencies reach the bodies rounded to whole Hz.

#include "station/radio/RadioDriverState.h"
#include "station/radio/RadioLink.h"
#include "station/radio/VFORecord.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>

namespace zm {

inline constexpr uint8_t kCivController = 0xE0;

// CI-V mode codes.
inline constexpr int kCivLSB = 0x00;
inline constexpr int kCivUSB = 0x01;
inline constexpr int kCivAM = 0x02;
inline constexpr int kCivCW = 0x03;
inline constexpr int kCivFM = 0x05;
inline constexpr int kCivDV = 0x17;

// The bus a command goes to.
struct Civ {
  RadioLink& link;
  uint8_t address;
  bool echo;
};

// FE FE address E0 body... FD
Bytes civFrame(uint8_t address, std::initializer_list<uint8_t> body);
Bytes civFrame(uint8_t address, const Bytes& body);
// Five BCD bytes, least significant pair first (10 Hz and 1 Hz first).
std::array<uint8_t, 5> civFrequencyBcd(long long hz);
// Three BCD bytes of 100 Hz resolution, least significant pair first.
std::array<uint8_t, 3> civOffsetBcd(long long hz);
// The frequency of five BCD bytes; nullopt for a digit above 9.
std::optional<long long> civFrequencyFromBcd(const uint8_t* five);
// The tone data of a 50-tone index: six BCD digits of tenths of Hz, the first two always 0
// (88.5 Hz is 00 08 85); index 0 and above 50 give 67.0 Hz.
std::array<uint8_t, 3> civToneBcd(int index);
// A reply of exactly `length` bytes starting FE FE E0 address command and ending FD.
bool civReplyGood(const Bytes& reply, uint8_t address, uint8_t command, size_t length);

// What a mode kind sets on the IC-910, IC-9100 and IC-9700.
struct IcomModeSettings {
  int upMode = 0;
  int downMode = 0;
  int upFilter = 0;
  int downFilter = 0;
  bool tones = false;
  bool data = false;
};
IcomModeSettings SatModesforModeIcom(int kind);

// Sending and checking.
void SendIcomRadioCommand(const Civ& civ, const Bytes& frame);
bool ReadAndCheckIcomFlag(const Civ& civ, uint8_t command, size_t length, int ticks, Bytes* reply = nullptr);

// Command functions: those that set something need a valid port and read and discard the answer.
void IcomCommand(const Civ& civ, uint8_t command, uint8_t subCommand);
bool SetIcomBandVFO(const Civ& civ, uint8_t selector);  // true when the 6-byte answer came
void SetIcomBandVFO9700(const Civ& civ, uint8_t selector);
void SetIcomVFOMode(const Civ& civ);
void SetIcomMode(const Civ& civ, int mode);
void SetIcomModeAndWidth(const Civ& civ, int mode, int filter);
void SetIcomModes(const Civ& civ, int mode, bool data, int filter);
void SetIcomFrequency(const Civ& civ, long long hz);
void SetIcomSatMode(const Civ& civ, bool on);
void Set910SubBand(const Civ& civ, uint8_t value);
void SetIcomAFC(const Civ& civ);
void SetIcomSplit(const Civ& civ, bool on);
void SetIcomDup(const Civ& civ, bool minus);
void SetIcomDuplexOffset(const Civ& civ, long long offsetHz);
void SetIcomSplitOffset(const Civ& civ, long long offsetHz, int direction);
void SetIcomTone(const Civ& civ, int toneIndex);
void SetIcomCTone(const Civ& civ, int toneIndex);
void SetIcomTones(const Civ& civ, int toneIndex, int ctoneIndex);

// Reads.
long long GetIcomRadioDownLinkCycles(const Civ& civ);  // 0 when the read failed
bool DownLinkChangedIcom(const Civ& civ, long long& hz);
bool SquelchedIcom(const Civ& civ, VFORecord& vfo);    // true while the squelch is closed
bool IcomTransmitting(const Civ& civ);

// Model bodies inside the serial tuning call.
bool setVFOIcomSplit(TuneCall& call);     // 6, 7, 10, 13, 16
bool setVFOIcomTwoBand(TuneCall& call);   // 8, 9, 12
bool setVFOIC910(TuneCall& call);         // 11
bool setVFOIC9100(TuneCall& call);        // 14
bool setVFOIC9700(TuneCall& call);        // 15

}  // namespace zm
