/*
 * Starts a mode list with one channel, orders lists through text keys that carry the reserved
 * names, and repairs stored hour flags.
 */
#include "orbit/model/ModeObject.h"

#include "foundation/ContactFields.h"

namespace zm {

ModeObject::ModeObject(const QString& name) : satellite_name(name) {
  channels.push_back(std::make_shared<ChannelObject>(QStringLiteral("New")));
}

// The match is case-sensitive, so "sun" stays an ordinary name; the digits keep the four reserved
// names in their fixed order.
QString modeSortKey(const QString& name) {
  if (name == QLatin1String("Sun")) return QStringLiteral("zzz1");
  if (name == QLatin1String("Moon")) return QStringLiteral("zzz2");
  if (name == QLatin1String("OnExit")) return QStringLiteral("zzz3");
  if (name == QLatin1String("BetweenPasses")) return QStringLiteral("zzz4");
  return name;
}

bool ModeObject::sortBySatelliteName(const ModeObject& other) const {
  return modeSortKey(satellite_name).compare(modeSortKey(other.satellite_name), Qt::CaseInsensitive) < 0;
}

QString fixedTrackHours(const QString& flags) {
  const QString allOn = QStringLiteral("111111111111111111111111");
  if (flags.isEmpty()) return allOn;
  // Cuts a long string and pads a short one with hours switched on: "0101" keeps its four flags
  // and gains twenty '1's.
  QString fixed = flags.left(24);
  while (fixed.size() < 24) fixed.append(QLatin1Char('1'));
  if (!validTrackHoursFlags(fixed)) return allOn;
  return fixed;
}

void ModeObject::fixTrackHours() { trackHours = fixedTrackHours(trackHours); }

}  // namespace zm
