/*
 * Turns a comma-separated file into rows keyed by the names in its first line, so a test looks
 * cells up by column name. A file that cannot be opened and one with only a header both give an
 * empty list, so callers must check the row count before they compare anything.
 */
#pragma once
// Reads the expected data that the scripts under tests/tools/ wrote (comma-separated, one header).

#include <QFile>
#include <QString>
#include <QStringList>

#include <map>
#include <string>
#include <vector>

namespace zm::test {

struct CsvRow {
  std::map<QString, QString> fields;
  QString text(const char* name) const { return fields.at(QString::fromLatin1(name)); }
  double number(const char* name) const { return text(name).toDouble(); }
  int integer(const char* name) const { return text(name).toInt(); }
};

inline std::vector<CsvRow> readCsv(const QString& path) {
  std::vector<CsvRow> rows;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return rows;
  const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  if (lines.isEmpty()) return rows;
  const QStringList header = lines.first().split(QLatin1Char(','));
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringList cells = lines[i].split(QLatin1Char(','));
    CsvRow row;
    // A row shorter than the header lacks its last columns, and text() then throws for them.
    for (qsizetype c = 0; c < header.size() && c < cells.size(); ++c) row.fields[header[c]] = cells[c];
    rows.push_back(std::move(row));
  }
  return rows;
}

inline QString toolsFile(const char* name) { return QStringLiteral(ZM_SOURCE_DIR "/tests/tools/") + QString::fromLatin1(name); }
inline QString fixtureFile(const char* name) { return QStringLiteral(ZM_FIXTURES_DIR "/") + QString::fromLatin1(name); }

}  // namespace zm::test
