#pragma once
// The reference data's text files ("dxcclist.dat", "countries.dat", "bearings.dat", "cities.dat",
// "zips.dat"): where they are read from, how their lines are taken, and the records of the scanned
// files. Plain functions over plain records.

#include <QString>
#include <QStringList>

#include <optional>

namespace zm {

// The data folder's copy when it exists and is readable, else the resources copy when it exists;
// empty when there is neither.
QString locateReferenceFile(const QString& dataPath, const QString& resourcesPath, const QString& name);

// The whole file as UTF-8, split at each line feed. Nothing, with the reason in `error`, when the file
// cannot be read or is not UTF-8. An empty file gives no lines.
std::optional<QStringList> readReferenceFileLines(const QString& path, QString* error);

// Whether a line of these files carries data: not empty and not beginning with "//".
bool referenceLineCounts(const QString& line);
// The line without its carriage returns and line feeds.
QString referenceLineText(const QString& line);

// Scanned lines: before each field every control character (tab included) is skipped, and the field runs
// to the next tab or the end of the line. The first `count` fields, or nothing when the line ends first.
std::optional<QStringList> scanFields(const QString& line, int count);

// One row of "bearings.dat". The file gives the longitude West positive; the record keeps East positive.
struct bearing {
  QString prefix;
  QString country;
  QString continent;
  QString zone;
  float longitude = 0.0f;  // degrees, East positive
  float latitude = 0.0f;   // degrees, North positive
};
std::optional<bearing> parseBearingLine(const QString& line);

// Score of a bearing prefix against an upper-cased callsign: 2 per equal character, 1 per "*" of the
// prefix, from the start up to the first difference or "-"; 2 more, once the score is at least 4, when
// the characters after the first "-" of each agree.
int bearingScore(const QString& call, const QString& prefix);

// One line of "countries.dat": the fields the map's country label is made from.
struct CountryLabelRow {
  QString abbreviation;
  double latitude = 0.0;
  double longitude = 0.0;  // degrees, East positive
  QString country;
};
std::optional<CountryLabelRow> parseCountryLine(const QString& line);

// One line of "cities.dat" as the reference data reads it (the names upper-cased).
struct city {
  QString cityname;
  QString state;
  QString country;
  double latitude = 0.0;
  double longitude = 0.0;  // as in the file
};
std::optional<city> parseCityLine(const QString& line);

// One line of "zips.dat": code, latitude, longitude and a fourth field that must be there.
struct zip {
  QString zipcode;
  float latitude = 0.0f;
  float longitude = 0.0f;  // as in the file
};
std::optional<zip> parseZipLine(const QString& line);

}  // namespace zm
