#pragma once
// The operator's fine-tune offsets of each channel (beacon, downlink, uplink; MHz), kept per
// satellite in the settings as one "%f %f %f\t" group per channel in channel order.

#include "orbit/model/ChannelObject.h"
#include "orbit/model/SatelliteObject.h"

#include <QString>

#include <vector>

namespace zm {

class Defaults;

// Settings group of the per-satellite texts; the satellite's name is the escaped key inside it.
inline constexpr const char* kTweaksGroup = "tweaks";

QString tweaksText(const ChannelList& channels);
// Restores the offsets from a stored text; groups with fewer than three parts are skipped without
// taking a channel, extra groups are ignored, text that is not a finite number reads as 0.
void applyTweaksText(const QString& text, const ChannelList& channels);
void zeroTweaks(ChannelObject& channel);

// A satellite without channels stores nothing.
void saveTweaksForSat(const SatelliteObject& sat, Defaults& defaults);
// Without a stored text the offsets stay as they are.
void loadTweaksForSat(const SatelliteObject& sat, const Defaults& defaults);
// Every satellite with channels: all channels active again, every offset zeroed and stored.
void zeroAndSaveTweaks(const std::vector<SatellitePtr>& satellites, Defaults& defaults);

}  // namespace zm
