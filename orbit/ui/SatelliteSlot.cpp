/*
 * Turns a satellite's live numbers into the texts of one Track List row, and reads and writes the
 * list of row names in the defaults. A slot gets its name and catalogue number when constructed;
 * loadWithSatObject then fills the rest under the satellite's lock. The raw seconds to the next
 * pass are kept beside the texts, because comparePassSeconds sorts on them.
 */
#include "orbit/ui/SatelliteSlot.h"

#include "foundation/TimedLock.h"
#include "orbit/model/ProgramTime.h"
#include "platform/defaults.h"
#include "platform/log.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>

namespace zm {
namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// Counts the seconds from the start of 1904 in UTC and gives only the time of day: 3661.4 becomes
// 01:01:01 in UTC. The date is dropped, so 90000 seconds, 25 hours, reads 01:00:00.
QString timeOfDay(double programSeconds, bool utc) {
  const QDateTime ref(QDate(1904, 1, 1), QTime(0, 0, 0), Qt::UTC);
  QDateTime t = ref.addMSecs(static_cast<qint64>(std::llround(programSeconds * 1000.0)));
  if (!utc) t = t.toLocalTime();
  return QString::asprintf("%02d:%02d:%02d", t.time().hour(), t.time().minute(), t.time().second());
}

// No decimals are shown: 1000 km becomes 621 mi.
QString distance(double km, bool displayKM) {
  return displayKM ? QString::asprintf("%0.0f km", km) : QString::asprintf("%0.0f mi", km * 0.6214);
}

}  // namespace

// Short numbers are padded with zeros to five digits, so 7530 becomes 07530.
SatelliteSlot::SatelliteSlot(const QString& name, int number)
    : satelliteName(name), catalogNumber(QString::asprintf("%05d", number)) {}

bool SatelliteSlot::loadWithSatObject(SatelliteObject* sat, bool displayUTC, bool displayKM) {
  if (!sat) {
    logLine("loadWithSatObject:sat is nil");
    return false;
  }
  const QString name = sat->name();
  if (name.isEmpty()) {
    logLine("loadWithSatObject:sat name missing");
    return false;
  }
  // The lock is held until return. No field is assigned before this check, so a failed load cannot
  // leave a half-filled row.
  TimedLockGuard guard(&sat->satObjectLock, QStringLiteral("loadWithSatObject"), name);
  if (!guard) return false;
  const ChannelPtr channel = sat->selectedChannel();
  const double lon = sat->subSatPtLongitudeDegs;
  pass = tableTimeElapsed(sat->secondsToAOS);
  aostime = timeOfDay(sat->aosTime, displayUTC);
  length = tableTimeElapsed(static_cast<double>(sat->passLength.load()));
  azimuth = QString::asprintf("%0.2f", sat->azimuthDegs.load());
  elevation = QString::asprintf("%0.2f", sat->elevationDegs.load());
  deltae = sat->elevationRising ? "+" : "-";
  maxe = QString::asprintf("%0.1f", sat->maxElevation.load());
  latitude = QString::asprintf("%0.2f", sat->subSatPtLatitudeDegs.load());
  // The sign is turned round: 270 is shown as 90.00 and 100 as -100.00.
  longitude = QString::asprintf("%0.2f", lon > 180.0 ? 360.0 - lon : -lon);
  altitude = distance(sat->satAltitude, displayKM);
  deltaa = sat->altitudeAscending ? "+" : "-";
  range = distance(sat->satRange, displayKM);
  // Phase divides a full turn into 256 parts, so a mean anomaly of pi radians, 180 degrees, gives
  // 128.00.
  phase = QString::asprintf("%0.2f", sat->meanAnomaly * kDegreesPerRadian * 256.0 / 360.0);
  squint = QString::asprintf("%0.2f", sat->squintAngleRads * kDegreesPerRadian);
  planarcr = tableTimeElapsed(sat->secondsToPlanarCrossing);
  maxetime = timeOfDay(sat->maxETime, displayUTC);
  apogtime = timeOfDay(sat->apogeeTime, displayUTC);
  lostime = timeOfDay(sat->losTime, displayUTC);
  velocity = QString::asprintf("%0.5f", sat->satVelocity * (displayKM ? 1.0 : 0.6214));
  eclipse = sat->eclipsed ? "Drk" : "Sun";
  timetoe = tableTimeElapsed(sat->secondsToECL);
  pathLoss = QString::asprintf("%0.3f", sat->pathLoss.load());
  mode = channel ? channel->channelName.get() : QString();
  index = sat->satIndex;
  checkbox = sat->enabled != 0 ? 1 : 0;
  pri = sat->priority;
  orbit = sat->currentOrbit;
  const ChannelListPtr list = sat->modes();
  modes = list ? static_cast<int>(list->size()) : 0;
  nextPassSeconds = sat->secondsToAOS;
  mainSatellite = sat->mainSatellite;
  return true;
}

bool SatelliteSlot::comparePassSeconds(const SatelliteSlot& other) const {
  // Rows with equal times, such as two that both hold kNoPassSeconds, are decided by priority.
  if (nextPassSeconds != other.nextPassSeconds) return nextPassSeconds < other.nextPassSeconds;
  return pri < other.pri;
}

QStringList loadSavedTrackList(Defaults& defaults) {
  // The array key wins whenever it is present, even if it holds no names; the text key is read
  // only without it.
  if (defaults.contains("trackList_array_01")) {
    const QStringList names = defaults.value("trackList_array_01").toStringList();
    logLine(QStringLiteral("loadSavedTrackList:loaded:[%1] %2 satellites").arg(names.join(' ')).arg(names.size()));
    return names;
  }
  const QString text = defaults.stringForKey("trackList_string_new_03");
  // Splitting an empty text would give one blank name instead of no names.
  if (text.isEmpty()) return {};
  logLine(QStringLiteral("loadSavedTrackList: loaded:[%1]").arg(text));
  return text.split('|');
}

void saveTrackList(Defaults& defaults, const QStringList& rowNames) {
  QStringList names;
  for (const QString& n : rowNames)
    if (!n.isEmpty()) names << n;
  const QString text = names.join('|');
  logLine(QStringLiteral("saveTrackList:saved:[%1]").arg(text));
  defaults.setValue("trackList_string_new_03", text);
  defaults.setValue("trackList_array_01", names);
  logLine(QStringLiteral("saveTrackList:saved:[%1] %2 satellites").arg(names.join(' ')).arg(names.size()));
}

}  // namespace zm
