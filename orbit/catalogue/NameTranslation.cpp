/*
 * Fills two name tables from tab-separated text files and uses the first to turn a name line into
 * a catalogue name. Both loaders work alike: empty the table, pick one file from an ordered list,
 * and insert the pairs in which neither field is empty. translateSatName sees only what the last
 * load left; with an empty table it still strips parentheses and the leading "0 ", then returns
 * the name as it stands.
 */
#include "orbit/catalogue/NameTranslation.h"

#include "platform/log.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace zm {

namespace {

// Keys are upper-cased when inserted, so "Tevel-1" is stored as "TEVEL-1" and may be written here
// in either case. Several keys may share a value, as "ISS" and "ZARYA" do.
constexpr const char* kBuiltIn[][2] = {
    {"AO-07", "AO-7"},          {"OSCAR 7", "AO-7"},     {"ISS", "ARISS"},          {"ZARYA", "ARISS"},
    {"FALCONSAT-3", "FS-3"},    {"TAURUS 1", "TAURUS"},  {"LILACSAT-2", "CAS-3H"},  {"RS-44 & BREEZE-KM R/B", "RS-44"},
    {"DIWATA-2B", "PO-101"},    {"FOX-1B", "AO-91"},     {"LAPAN-A2", "IO-86"},     {"CAS-9", "HO-113"},
    {"XW-3", "HO-113"},         {"ES'HAIL 2", "QO-100"}, {"Tevel-1", "TEVEL1"},     {"Tevel-2", "TEVEL2"},
    {"Tevel-3", "TEVEL3"},      {"Tevel-4", "TEVEL4"},   {"Tevel-5", "TEVEL5"},     {"Tevel-6", "TEVEL6"},
    {"Tevel-7", "TEVEL7"},      {"Tevel-8", "TEVEL8"},
};

// The order of the candidates is their priority. One file is taken whole and the files are not
// merged, so a user file hides the later ones entirely.
QString firstReadable(const QStringList& candidates) {
  for (const QString& path : candidates) {
    const QFileInfo info(path);
    if (info.isFile() && info.isReadable()) return path;
  }
  return {};
}

// Each usable line: exactly two tab-separated fields. Calls back with the key and value.
template <typename F>
void forEachPair(const QString& text, F&& f) {
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (const QString& line : lines) {
    if (line.isEmpty() || line.startsWith(QLatin1String("//"))) continue;
    // Empty fields are kept by the split: "A" and a tab gives two fields, the second empty, which
    // the callbacks drop.
    const QStringList fields = line.split(QLatin1Char('\t'));
    if (fields.size() != 2) continue;
    f(fields[0].toUpper(), fields[1]);
  }
}

}  // namespace

// For "ISS (ZARYA)" open is 4 and close is 10, so five characters from position 5 are taken. "()"
// gives an empty string, because close is then open + 1.
QString textInParentheses(const QString& text) {
  const qsizetype open = text.indexOf(QLatin1Char('('));
  const qsizetype close = text.indexOf(QLatin1Char(')'));
  if (open < 0 || close < 0 || close <= open + 1) return {};
  return text.mid(open + 1, close - open - 1);
}

void SatNameTranslator::loadLotwSatNameTranslations(const QString& dataPath, const QString& resourcesPath) {
  translations_.clear();
  const QString path = firstReadable({dataPath + QStringLiteral("/user_lotw_sat_names.dat"),
                                      dataPath + QStringLiteral("/lotw_sat_names.dat"),
                                      resourcesPath + QStringLiteral("/lotw_sat_names.dat")});
  if (path.isEmpty()) {
    logLine("loadLotwSatNameTranslations:No LoTW Sat Names file found, using defaults");
    for (const auto& pair : kBuiltIn) translations_.insert(QString::fromUtf8(pair[0]).toUpper(), QString::fromUtf8(pair[1]));
    return;
  }
  QFile file(path);
  const QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  if (text.isEmpty()) {
    logf("loadLotwSatNameTranslations:array length:[%d]", static_cast<int>(text.size()));
    return;
  }
  forEachPair(text, [this](const QString& key, const QString& value) {
    logLine(QStringLiteral("loadLotwSatNameTranslations:key [%1] -> [%2]").arg(key, value));
    // A key that occurs twice keeps the value of its later line.
    if (!key.isEmpty() && !value.isEmpty()) translations_.insert(key, value);
  });
}

void SatNameTranslator::loadAllLotwSatNames(const QString& dataPath, const QString& resourcesPath) {
  satNames_.clear();
  const QString path = firstReadable({dataPath + QStringLiteral("/user_lotw_sats.dat"),
                                      dataPath + QStringLiteral("/lotw_sats.dat"),
                                      resourcesPath + QStringLiteral("/lotw_sats.dat")});
  if (path.isEmpty()) {
    logLine("loadAllLotwSatNames:No LoTW Sats file found");
    return;
  }
  QFile file(path);
  const QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  if (text.isEmpty()) {
    logf("loadAllLotwSatNames:array length:[%d]", static_cast<int>(text.size()));
    return;
  }
  forEachPair(text, [this](const QString& key, const QString& value) {
    if (!key.isEmpty() && !value.isEmpty()) satNames_.insert(key, value);
  });
}

QString SatNameTranslator::translateSatName(const QString& nameLine) const {
  QString name = nameLine;
  const QString inner = textInParentheses(name);
  if (!inner.isEmpty()) name = inner;
  // With the built-in table, "0 OSCAR 7" becomes "OSCAR 7" and then "AO-7". The size test leaves a
  // bare "0 " alone, which would otherwise become empty.
  if (name.startsWith(QLatin1String("0 ")) && name.size() >= 3) name = name.mid(2);
  const auto it = translations_.constFind(name.toUpper());
  return it != translations_.constEnd() ? it.value() : name;
}

}  // namespace zm
