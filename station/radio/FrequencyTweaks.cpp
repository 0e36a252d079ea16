/*
 * Writes the fine-tune offsets of a satellite's channels as one settings text and puts them back.
 * The text holds no channel names, so groups are matched to channels by position alone, and
 * reordering the channels would hand stored offsets to other channels. Loading changes the channel
 * objects in place; zeroing does the same and then stores the zeros through the normal save.
 */
#include "station/radio/FrequencyTweaks.h"

#include "platform/defaults.h"

#include <cmath>

namespace zm {

namespace {

double finiteNumber(const QString& text) {
  bool ok = false;
  const double v = text.toDouble(&ok);
  return ok && std::isfinite(v) ? v : 0.0;
}

}  // namespace

QString tweaksText(const ChannelList& channels) {
  QString text;
  for (const ChannelPtr& c : channels) {
    if (!c) continue;
    // %f keeps six decimals, which is 1 Hz in MHz: 0.0012345678 is stored as 0.001235.
    text += QString::asprintf("%f %f %f\t", double(c->beOffset), double(c->rxOffset), double(c->txOffset));
  }
  return text;
}

void applyTweaksText(const QString& text, const ChannelList& channels) {
  size_t n = 0;
  for (const QString& group : text.split(QLatin1Char('\t'))) {
    const QStringList parts = group.split(QLatin1Char(' '));
    // The tab after the last group leaves an empty final part, dropped here as a single piece.
    if (parts.size() < 3) continue;
    if (n < channels.size() && channels[n]) {
      ChannelObject& c = *channels[n];
      c.beOffset = finiteNumber(parts[0]);
      c.rxOffset = finiteNumber(parts[1]);
      c.txOffset = finiteNumber(parts[2]);
    }
    ++n;
  }
}

void zeroTweaks(ChannelObject& channel) {
  channel.beOffset = 0.0;
  channel.rxOffset = 0.0;
  channel.txOffset = 0.0;
}

void saveTweaksForSat(const SatelliteObject& sat, Defaults& defaults) {
  const ChannelListPtr channels = sat.modes();
  if (!channels || channels->empty()) return;
  defaults.setNamedValue(QString::fromLatin1(kTweaksGroup), sat.name(), tweaksText(*channels));
}

void loadTweaksForSat(const SatelliteObject& sat, const Defaults& defaults) {
  const QString group = QString::fromLatin1(kTweaksGroup);
  if (!defaults.containsNamed(group, sat.name())) return;
  const ChannelListPtr channels = sat.modes();
  if (!channels) return;
  applyTweaksText(defaults.namedValue(group, sat.name()).toString(), *channels);
}

void zeroAndSaveTweaks(const std::vector<SatellitePtr>& satellites, Defaults& defaults) {
  for (const SatellitePtr& sat : satellites) {
    if (!sat) continue;
    const ChannelListPtr channels = sat->modes();
    if (!channels || channels->empty()) continue;
    sat->numberOfActiveChannels = short(channels->size());
    for (const ChannelPtr& c : *channels)
      if (c) zeroTweaks(*c);
    saveTweaksForSat(*sat, defaults);
  }
}

}  // namespace zm
