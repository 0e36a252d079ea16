/*
 * Turns two-line element sets into KepObject fields and back, using fixed columns both ways.
 * decodeTLE checks a line, reads its fields into locals, tests their ranges and then stores them,
 * so a refused line leaves its fields as they were. The two writers start from 69 blanks, place
 * the fields and add the checksum last, because it sums the columns before it. writeKepsFile joins
 * the written sets with the lines kept as read and passes the bytes to saveOperatorFile. Decoding
 * leaves angles in degrees while the writers and displayKeps take radians, so a conversion has to
 * happen in between.
 */
#include "orbit/catalogue/ElementSets.h"

#include "orbit/model/ProgramTime.h"
#include "foundation/FileHelpers.h"
#include "platform/log.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace zm {

namespace {

constexpr double kDegreesPerRad = 57.29577951308232;

std::string_view column(std::string_view line, size_t first, size_t last) {  // 1-based, inclusive
  // Columns count from 1, and a first of 0 would wrap around in the subtraction below. A start
  // past the end gives an empty view, and substr clips a range that runs over the end.
  if (first > line.size()) return {};
  return line.substr(first - 1, last - first + 1);
}

// Leading decimal digits after blanks and an optional sign; 0 when there are none.
long long readInteger(std::string_view field) {
  size_t i = 0;
  while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
  // The bound in the loop stops it before an overflow: once the value reaches 100000000000 no
  // further digit is taken, so the result stays below 10 to the 12th.
  long long value = 0;
  while (i < field.size() && field[i] >= '0' && field[i] <= '9' && value < 100000000000LL) value = value * 10 + (field[i++] - '0');
  return negative ? -value : value;
}

// A decimal number from the field's start (blanks and a '+' skipped); 0 when there is none.
double readNumber(std::string_view field) {
  size_t i = 0;
  while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
  // std::from_chars accepts a leading minus but no plus, so the plus is stepped over by hand.
  if (i < field.size() && field[i] == '+') ++i;
  double value = 0;
  // std::from_chars pays no heed to the locale and stops at the first character that does not
  // belong to the number, so blanks after it do no harm.
  const char* begin = field.data() + i;
  const char* end = field.data() + field.size();
  if (begin < end) {
    // "-.00002182" and ".5" are both numbers.
    auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::fixed);
    if (ec != std::errc()) value = 0;
  }
  return value;
}

// The line number is read as a whole integer from the start of the line: "1 25544U" gives 1, while
// "125544U" gives 125544 and is refused. The length is tested first, so a line wrong in both ways
// is reported for its length.
bool acceptedLine(std::string_view line, int number, std::string* problem) {
  std::string refused;
  if (line.size() != 69) refused = "is " + std::to_string(line.size()) + " characters long, not 69";
  else if (readInteger(column(line, 1, line.size())) != number) refused = "does not start with its number";
  if (refused.empty()) return true;
  if (problem && problem->empty()) *problem = "line " + std::to_string(number) + " " + refused;
  return false;
}

// std::to_chars writes a decimal point in any locale. The result is "0" if the digits do not fit
// the buffer.
std::string fixed(double value, int precision) {
  char buf[64];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, precision);
  if (ec != std::errc()) return "0";
  return std::string(buf, ptr);
}

std::string padLeft(std::string text, size_t width, char fill = ' ') {
  // Zeros go in behind a minus sign, so -5 at width 4 becomes "-005"; blanks go in front of it. A
  // text already as wide as asked comes back unchanged.
  if (text.size() < width) text.insert(text.begin() + ((fill == '0' && !text.empty() && text[0] == '-') ? 1 : 0),
                                       width - text.size(), fill);
  return text;
}

void place(std::string& line, size_t firstColumn, std::string_view text, size_t width) {
  // At most width characters are written, so a text that is too long loses its right end instead
  // of running into the next field; a shorter one leaves the blanks after it. The caller must keep
  // the field inside the line, as nothing checks that here.
  for (size_t k = 0; k < width && k < text.size(); ++k) line[firstColumn - 1 + k] = text[k];
}

std::string decimal(long long value, size_t width, char fill) { return padLeft(std::to_string(value), width, fill); }

}  // namespace

// The result is a view of the same characters, so it is valid only as long as the caller's buffer.
std::string_view stripTrailingBlanks(std::string_view line) {
  while (!line.empty()) {
    const char c = line.back();
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') line.remove_suffix(1);
    else break;
  }
  return line;
}

// The eight characters are a sign, five digits behind an assumed decimal point, the exponent's
// sign and one exponent digit. "-11606-4" gives 11606 times 1e-5, or 0.11606, then times 1e-4 and
// negated: -0.000011606.
double readNoradExponent(std::string_view field) {
  if (field.size() < 8) return 0;
  const bool negative = field[0] == '-';
  long long mantissa = 0;
  // A blank among the five digits is skipped, not read as a zero; any other character that is no
  // digit makes the whole field 0.
  for (size_t k = 1; k <= 5; ++k) {
    const char c = field[k];
    if (c >= '0' && c <= '9') mantissa = mantissa * 10 + (c - '0');
    else if (c != ' ') return 0;
  }
  const int exponent = (field[7] >= '0' && field[7] <= '9') ? field[7] - '0' : 0;
  const double value = static_cast<double>(mantissa) * 1e-5 * std::pow(10.0, field[6] == '-' ? -exponent : exponent);
  return negative ? -value : value;
}

std::string noradEvalue(double value) {
  // One exponent digit: magnitudes below 1e-10 have no form and are written as zero.
  if (!std::isfinite(value) || std::fabs(value) < 1e-10) return " 00000-0";
  char buf[32];
  // The factor of ten turns the form d.dddd into the field's 0.ddddd: 0.00012345 prints as "
  // 1.2345e-03", and the characters picked below make " 12345-3". The clamp keeps a value of 1 or
  // more from getting a positive exponent, which the fixed minus sign below would turn round.
  std::snprintf(buf, sizeof buf, "%11.4e", std::clamp(value, -0.99999, 0.99999) * 10.0);
  std::string c(buf);
  // The picking by index relies on exactly 11 characters: sign or blank, digit, point, four
  // digits, "e", the exponent's sign and two exponent digits.
  if (c.size() != 11) return " 00000-0";
  // Values of 0.1 and above have the exponent 0 (written "-0"); smaller ones a negative exponent.
  return std::string{c[0], c[1], c[3], c[4], c[5], c[6], '-', c[10]};
}

int tleChecksum(std::string_view line) {
  int sum = 0;
  // The 69th column is left out, so the writers can call this while it is still blank, and a
  // finished line gives the same sum.
  for (size_t k = 0; k < line.size() && k < 68; ++k) {
    const char c = line[k];
    if (c >= '0' && c <= '9') sum += c - '0';
    else if (c == '-') sum += 1;
  }
  return sum % 10;
}

namespace {

// A field outside what an orbit can have: a missing decimal point or a shifted column, never data.
struct FieldRange {
  const char* field;
  double value;
  double low, high;
  bool lowOpen, highOpen;  // the bound itself is refused
};

// Stops at the first field out of range, so a refused line gives one log entry. The log is written
// even when problem already holds the text of an earlier refusal.
bool refusedField(std::string_view setName, std::string_view catalogue, std::initializer_list<FieldRange> fields,
                  std::string* problem) {
  for (const FieldRange& f : fields) {
    // A blank number field reads as 0. The open lower bound therefore refuses an empty mean
    // motion, while an eccentricity of 0, a circular orbit, is let through by its closed one.
    const bool inside = std::isfinite(f.value) && (f.lowOpen ? f.value > f.low : f.value >= f.low) &&
                        (f.highOpen ? f.value < f.high : f.value <= f.high);
    if (inside) continue;
    const std::string who = setName.empty() ? std::string(catalogue) : std::string(setName);
    char what[96];
    std::snprintf(what, sizeof what, "%s %.9g is out of range", f.field, f.value);
    logf("decodeTLE:refused element set %s: %s", who.c_str(), what);
    if (problem && problem->empty()) *problem = what;
    return true;
  }
  return false;
}

}  // namespace

bool decodeTLE(std::string_view line1, std::string_view line2, KepObject& kep, std::string_view setName,
               std::string* problem) {
  line1 = stripTrailingBlanks(line1);
  line2 = stripTrailingBlanks(line2);
  bool ok1 = acceptedLine(line1, 1, problem);
  bool ok2 = acceptedLine(line2, 2, problem);
  if (ok1) {
    const double epochDayOfYear = readNumber(column(line1, 21, 32));
    const double decay = readNumber(column(line1, 34, 43));
    // Columns 45 to 52 are the eight characters readNoradExponent needs; a shorter field would
    // come back as 0.
    const double nddot6 = readNoradExponent(column(line1, 45, 52));
    const double bstar = readNoradExponent(column(line1, 54, 61));
    ok1 = !refusedField(setName, column(line1, 3, 7),
                        {{"epoch day", epochDayOfYear, 0.0, 367.0, false, true},
                         {"mean motion derivative", decay, -1.0, 1.0, true, true},
                         {"second derivative of mean motion", nddot6, -1.0, 1.0, true, true},
                         {"drag term", bstar, -1.0, 1.0, true, true}},
                        problem);
    if (ok1) {
      kep.catalogNumber = static_cast<int>(readInteger(column(line1, 3, 7)));
      // The fixed length of 8 is within bounds because acceptedLine has already made sure of 69
      // characters.
      kep.designator = QString::fromUtf8(column(line1, 10, 17).data(), 8);
      kep.epochYear = static_cast<int>(readInteger(column(line1, 19, 20)));
      kep.kepsEpochDay = epochDayOfYear;
      kep.orbitalDecay = decay;
      kep.nddot6 = nddot6;
      kep.bstar = bstar;
      kep.elementSet = static_cast<int>(readInteger(column(line1, 65, 68)));
      // Has to follow the year and the day, which it is derived from; the year is passed on as the
      // two digits read.
      kep.epochDay = getEpochDay(kep.epochYear, 1, kep.kepsEpochDay);
    }
  }
  if (ok2) {
    const double inclination = readNumber(column(line2, 9, 16));
    const double raan = readNumber(column(line2, 18, 25));
    // The decimal point is assumed in front of the seven digits: "0006703" reads as 6703 and
    // becomes 0.0006703.
    const double eccentricity = static_cast<double>(readInteger(column(line2, 27, 33))) / 10000000.0;
    const double argPerigee = readNumber(column(line2, 35, 42));
    const double meanAnomaly = readNumber(column(line2, 44, 51));
    const double meanMotion = readNumber(column(line2, 53, 63));
    // Orbits the propagation cannot follow are refused here, before anything reads them; no orbit
    // above the ground turns more than about 17 times a day.
    ok2 = !refusedField(setName, column(line2, 3, 7),
                        {{"mean motion", meanMotion, 0.0, 20.0, true, false},
                         {"eccentricity", eccentricity, 0.0, 0.99, false, true},
                         {"inclination", inclination, 0.0, 180.0, false, false},
                         {"right ascension of the node", raan, 0.0, 360.0, false, false},
                         {"argument of perigee", argPerigee, 0.0, 360.0, false, false},
                         {"mean anomaly", meanAnomaly, 0.0, 360.0, false, false}},
                        problem);
    if (ok2) {
      kep.catalogNumber = static_cast<int>(readInteger(column(line2, 3, 7)));
      kep.inclination = inclination;
      kep.epochRAAN = raan;
      kep.eccentricity = eccentricity;
      kep.epochArgPerigee = argPerigee;
      kep.epochMeanAnomaly = meanAnomaly;
      kep.epochMeanMotion = meanMotion;
      kep.orbitNum = static_cast<int>(readInteger(column(line2, 64, 68)));
      // Stored as read; whether the line is accepted does not depend on it.
      kep.checksum = static_cast<int>(readInteger(column(line2, 69, 69)));
    }
  }
  return ok1 && ok2;
}

bool decodeTLE(const QString& line1, const QString& line2, KepObject& kep, const QString& setName) {
  // The three byte arrays must live until the call returns, as the views merely point into them.
  // This form hands no problem text back.
  const QByteArray a = line1.toUtf8();
  const QByteArray b = line2.toUtf8();
  const QByteArray n = setName.toUtf8();
  return decodeTLE(std::string_view(a.constData(), static_cast<size_t>(a.size())),
                   std::string_view(b.constData(), static_cast<size_t>(b.size())), kep,
                   std::string_view(n.constData(), static_cast<size_t>(n.size())));
}

std::string tleLine1(const KepObject& kep) {
  std::string line(69, ' ');
  line[0] = '1';
  place(line, 3, decimal(kep.catalogNumber % 100000, 5, '0'), 5);
  line[7] = 'U';
  const QByteArray designator = kep.designator.toUtf8().left(8);
  place(line, 10, std::string_view(designator.constData(), static_cast<size_t>(designator.size())), 8);
  place(line, 19, decimal(kep.epochYear % 100, 2, '0'), 2);
  // Three digits, the point and eight decimals fill the 12 columns: 5.5 becomes "005.50000000".
  place(line, 21, padLeft(fixed(kep.kepsEpochDay, 8), 12, '0'), 12);
  // The ninth decimal is made and then cut, so the eighth is not rounded up. 0.00002182 gives
  // "0.000021820", is cut to "0.00002182", and its leading zero then makes room for the sign: "
  // .00002182". This needs a magnitude below 1, as decodeTLE demands.
  std::string decay = fixed(std::fabs(kep.orbitalDecay), 9).substr(0, 10);
  decay[0] = kep.orbitalDecay < 0 ? '-' : ' ';
  place(line, 34, decay, 10);
  place(line, 45, noradEvalue(kep.nddot6), 8);
  place(line, 54, noradEvalue(kep.bstar), 8);
  line[62] = '0';
  // The cast to unsigned keeps the remainder from being negative, so no minus sign can get into
  // the field.
  place(line, 65, decimal(static_cast<unsigned>(kep.elementSet) % 10000, 4, ' '), 4);
  line[68] = static_cast<char>('0' + tleChecksum(line));
  return line;
}

std::string tleLine2(const KepObject& kep) {
  std::string line(69, ' ');
  line[0] = '2';
  place(line, 3, decimal(kep.catalogNumber % 100000, 5, '0'), 5);
  // Starts in column 8, the blank in front of the field: 51.6416 degrees is padded to nine
  // characters and so ends in column 16, where decodeTLE stops reading.
  place(line, 8, padLeft(fixed(kep.inclination * kDegreesPerRad, 4), 9), 9);
  place(line, 18, padLeft(fixed(kep.epochRAAN * kDegreesPerRad, 4), 8, '0'), 8);
  // Cut, not rounded, to seven decimals.
  place(line, 27, fixed(kep.eccentricity, 12).substr(2, 7), 7);
  place(line, 34, padLeft(fixed(kep.epochArgPerigee * kDegreesPerRad, 4), 9), 9);
  // Five decimals are made and the fifth is cut off, so 325.02881 is written as "325.0288".
  place(line, 44, padLeft(fixed(kep.epochMeanAnomaly * kDegreesPerRad, 5), 9).substr(0, 8), 8);
  // Cut in the same way from nine decimals to eight: 15.721253910 becomes "15.72125391". The
  // padding to 12 keeps the point in its column for values below 10.
  place(line, 53, padLeft(fixed(kep.epochMeanMotion, 9), 12).substr(0, 11), 11);
  place(line, 64, decimal(static_cast<unsigned>(kep.orbitNum) % 100000, 5, ' '), 5);
  line[68] = static_cast<char>('0' + tleChecksum(line));
  return line;
}

bool validKeps(const QString& text) {
  QStringList pieces = text.split(QLatin1Char('\n'));
  // Fewer than two line feeds cannot hold a set, so the text is then taken to end its lines with
  // carriage returns alone.
  if (pieces.size() < 3) pieces = text.split(QLatin1Char('\r'));
  int count = 0;
  for (qsizetype i = 0; i + 3 < pieces.size(); ++i) {
    const QByteArray raw = pieces[i].toUtf8();
    const std::string_view name = stripTrailingBlanks(std::string_view(raw.constData(), static_cast<size_t>(raw.size())));
    if (name.size() < 3 || name.size() > 24) continue;
    if (name.find("BID:") != std::string_view::npos || name.find('.') != std::string_view::npos ||
        name.find("/EX") != std::string_view::npos)
      continue;
    // A new object for each try; its contents are thrown away and just the verdict counts. No name
    // is passed on, so a field out of range is logged under the catalogue number.
    KepObject scratch;
    if (decodeTLE(pieces[i + 1], pieces[i + 2], scratch)) ++count;
  }
  logf("validKeps:found %d valid TLEs in %d lines", count, static_cast<int>(pieces.size()));
  return count > 0;
}

std::string keplerFileText(const std::vector<SatellitePtr>& satellites, int* count) {
  std::string text;
  int n = 0;
  for (const SatellitePtr& sat : satellites) {
    // Null entries are passed over and are not counted.
    if (!sat) continue;
    const QString name = sat->name();
    if (name == QLatin1String("Sun") || name == QLatin1String("Moon")) continue;
    text += name.toStdString();
    text += '\n';
    text += tleLine1(sat->satKep);
    text += '\n';
    text += tleLine2(sat->satKep);
    text += '\n';
    ++n;
  }
  if (count) *count = n;
  return text;
}

bool writeKepsFile(const QString& path, const std::vector<SatellitePtr>& satellites, const QByteArray& keptVerbatim,
                   TellOperator tell) {
  int count = 0;
  const std::string text = keplerFileText(satellites, &count);
  QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
  // No separator is needed: the written text is either empty or ends in a line feed, so the kept
  // lines start on a line of their own.
  bytes += keptVerbatim;
  QString failedStep;
  if (!saveOperatorFile(path, bytes, QStringLiteral("writeKepsFile"), tell, &failedStep)) {
    // The failed step only chooses the wording of the log; the caller gets false either way.
    if (failedStep == QLatin1String("open"))
      logLine(QStringLiteral("writeKepsFile: Error Openning: %1").arg(path));
    else
      logLine(QStringLiteral("writeKepsFile: Error Writing: %1").arg(path));
    return false;
  }
  logLine(QStringLiteral("writeKepsFile: %1 TLEs written to %2").arg(count).arg(path));
  return true;
}

// Expects angles in radians, as the writers do; elements straight from decodeTLE are in degrees
// and would be multiplied a second time.
void displayKeps(const SatelliteObject& sat) {
  const KepObject& k = sat.satKep;
  logf("displayKeps: %s Epoch Day:%f Element Set:%d Inclination:%f Epoch RAAN:%f Eccentricity:%f Arg Perigee:%f "
       "Mean Anomaly:%f Mean Motion:%f Epoch Rev:%d Semi Major Axis:%f Reference Orbit:%f\n",
       sat.name().toUtf8().constData(), k.kepsEpochDay, k.elementSet, k.inclination * kDegreesPerRad,
       k.epochRAAN * kDegreesPerRad, k.eccentricity, k.epochArgPerigee * kDegreesPerRad,
       k.epochMeanAnomaly * kDegreesPerRad, k.epochMeanMotion, k.orbitNum, k.semiMajorAxis, k.referenceOrbit);
}

}  // namespace zm
