/*
 * Checks, compares and reformats the text fields of a contact, such as zones, confirmation codes,
 * grids, modes and bands. The functions work on their arguments alone, except isRSTMode, which
 * reads the shared mode tables and so depends on buildADIFModeTables having run. Bands are
 * compared by converting both to a frequency first, and two small helpers carry the zone ranges
 * and the fixed code lists.
 */
#include "foundation/ContactFields.h"

#include "foundation/AdifModeTables.h"
#include "foundation/StringAdditions.h"
#include "platform/LogEscape.h"
#include "platform/log.h"

#include <cmath>

namespace zm {
namespace {

bool equalsAnyIgnoringCase(const QString& text, std::initializer_list<const char*> values) {
  for (const char* v : values)
    if (isEqualToString(text, QString::fromLatin1(v), true)) return true;
  return false;
}

// The saturating conversion matters: a long digit string that wrapped round could land inside the
// range, whereas INT_MAX fails the upper bound. Zero fails the lower one.
bool validZone(const QString& text, int highest) {
  if (!isAllDigits(text)) return false;
  const int value = intValue(text);  // saturates: 25 digits read as INT_MAX
  return value >= 1 && value <= highest;
}

// Together with letters, digits and the blank, these marks make isCWChar accept printable ASCII
// exactly; tabs, line breaks and non-ASCII characters fail.
const char* const kCWMarks = "\"`~!@#$%^&*()_-+=[]{}\\|;:',<.>/?";

bool isCWChar(QChar c) {
  const char16_t u = c.unicode();
  if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == ' ') return true;
  for (const char* m = kCWMarks; *m; ++m)
    if (u == static_cast<unsigned char>(*m)) return true;
  return false;
}

}  // namespace

bool validCqZone(const QString& text) { return validZone(text, 40); }
bool validItuZone(const QString& text) { return validZone(text, 90); }

bool validQSLSentEnumeration(const QString& text) { return equalsAnyIgnoringCase(text, {"Y", "N", "R", "Q", "I"}); }
bool validQSLReceivedEnumeration(const QString& text) { return equalsAnyIgnoringCase(text, {"Y", "N", "R", "I"}); }
bool qslStatus(const QString& text) { return !text.isEmpty() && !equalsAnyIgnoringCase(text, {"N", "I", "R"}); }
bool ignoreQsl(const QString& text) { return isEqualToString(text, QStringLiteral("I"), true); }
// Tests the shape only; month and day ranges are not looked at.
bool validADIFDate(const QString& text) { return text.size() == 8 && isAllDigits(text); }

// Empty text passes, and the length is not limited here.
bool validTrackHoursFlags(const QString& text) {
  for (QChar c : text)
    if (c != u'0' && c != u'1') return false;
  return true;
}

bool zeroGrid(const QString& text) {
  if (text.size() == 4) return equalsAnyIgnoringCase(text, {"AA00", "JJ00"});
  if (text.size() == 6) return equalsAnyIgnoringCase(text, {"AA00aa", "JJ00aa"});
  return false;
}

// Six-character grids get capitals in the first four places and small letters in the last two:
// "fn31PR" becomes "FN31pr". Other lengths are put in capitals throughout.
QString formattedGrid(const QString& text) {
  if (text.isEmpty()) return text;
  if (text.size() == 6) return text.left(4).toUpper() + text.mid(4).toLower();
  return text.toUpper();
}

bool isRSTMode(const QString& mode) {
  if (mode.isEmpty()) return false;
  // Holding the shared pointer in a local keeps the tables alive for the whole lookup.
  const auto tables = adifModeTables();
  if (!tables) {
    logLine("mappedModeType:modeTypes not initialized");
    return true;
  }
  // Anything but phone (2) counts, including the 3 given to modes that nothing maps.
  return mappedModeType(mode, tables.get()) != 2;
}

// Converts a wavelength to MHz by dividing the speed of light by it, after trimming non-digits
// from both ends. "20M" gives 299.792458 / 20, about 14.99; "70CM" gives about 4.28, then times
// 100 is 428.3. An inner point survives, so "1.25M" is read as 1.25.
double anyBandToFrequency(const QString& band) {
  if (band.isEmpty()) return 0.0;
  qsizetype start = 0, end = band.size();
  const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
  while (start < end && !digit(band.at(start))) ++start;
  while (end > start && !digit(band.at(end - 1))) --end;
  const double number = doubleValue(band.mid(start, end - start));
  if (number == 0.0) return 0.0;  // no band number: never a division by zero
  double mhz = 299.792458 / number;
  if (band.contains(QLatin1String("CM"), Qt::CaseInsensitive)) mhz *= 100.0;
  return std::isfinite(mhz) ? mhz : 0.0;
}

// Orders by frequency, so 160M comes before 20M. Bands without a usable number count as 0: they
// come first and equal one another.
int compareBand(const QString& band, const QString& other) {
  const double a = anyBandToFrequency(band), b = anyBandToFrequency(other);
  return a < b ? -1 : (a > b ? 1 : 0);
}

// "Lookup" sorts first, "Log" second and all other sources after them. Case is ignored for those
// two names but counts when two other sources are compared.
int compareDXDE(const QString& source, const QString& other) {
  const auto rank = [](const QString& s) {
    if (s.compare(QLatin1String("Lookup"), Qt::CaseInsensitive) == 0) return 0;
    if (s.compare(QLatin1String("Log"), Qt::CaseInsensitive) == 0) return 1;
    return 2;
  };
  const int ra = rank(source), rb = rank(other);
  if (ra != rb) return ra < rb ? -1 : 1;
  if (ra < 2) return 0;
  const int c = source.compare(other);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool clusterZulu(const QString& line, int* hour, int* minute) {
  if (!hour || !minute || line.size() < 71) return false;
  const QString tail = line.mid(70);
  // Takes the four digits before the first Z from position 70 on: a tail of "1234Z" has z = 4 and
  // gives 12 and 34. The test below also covers a missing Z, where z is -1. The outputs are
  // written only on success.
  const qsizetype z = tail.indexOf(u'Z');
  if (z < 4) return false;
  const QString digits = tail.mid(z - 4, 4);
  if (!isAllDigits(digits)) return false;
  const int h = digits.left(2).toInt();
  const int m = digits.mid(2).toInt();
  if (h > 24 || m > 60) return false;
  *hour = h;
  *minute = m;
  return true;
}

// Empty text gives true, so callers that need a reference must test for that themselves.
bool isAllPotaRef(const QString& text) {
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (!((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-')) return false;
  }
  return true;
}

bool isAllCW(const QString& text) {
  for (QChar c : text)
    if (!isCWChar(c)) return false;
  return true;
}

QString removeNonCW(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text)
    if (isCWChar(c)) out.append(c);
  return out;
}

// The match is case-sensitive: "20M" becomes "20 Meters", while "20m" stays as it is.
QString expandMeters(const QString& band) {
  if (band.isEmpty()) return band;
  QString out = band;
  return out.replace(QStringLiteral("M"), QStringLiteral(" Meters"));
}

QString fixDxccNameCaps(const QString& name) {
  // The blanks in the patterns limit where they match: " Of " changes "Isle Of Man" but not a name
  // beginning with "Of". " Hq" and " Nz" have no trailing blank, so they also match at the end of
  // a name.
  static const std::pair<const char*, const char*> fixes[] = {
      {" D'ivoire", " d'Ivoire"}, {" The ", " the "}, {" And ", " and "}, {" Of ", " of "}, {" De ", " de "},
      {" On ", " on "},           {"Uk ", "UK "},     {" Hq", " HQ"},     {"Us ", "US "},   {" Nz", " NZ"}};
  QString out = name;
  for (const auto& [from, to] : fixes) out.replace(QLatin1String(from), QLatin1String(to));
  return out;
}

QString emojiFlagForISOCountryCode(const QString& code) {
  if (code.size() != 2) {
    logLine(QString("emojiFlagForISOCountryCode:Expecting ISO country code %1").arg(escapedForLog(code)));
    return QString("");
  }
  QString flag;
  for (QChar c : code) {
    // Shifts a capital letter to its regional indicator symbol: D is 68, and 68 + 127397 is
    // U+1F1E9. The code must be in capitals, as nothing here converts it. These points lie above
    // U+FFFF, so each takes two QChars and the flag has four.
    const char32_t point = static_cast<char32_t>(c.unicode()) + 127397;
    flag.append(QString::fromUcs4(&point, 1));
  }
  return flag;
}

}  // namespace zm
