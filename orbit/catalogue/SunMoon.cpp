/*
 * Fills a KepObject for the Sun from constants and for the Moon from one month's block of a yearly
 * text file. loadMoonKeps finds and reads the file, and loadMoonKepsFromText scans it line by
 * line, turning degrees into radians. Epochs are handled as one number, the years since 1900 times
 * 1000 plus the day of the year, which is split again for the object's fields.
 */
#include "orbit/catalogue/SunMoon.h"

#include "orbit/model/ProgramTime.h"
#include "platform/log.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cmath>

namespace zm {

namespace {

constexpr double kRadsPerDegree = 0.017453292519943295;

const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

// 90001.0 gives year 90 and day 1.0. The day of the year is passed as a day of January, so it may
// run far past 31, and its fraction is kept.
double epochDayOf(double epoch) {
  const int year = static_cast<int>(std::floor(epoch / 1000.0));
  const double day = epoch - year * 1000.0;
  return getEpochDay(year, 1, day);
}

}  // namespace

void loadSunKeps(KepObject& kep) {
  kep = KepObject{};
  kep.epochYear = 90;
  kep.kepsEpochDay = 1.0;
  kep.epochDay = epochDayOf(90001.0);
  // The angles here are already in radians: 0.4091 is about 23.44 degrees.
  kep.inclination = 0.40911564864298283;
  kep.epochRAAN = 0.0;
  kep.eccentricity = 0.0167133;
  kep.epochArgPerigee = 4.935241345925586;
  kep.epochMeanAnomaly = 6.241655197628381;
  kep.epochMeanMotion = 0.002737778522;
  kep.orbitalDecay = 0.0;
  kep.orbitNum = 1989;
  kep.checksum = 243;
  kep.catalogNumber = 0;
  kep.elementSet = 10;
}

double moonKepValue(const QString& line) {
  const qsizetype colon = line.indexOf(QLatin1Char(':'));
  if (colon < 0) return 0.0;
  bool ok = false;
  const double value = line.mid(colon + 1).trimmed().toDouble(&ok);
  return ok && std::isfinite(value) ? value : 0.0;
}

bool loadMoonKepsFromText(KepObject& kep, const QString& text, int year, int month, const QString& sourceName) {
  const QStringList lines = text.split(QLatin1Char('\n'));
  // Tested before kep is reset, so a short text leaves the caller's elements as they were. A final
  // line feed adds one empty piece to the count.
  if (lines.size() <= 189) {
    logf("loadMoonKeps:Error:Moon Keps short File for %d", year);
    return false;
  }
  kep = KepObject{};
  kep.epochMeanMotion = 0.036600996;
  kep.elementSet = 10;
  kep.checksum = month;
  // For May 2024 the base is 124000, so day 121 gives 124121. For January 2024 it is 123000: that
  // block's day is counted in the year before, and day 366 gives 123366.
  const double base = month != 1 ? year * 1000.0 - 1900000.0 : year * 1000.0 - 1901000.0;
  const QString monthName = (month >= 1 && month <= 12) ? QString::fromLatin1(kMonthNames[month - 1]) : QString();
  double epoch = 0;
  bool inBlock = false;
  for (const QString& raw : lines) {
    const QString line = raw.endsWith(QLatin1Char('\r')) ? raw.chopped(1) : raw;
    if (line.isEmpty()) continue;
    if (line.startsWith(QLatin1String("Month:"))) {
      // Each "Month:" line opens or closes the block, so other months' values are passed over. An
      // empty month name has to be ruled out first, since every line contains the empty string.
      inBlock = !monthName.isEmpty() && line.contains(monthName, Qt::CaseInsensitive);
      if (inBlock)
        logLine(QStringLiteral("loadMoonKeps:Moon Keps File loaded for %1 %2 from %3").arg(monthName).arg(year).arg(sourceName));
      continue;
    }
    if (!inBlock) continue;
    // The labels are compared letter for letter, padding and odd spellings included; tidying them
    // here would stop them matching lines written this way.
    if (line.startsWith(QLatin1String("Epoch-Day          :"))) epoch = moonKepValue(line) + base;
    else if (line.startsWith(QLatin1String("Mean anmaly        :"))) kep.epochMeanAnomaly = moonKepValue(line) * kRadsPerDegree;
    else if (line.startsWith(QLatin1String("Arg. of perigee    :"))) kep.epochArgPerigee = moonKepValue(line) * kRadsPerDegree;
    else if (line.startsWith(QLatin1String("RAAN               :"))) kep.epochRAAN = moonKepValue(line) * kRadsPerDegree;
    else if (line.startsWith(QLatin1String("Inclination        :"))) kep.inclination = moonKepValue(line) * kRadsPerDegree;
    else if (line.startsWith(QLatin1String("Excentricity       :"))) kep.eccentricity = moonKepValue(line);
  }
  // 124121.5 splits into year 124 and day 121.5, the same form as the Sun's year 90.
  const int y = static_cast<int>(std::floor(epoch / 1000.0));
  kep.epochYear = y;
  kep.kepsEpochDay = epoch - y * 1000.0;
  kep.epochDay = epochDayOf(epoch);
  return true;
}

bool loadMoonKeps(KepObject& kep, int year, int month, const QString& dataPath, const QString& resourcesPath,
                  QString* source) {
  const QString fileName = QStringLiteral("%1.txt").arg(year, 4, 10, QLatin1Char('0'));
  QString path = dataPath + QLatin1Char('/') + fileName;
  QString where = QStringLiteral("Disk");
  if (!QFileInfo(path).isFile()) {
    path = resourcesPath + QLatin1Char('/') + fileName;
    where = QStringLiteral("App Bundle");
  }
  if (!QFileInfo(path).isFile()) {
    logf("loadMoonKeps: Moon Keps for %d are not available. (null)", year);
    return false;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    logLine(QStringLiteral("loadMoonKeps:Error:[%1] Moon Keps File read error for %2").arg(file.errorString()).arg(year));
    return false;
  }
  // Set as soon as the file is open, so the caller learns the place even when the text then proves
  // too short.
  if (source) *source = where;
  return loadMoonKepsFromText(kep, QString::fromUtf8(file.readAll()), year, month, where);
}

}  // namespace zm
