#pragma once
// How the radio frequencies follow from a transponder channel and the Doppler shifts of the moment,
// the mode names of a mode kind, and the CTCSS tone index a radio model expects.

#include "station/radio/VFORecord.h"

#include <QString>

namespace zm {

class ChannelObject;
class SatelliteObject;
struct SiteRec;

inline constexpr const char* kRuleFull = "Doppler applied to Uplink and Downlink";
inline constexpr const char* kRuleModeJA = "Mode JA, doppler applied to Downlink";
inline constexpr const char* kRuleModeB = "Mode B, doppler applied to Uplink";
inline constexpr const char* kRuleBeacon = "Beacon: doppler applied to Downlink";

// The transponder of this mode kind inverts (3, 4, 8, 9, 26, 27).
bool modeKindInverts(int kind);

// Fills inverting, the uncorrected fields, up and down of the record from the channel and the
// record's own Doppler shifts; returns the rule applied (one of the four texts above).
const char* calculateFrequencies(const ChannelObject& channel, bool fullDopplerTuning,
                                 bool listenForBeacon, VFORecord& vfo);

// The same for a satellite's selected channel. Without a selected channel nothing changes and the
// result is false; otherwise oneTrueRule (when given) receives the rule applied.
bool calculateFrequencies(SatelliteObject& sat, const SiteRec& site, VFORecord& vfo,
                          QString* oneTrueRule);

// Uplink and downlink mode names of a mode kind; false (logged) when an output is missing.
bool upDownModes(int kind, QString* upMode, QString* downMode);

// The radio model's index of a CTCSS tone in Hz, 0 for no tone, an unknown tone or a model
// without a tone table.
int ToneToIndex(int radioDriver, const QString& driverName, bool debug, double toneHz);

// The tone in tenths of Hz of a 1-based index of the 50-tone table (1 and anything above 50 give
// 67.0 Hz); 0 for index 0 and below.
int tone50Tenths(int index);

}  // namespace zm
