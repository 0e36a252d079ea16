#pragma once
// The title line of map snapshots and the full-screen map.

#include <QDateTime>
#include <QString>

namespace zm {

struct MapTitleGateway {
  QString satelliteName;
  double maxElevation = 0;
  bool aos = false;
  QString timeToAOS;  // shown when not in view
};

// "Zelmora yyyyMMdd_HHmmss" (local time), then for a gateway screenshot
// " <name>, MaxE: <e> deg" and ", visible" or ", visible in <time>".
QString mapTitleText(const QDateTime& localTime, const MapTitleGateway* gateway);

}  // namespace zm
