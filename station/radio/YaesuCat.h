#pragma once
// The five-byte binary CAT protocol: four parameter bytes and an opcode, no end byte. Drivers
// 0 FT-736, 1 FT-847, 2 FT-817, 3 FT-100D and 4 VR-5000 (a receiver). Frequencies reach the
// bodies rounded to a multiple of 10 Hz.

#include "station/radio/RadioDriverState.h"
#include "station/radio/RadioLink.h"
#include "station/radio/VFORecord.h"

#include <array>
#include <cstdint>

namespace zm {

using YaesuFrame = std::array<uint8_t, 5>;

YaesuFrame yaesuFrame(uint8_t p1, uint8_t p2, uint8_t p3, uint8_t p4, uint8_t opcode);
// The first eight of the nine decimal digits of Hz as four BCD bytes, most significant first.
YaesuFrame yaesuFrequencyFrame(uint8_t opcode, long long hz);
// FT-100D: the same digits, least significant pair first, opcode 0A.
YaesuFrame ft100FrequencyFrame(long long hz);
// VR-5000: units of 10 Hz as a 32-bit number, most significant byte first, opcode 01.
YaesuFrame vr5000FrequencyFrame(long long hz);
// Four BCD bytes, most significant digit first, times 10 Hz; nullopt for a digit above 9.
std::optional<long long> yaesuFrequencyFromBcd(const uint8_t* four);

// One-byte tone codes of a Kenwood-table index (2..38), else the model's default code.
uint8_t ft736ToneCode(int index);
uint8_t ft847ToneCode(int index);
// Four BCD digits of tenths of Hz of a 50-tone index (88.5 Hz is 08 85).
std::array<uint8_t, 2> ctcssBcd(int index);

bool sendYaesu(RadioLink& link, const YaesuFrame& frame);
bool sendYaesu(RadioLink& link, uint8_t p1, uint8_t p2, uint8_t p3, uint8_t p4, uint8_t opcode);

// Sends the frequency frame without reading a reply.
void YaesuSetFrequency(RadioLink& link, uint8_t opcode, long long hz);

void CTCSS847(RadioLink& link, int tone, int ctone, int satMode);
// The squelch reads return true while the squelch is closed and store the raw S-meter value.
bool Squelched847(RadioLink& link, VFORecord& vfo);
bool DownLinkChanged847(RadioLink& link, int satMode, long long& hz);

void CTCSS817(RadioLink& link, int tone, int ctone);
bool Squelched817(RadioLink& link, VFORecord& vfo);
bool DownLinkChanged817(RadioLink& link, long long& hz);
// Selector 0 makes VFO B current, 1 VFO A.
void VFO_A(RadioLink& link, int selector);

bool Squelched736R(RadioLink& link, VFORecord& vfo);
bool DownLinkChanged100(RadioLink& link, long long& hz);

// Model bodies inside the serial tuning call.
bool setVFOFT736(TuneCall& call);
bool setVFOFT847(TuneCall& call);
bool setVFOFT817(TuneCall& call);
bool setVFOFT100(TuneCall& call);
bool setVFOVR5000(TuneCall& call);

}  // namespace zm
