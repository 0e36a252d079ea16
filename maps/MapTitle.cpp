/*
 * Joins the time stamp with a gateway's satellite, elevation and visibility; a null gateway leaves
 * only the time stamp, and localTime is formatted without conversion.
 */
#include "maps/MapTitle.h"

namespace zm {

QString mapTitleText(const QDateTime& localTime, const MapTitleGateway* gateway) {
  QString text = QStringLiteral("Zelmora %1").arg(localTime.toString(QStringLiteral("yyyyMMdd_HHmmss")));
  if (gateway) {
    text += QStringLiteral(" %1, MaxE: %2 deg").arg(gateway->satelliteName).arg(gateway->maxElevation, 0, 'f', 1);
    text += gateway->aos ? QStringLiteral(", visible") : QStringLiteral(", visible in %1").arg(gateway->timeToAOS);
  }
  return text;
}

}  // namespace zm
