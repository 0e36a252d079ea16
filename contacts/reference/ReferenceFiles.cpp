/*
 * Finds the reference data's text files, reads them into lines and turns single lines into
 * records. A caller locates a file, reads it, drops the lines that do not count, strips the line
 * ends and passes the rest to the parser for that file. Each parser rests on scanFields and gives
 * nothing for a line with too few fields. No state is kept between calls.
 */
#include "contacts/reference/ReferenceFiles.h"

#include "foundation/StringAdditions.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace zm {
namespace {

// Format characters count too, so a zero-width mark before a field is skipped like a tab. Spaces
// do not count and stay in the field.
bool isControl(QChar c) {
  const QChar::Category cat = c.category();
  return cat == QChar::Other_Control || cat == QChar::Other_Format;
}

}  // namespace

QString locateReferenceFile(const QString& dataPath, const QString& resourcesPath, const QString& name) {
  const QString dataCopy = dataPath + "/" + name;
  const QFileInfo data(dataCopy);
  if (data.isFile() && data.isReadable()) return dataCopy;
  const QString resource = resourcesPath + "/" + name;
  // Readability is not tested here, so a resources copy that cannot be opened shows up as an error
  // in readReferenceFileLines.
  if (QFileInfo(resource).isFile()) return resource;
  return QString();
}

std::optional<QStringList> readReferenceFileLines(const QString& path, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = file.errorString();
    return std::nullopt;
  }
  const QByteArray bytes = file.readAll();
  // readAll has no way to report a failure, so a partly read file is told from a whole one only by
  // this check.
  if (file.error() != QFileDevice::NoError) {
    if (error) *error = file.errorString();
    return std::nullopt;
  }
  QStringDecoder decoder(QStringDecoder::Utf8);
  // The decoder works when its result is converted to QString, so hasError means something only
  // after this line; holding the result in an auto variable would delay the decoding past the
  // check.
  const QString text = decoder(bytes);
  if (decoder.hasError()) {
    if (error) *error = QStringLiteral("The file is not valid UTF-8 text.");
    return std::nullopt;
  }
  // Splitting an empty text would give one empty line instead of none.
  if (text.isEmpty()) return QStringList();
  // Carriage returns stay on the lines, and a final line feed adds an empty last line: "a\r\nb\n"
  // gives "a\r", "b" and "".
  return text.split(u'\n');
}

bool referenceLineCounts(const QString& line) { return !line.isEmpty() && !line.startsWith(QLatin1String("//")); }

QString referenceLineText(const QString& line) { return removeLineControls(line); }

// A field is never empty, because it starts at a character that is not a control character. Tabs
// in a row therefore act as one: "A\t\tB" gives "A" and "B", and an empty column moves the later
// ones up.
std::optional<QStringList> scanFields(const QString& line, int count) {
  QStringList fields;
  qsizetype i = 0;
  const qsizetype n = line.size();
  while (fields.size() < count) {
    while (i < n && isControl(line.at(i))) ++i;
    if (i >= n) return std::nullopt;
    qsizetype end = line.indexOf(u'\t', i);
    if (end < 0) end = n;
    fields << line.mid(i, end - i);
    // The index stays on the tab, which the next round skips as a control character.
    i = end;
  }
  return fields;
}

std::optional<bearing> parseBearingLine(const QString& line) {
  const auto f = scanFields(line, 6);
  if (!f) return std::nullopt;
  bearing row;
  row.prefix = f->at(0);
  row.country = f->at(1);
  row.continent = f->at(2);
  row.zone = f->at(3);
  // The sign turns West positive into East positive: 75.5 in the file becomes -75.5. Longitude
  // comes before latitude in this file, while the country, city and zip lines have latitude first.
  row.longitude = static_cast<float>(-doubleValue(f->at(4)));
  row.latitude = static_cast<float>(doubleValue(f->at(5)));
  return row;
}

// The comparison is case-sensitive. For "VE3ABC" the prefix "VE3" scores 6, "VE*" scores 5 and
// "VE7" scores 4, since a difference ends the count but keeps the points already made.
int bearingScore(const QString& call, const QString& prefix) {
  const qsizetype m = std::min(call.size(), prefix.size());
  int score = 0;
  for (qsizetype i = 0; i < m; ++i) {
    const QChar c = call.at(i);
    const QChar p = prefix.at(i);
    if (c == u'-' || p == u'-') break;
    if (p == u'*') {
      score += 1;
    } else if (c == p) {
      score += 2;
    } else {
      break;
    }
  }
  if (score >= 4) {
    // Each "-" is looked for in its own text, so the two may stand at different places: "VE3A-2"
    // against "VE3-2" scores 6 for "VE3" and 2 more for the matching "2".
    const qsizetype dc = call.indexOf(u'-');
    const qsizetype dp = prefix.indexOf(u'-');
    if (dc >= 0 && dc + 1 < call.size() && dp >= 0 && dp + 1 < prefix.size() && call.at(dc + 1) == prefix.at(dp + 1))
      score += 2;
  }
  return score;
}

std::optional<CountryLabelRow> parseCountryLine(const QString& line) {
  const auto f = scanFields(line, 4);
  if (!f) return std::nullopt;
  CountryLabelRow row;
  row.abbreviation = f->at(0);
  row.latitude = doubleValue(f->at(1));
  row.longitude = doubleValue(f->at(2));
  row.country = f->at(3);
  return row;
}

std::optional<city> parseCityLine(const QString& line) {
  const auto f = scanFields(line, 5);
  if (!f) return std::nullopt;
  city row;
  row.cityname = f->at(0).toUpper();
  row.state = f->at(1).toUpper();
  row.country = f->at(2).toUpper();
  row.latitude = doubleValue(f->at(3));
  row.longitude = doubleValue(f->at(4));
  return row;
}

std::optional<zip> parseZipLine(const QString& line) {
  const auto f = scanFields(line, 4);
  // The fourth field is required but not stored, so a line with only three is refused.
  if (!f) return std::nullopt;
  zip row;
  row.zipcode = f->at(0);
  row.latitude = static_cast<float>(doubleValue(f->at(1)));
  row.longitude = static_cast<float>(doubleValue(f->at(2)));
  return row;
}

}  // namespace zm
