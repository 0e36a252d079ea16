/*
 * Turns one line of a park list into a Park, then answers questions about its position and state.
 * Commas inside quotes become "|" before the line is split, and state later relies on that same
 * mark to separate locations.
 */
#include "contacts/reference/Park.h"

#include "contacts/reference/ClubLogRecords.h"

#include <QStringList>

namespace zm {
namespace {
constexpr int kUnquotePasses = 10;
}

std::optional<Park> Park::initWithCSV(const QString& csv) {
  if (csv.isEmpty() || csv.contains(QLatin1String("\"reference\""), Qt::CaseInsensitive)) return std::nullopt;

  QString line = csv;
  // Each pass unquotes at most one field: K-1,"A, B",1 becomes K-1,A| B,1.
  for (int pass = 0; pass < kUnquotePasses && line.contains(u'"'); ++pass) {
    const qsizetype open = line.indexOf(u'"');
    const qsizetype close = line.indexOf(u'"', open + 1);
    if (close < 0 || close - open + 1 < 3) continue;
    QString inner = line.mid(open + 1, close - open - 1);
    inner.replace(u',', u'|');
    line.replace(open, close - open + 1, inner);
  }

  const QStringList fields = line.split(u',');
  if (fields.size() < 5) return std::nullopt;
  Park park;
  park.reference = fields.at(0);
  park.name = fields.at(1);
  park.active = fields.at(2);
  park.entityId = fields.at(3);
  park.locationDesc = fields.at(4);
  if (fields.size() >= 8) {
    park.latitude = fields.at(5);
    park.longitude = fields.at(6);
    park.grid = fields.at(7);
  } else {
    park.latitude = QStringLiteral("0.0");
    park.longitude = QStringLiteral("0.0");
    park.grid = QStringLiteral("JJ00aa");
  }
  if (park.name.isEmpty() || park.reference.isEmpty() || park.name.startsWith(QLatin1String("deleted"), Qt::CaseInsensitive))
    return std::nullopt;
  return park;
}

bool Park::validGeo() const { return validGeoPosition(grid, latitude, longitude); }

std::optional<QString> Park::state() const {
  if (locationDesc.size() < 4) return std::nullopt;
  for (const QString& part : locationDesc.split(u'|')) {
    // Skips the two-letter country and hyphen: "US-CA|US-NV" gives "CA".
    if (part.size() >= 4) return part.mid(3);
  }
  return QString("");
}

}  // namespace zm
