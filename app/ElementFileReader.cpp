/*
 * Turns a text file of orbital elements into satellites ready for propagation, and picks which
 * file to use. The reader cleans the lines, looks for a name followed by two element lines, and
 * has each such group decoded. An unreadable file is logged and gives an empty list.
 */
#include "app/ElementFileReader.h"

#include "orbit/catalogue/ElementSets.h"
#include "orbit/propagation/Propagation.h"
#include "platform/log.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace zm {

SatellitePtr satelliteFromElements(const QString& name, const QString& line1, const QString& line2) {
  KepObject kep;
  if (!decodeTLE(line1, line2, kep)) return nullptr;
  constexpr double kDeg = orbit::kRadsPerDegree;
  // The angles are converted from degrees to radians before the precalculation uses them: an
  // inclination of 51.6 becomes about 0.9006.
  kep.inclination *= kDeg;
  kep.epochRAAN *= kDeg;
  kep.epochArgPerigee *= kDeg;
  kep.epochMeanAnomaly *= kDeg;
  auto sat = std::make_shared<SatelliteObject>(name.trimmed());
  sat->satKep = kep;
  orbit::kepPreCalc(*sat);
  return sat;
}

std::vector<SatellitePtr> readElementFile(const QString& path) {
  std::vector<SatellitePtr> satellites;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    logLine(QStringLiteral("readElementFile:cannot read %1: %2").arg(path, file.errorString()));
    return satellites;
  }
  QStringList lines;
  for (const QByteArray& raw : file.readAll().split('\n')) {
    // Trimming also removes the carriage return of Windows line ends, and dropping blank lines
    // keeps each group's three lines adjacent.
    const QString line = QString::fromUtf8(raw).trimmed();
    if (!line.isEmpty()) lines << line;
  }
  QSet<QString> seen;
  for (int i = 0; i + 2 < lines.size();) {
    if (lines[i + 1].startsWith("1 ") && lines[i + 2].startsWith("2 ")) {
      QString name = lines[i];
      if (name.startsWith("0 ")) name = name.mid(2).trimmed();  // the three-line form marks names with "0 "
      if (SatellitePtr sat = satelliteFromElements(name, lines[i + 1], lines[i + 2])) {
        // The first entry of a name wins, whatever its letter case. The index is taken from the
        // list, so skipped entries leave no gaps.
        if (!seen.contains(name.toUpper())) {
          seen.insert(name.toUpper());
          sat->satIndex = static_cast<int>(satellites.size());
          satellites.push_back(std::move(sat));
        }
      }
      // The whole group is passed over even if it failed to decode or was a duplicate.
      i += 3;
    } else {
      ++i;  // resynchronise on the next name line
    }
  }
  return satellites;
}

QString chooseElementFile(const QString& userKepsPath, const QString& dataPath, const QString& resourcesPath) {
  if (QFileInfo(userKepsPath).isReadable()) return userKepsPath;
  const QString data = dataPath + "/kepler.dat";
  if (QFileInfo(data).isReadable()) return data;
  // The last resort is returned unchecked; readElementFile reports it if it cannot be opened.
  return resourcesPath + "/kepler.dat";
}

}  // namespace zm
