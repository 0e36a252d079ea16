#include "foundation/StringAdditions.h"

#include "platform/log.h"
#include "platform/process.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <iconv.h>
#include <regex.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace zm {

// ---------------------------------------------------------------------------------------------
// Character classes

namespace {

bool isWhitespaceChar(QChar c) {
  return c == u'\t' || c.category() == QChar::Separator_Space;
}
bool isNewlineChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}
bool isLetterChar(QChar c) { return c.isLetter() || c.isMark(); }
bool isAlphanumericChar(QChar c) { return c.isLetterOrNumber() || c.isMark(); }
bool isDecimalDigitChar(QChar c) { return c.category() == QChar::Number_DecimalDigit; }
bool isAsciiLetter(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}
bool isAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

bool allOf(const QString& text, const std::function<bool(QChar)>& test) {
  return std::all_of(text.begin(), text.end(), test);
}
bool inList(QChar c, const char* list) {
  return c.unicode() < 128 && c.unicode() != 0 && std::strchr(list, static_cast<char>(c.unicode())) != nullptr;
}

QString removeWhere(const QString& text, const std::function<bool(QChar)>& test) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text)
    if (!test(c)) out.append(c);
  return out;
}

QString trimWhere(const QString& text, const std::function<bool(QChar)>& test) {
  qsizetype start = 0, end = text.size();
  while (start < end && test(text.at(start))) ++start;
  while (end > start && test(text.at(end - 1))) --end;
  if (start == 0 && end == text.size()) return text;
  return text.mid(start, end - start);
}

QString trimTrailingWhere(const QString& text, const std::function<bool(QChar)>& test) {
  qsizetype end = text.size();
  while (end > 0 && test(text.at(end - 1))) --end;
  return end == text.size() ? text : text.left(end);
}

QString joinWithSeparator(const QString& text, const QString& other, const QString& separator) {
  if (text.isEmpty()) return other.isEmpty() ? text : other;
  if (other.isEmpty()) return text;
  return text + separator + other;
}

}  // namespace

CharSet CharSet::whitespace() { return CharSet(isWhitespaceChar); }
CharSet CharSet::newlines() { return CharSet(isNewlineChar); }
CharSet CharSet::whitespaceAndNewlines() {
  return CharSet([](QChar c) { return isWhitespaceChar(c) || isNewlineChar(c); });
}
CharSet CharSet::alphanumerics() { return CharSet(isAlphanumericChar); }
CharSet CharSet::letters() { return CharSet(isLetterChar); }
CharSet CharSet::decimalDigits() { return CharSet(isDecimalDigitChar); }
CharSet CharSet::fromChars(const QString& chars) {
  return CharSet([chars](QChar c) { return chars.contains(c); });
}
CharSet CharSet::inverted() const {
  auto test = test_;
  return CharSet([test](QChar c) { return !(test && test(c)); });
}

// ---------------------------------------------------------------------------------------------
// Numbers at the start of a text

namespace {

// Skips leading white space and reads [sign]digits; saturates at the given limits.
long long scanInteger(const QString& text, long long minValue, long long maxValue) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && (isWhitespaceChar(text.at(i)) || isNewlineChar(text.at(i)))) ++i;
  bool negative = false;
  if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
    negative = text.at(i) == u'-';
    ++i;
  }
  long long value = 0;
  bool saturated = false;
  for (; i < n && isAsciiDigit(text.at(i)); ++i) {
    if (saturated) continue;
    const int d = text.at(i).unicode() - '0';
    if (!negative) {
      if (value > (maxValue - d) / 10) {
        value = maxValue;
        saturated = true;
      } else {
        value = value * 10 + d;
      }
    } else {
      if (value < (minValue + d) / 10) {
        value = minValue;
        saturated = true;
      } else {
        value = value * 10 - d;
      }
    }
  }
  return value;
}

}  // namespace

int intValue(const QString& text) { return static_cast<int>(scanInteger(text, INT_MIN, INT_MAX)); }
long long longLongValue(const QString& text) { return scanInteger(text, LLONG_MIN, LLONG_MAX); }

double doubleValue(const QString& text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && (isWhitespaceChar(text.at(i)) || isNewlineChar(text.at(i)))) ++i;
  QByteArray number;
  if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) number.append(static_cast<char>(text.at(i++).unicode()));
  bool digits = false;
  while (i < n && isAsciiDigit(text.at(i))) {
    number.append(static_cast<char>(text.at(i++).unicode()));
    digits = true;
  }
  if (i < n && text.at(i) == u'.') {
    number.append('.');
    ++i;
    while (i < n && isAsciiDigit(text.at(i))) {
      number.append(static_cast<char>(text.at(i++).unicode()));
      digits = true;
    }
  }
  if (!digits) return 0.0;
  if (i < n && (text.at(i) == u'e' || text.at(i) == u'E')) {
    qsizetype j = i + 1;
    QByteArray exponent("e");
    if (j < n && (text.at(j) == u'+' || text.at(j) == u'-')) exponent.append(static_cast<char>(text.at(j++).unicode()));
    bool expDigits = false;
    while (j < n && isAsciiDigit(text.at(j))) {
      exponent.append(static_cast<char>(text.at(j++).unicode()));
      expDigits = true;
    }
    if (expDigits) number.append(exponent);
  }
  // strtod in the C locale only: number texts never follow the user's locale.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  return strtod_l(number.constData(), nullptr, cLocale);
}

// ---------------------------------------------------------------------------------------------
// Members in use

bool containsCharacterFromSet(const QString& text, const CharSet& set) {
  return std::any_of(text.begin(), text.end(), [&](QChar c) { return set.contains(c); });
}

bool containsString(const QString& text, const QString& other) { return containsString(text, other, false); }

bool containsString(const QString& text, const QString& other, bool ignoringCase) {
  if (other.isEmpty()) return false;
  return text.contains(other, ignoringCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

bool isEqualToString(const QString& text, const QString& other, bool ignoringCase) {
  if (other.isEmpty() || text.isEmpty()) return false;
  return text.size() == other.size() &&
         text.compare(other, ignoringCase ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}

bool hasPrefixCaseInsensitive(const QString& text, const QString& prefix) {
  return !text.isEmpty() && !prefix.isEmpty() && text.startsWith(prefix, Qt::CaseInsensitive);
}

QString substringAfterRange(const QString& text, TextRange range) {
  if (!range.found() || range.location < 0 || range.length < 0 || range.location > text.size() ||
      range.length > text.size() - range.location)
    return {};
  return text.mid(range.end());
}

QString subStringBetweenString(const QString& text, const QString& start, const QString& end) {
  if (start.isEmpty() || end.isEmpty()) return QString("");
  const qsizetype s = text.indexOf(start);
  const qsizetype e = text.indexOf(end);
  if (s < 0 || e < 0) return QString("");
  const qsizetype from = s + start.size();
  if (e < from) return QString("");
  return text.mid(from, e - from);
}

QString stringToTerminator(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == u',' || isNewlineChar(c)) return text.left(i);
  }
  return text;
}

QString cleanTextAfterColon(const QString& text) {
  const qsizetype i = text.indexOf(u':');
  if (i < 0) return QString("");
  return trimWhere(text.mid(i + 1), isWhitespaceChar);
}

QString cleanTextAfterSpace(const QString& text) {
  const qsizetype i = text.indexOf(u' ');
  if (i < 0) return QString("");
  return trimWhere(text.mid(i + 1), isWhitespaceChar);
}

QString cleanTextAfterEqualSign(const QString& text) {
  const qsizetype i = text.indexOf(u'=');
  if (i < 0) return QString("");
  return trimWhere(text.mid(i + 1), isWhitespaceChar);
}

QString extractTag(const QString& text, const QString& tag) {
  if (tag.isEmpty()) return QString("");
  const qsizetype first = text.indexOf(tag, 0, Qt::CaseInsensitive);
  if (first < 0) return QString("");
  QString candidate;
  if (first == 0) {
    candidate = text.mid(tag.size());
  } else {
    for (const QString& lead : {QStringLiteral(" "), QStringLiteral(",")}) {
      const QString marker = lead + tag;
      const qsizetype at = text.indexOf(marker, 0, Qt::CaseInsensitive);
      if (at >= 0 && at + marker.size() < text.size()) {
        candidate = text.mid(at + marker.size());
        break;
      }
    }
  }
  if (candidate.isEmpty()) return QString("");
  return stringToTerminator(candidate);
}

QString dashToSlash(const QString& text) {
  QString out = text;
  return out.replace(u'-', u'/');
}

QString stripLeadingAndTrailingBlanks(const QString& text) { return trimWhere(text, isWhitespaceChar); }
QString stripTrailingSpaces(const QString& text) { return trimTrailingWhere(text, isWhitespaceChar); }

bool isAllDigits(const QString& text) { return allOf(text, isAsciiDigit); }

QString padTo(const QString& text, qsizetype length) {
  if (text.size() >= length) return text;
  return text + QString(length - text.size(), u' ');
}

QString addWithOptionalComma(const QString& text, const QString& other) {
  return joinWithSeparator(text, other, QStringLiteral(", "));
}
QString addWithOptionalSpace(const QString& text, const QString& other) {
  return joinWithSeparator(text, other, QStringLiteral(" "));
}
QString addWithOptionalBarNoSpace(const QString& text, const QString& other) {
  return joinWithSeparator(text, other, QStringLiteral("|"));
}
QString addWithOptionalCommaNoSpace(const QString& text, const QString& other) {
  return joinWithSeparator(text, other, QStringLiteral(","));
}
QString addWithOptionalCommaIfNotRedundant(const QString& text, const QString& other) {
  if (!text.isEmpty() && containsString(text, other, true)) return text;
  return addWithOptionalComma(text, other);
}

QString removeAllQuotes(const QString& text) {
  return removeWhere(text, [](QChar c) { return c == u'"' || c == u'\''; });
}
QString removeTabsAndReturns(const QString& text) {
  return removeWhere(text, [](QChar c) { return c == u'\t' || c == u'\r' || c == u'\n'; });
}
QString removeLineControls(const QString& text) {
  return removeWhere(text, [](QChar c) { return c == u'\r' || c == u'\n'; });
}

// ---------------------------------------------------------------------------------------------
// Child processes

namespace {

QString runWithTimeout(const std::vector<std::string>& argv, double seconds, const QString& shown) {
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult result = runProcess(argv, seconds, {}, /*mergeErrorIntoOutput=*/true);
  if (result.timedOut) {
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return QString::asprintf("runAsCommand timed out after %0.1f seconds. [", elapsed) + shown + "]";
  }
  if (result.out.isEmpty()) return QString("");
  return decodeStringData(result.out);
}

}  // namespace

QString runAsCommand(const QString& commandLine, double seconds) {
  return runWithTimeout({"/bin/sh", "-c", commandLine.toStdString()}, seconds, commandLine);
}

QString runAsCommandWithArguments(const QStringList& arguments, double seconds) {
  if (arguments.isEmpty()) return QString("");
  std::vector<std::string> argv;
  argv.reserve(static_cast<size_t>(arguments.size()));
  for (const QString& a : arguments) argv.push_back(a.toStdString());
  return runWithTimeout(argv, seconds, arguments.join(u' '));
}

QString decodeStringData(const QByteArray& bytes) {
  if (bytes.isEmpty()) return QString("");
  std::vector<StringEncoding> order = {UTF8StringEncoding,          ASCIIStringEncoding,         ISOLatin1StringEncoding,
                                       ISOLatin2StringEncoding,     WindowsCP1251StringEncoding, WindowsCP1252StringEncoding,
                                       WindowsCP1253StringEncoding, WindowsCP1250StringEncoding};
  for (StringEncoding e = 30; e >= 1; --e) order.push_back(e);
  for (StringEncoding e : order) {
    const std::optional<QString> text = decodeText(bytes, e);
    if (text && !text->isEmpty()) return *text;
  }
  logf("decodeStringData:unable to decode c string:[%s]", QByteArray(bytes).append('\0').constData());
  return QString("");
}

// ---------------------------------------------------------------------------------------------
// C-string functions

const char* stristr(const char* haystack, const char* needle) {
  if (!haystack || !needle || !*haystack) return nullptr;
  if (!*needle) return haystack;
  const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  for (const char* start = haystack; *start; ++start) {
    const char* h = start;
    const char* n = needle;
    while (*h && *n && fold(*h) == fold(*n)) {
      ++h;
      ++n;
    }
    if (!*n) return start;
  }
  return nullptr;
}

size_t stripBlanksLen(char* string) {
  if (!string) return 0;
  size_t len = std::strlen(string);
  while (len > 0) {
    const char c = string[len - 1];
    if (c != '\r' && c != '\n' && c != '\t' && c != ' ') break;
    string[--len] = '\0';
  }
  return len;
}

void stringToNum(const unsigned char* pascalString, int* number) {
  if (!pascalString || !number) return;
  // One buffer for the whole program: the only caller is the radio's serial queue.
  static char buffer[1024];
  const size_t len = pascalString[0];
  std::memcpy(buffer, pascalString + 1, len);
  buffer[len] = '\0';
  *number = std::atoi(buffer);
}

// ---------------------------------------------------------------------------------------------
// Encodings

namespace {

const char* iconvName(StringEncoding encoding) {
  switch (encoding) {
    case ASCIIStringEncoding: return "ASCII";
    case JapaneseEUCStringEncoding: return "EUC-JP";
    case UTF8StringEncoding: return "UTF-8";
    case ISOLatin1StringEncoding: return "ISO-8859-1";
    case ShiftJISStringEncoding: return "SHIFT_JIS";
    case ISOLatin2StringEncoding: return "ISO-8859-2";
    case UnicodeStringEncoding: return "UTF-16";
    case WindowsCP1251StringEncoding: return "CP1251";
    case WindowsCP1252StringEncoding: return "CP1252";
    case WindowsCP1253StringEncoding: return "CP1253";
    case WindowsCP1254StringEncoding: return "CP1254";
    case WindowsCP1250StringEncoding: return "CP1250";
    case ISO2022JPStringEncoding: return "ISO-2022-JP";
    case MacOSRomanStringEncoding: return "MACINTOSH";
    default: return nullptr;
  }
}

std::optional<QByteArray> convertBytes(const QByteArray& input, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  QByteArray out;
  QByteArray in = input;
  char* inPtr = in.data();
  size_t inLeft = static_cast<size_t>(in.size());
  char buffer[4096];
  bool ok = true;
  for (;;) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t rc = iconv(cd, inLeft ? &inPtr : nullptr, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<qsizetype>(sizeof buffer - outLeft));
    if (rc != static_cast<size_t>(-1)) {
      if (inLeft == 0) {
        // Flush any shift state, then done.
        outPtr = buffer;
        outLeft = sizeof buffer;
        iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - outLeft));
        break;
      }
      continue;
    }
    if (errno == E2BIG) continue;
    ok = false;  // EILSEQ or EINVAL: a character without a form, or truncated input
    break;
  }
  iconv_close(cd);
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace

QString encodingString(StringEncoding encoding) {
  switch (encoding) {
    case 1: return "NSASCIIStringEncoding";
    case 2: return "NSNEXTSTEPStringEncoding";
    case 3: return "NSJapaneseEUCStringEncoding";
    case 4: return "NSUTF8StringEncoding";
    case 5: return "NSISOLatin1StringEncoding";
    case 6: return "NSSymbolStringEncoding";
    case 7: return "NSNonLossyASCIIStringEncoding";
    case 8: return "NSShiftJISStringEncoding";
    case 9: return "NSISOLatin2StringEncoding";
    case 10: return "NSUnicodeStringEncoding";
    case 11: return "NSWindowsCP1251StringEncoding";
    case 12: return "NSWindowsCP1252StringEncoding";
    case 13: return "NSWindowsCP1253StringEncoding";
    case 14: return "NSWindowsCP1254StringEncoding";
    case 15: return "NSWindowsCP1250StringEncoding";
    case 21: return "NSISO2022JPStringEncoding";
    case 30: return "NSMacOSRomanStringEncoding";
    default: return QString::asprintf("Unknown:%lu", encoding);
  }
}

std::optional<QByteArray> encodeText(const QString& text, StringEncoding encoding) {
  if (encoding == UTF8StringEncoding) return text.toUtf8();
  const char* name = iconvName(encoding);
  if (!name) return std::nullopt;
  if (text.isEmpty()) return QByteArray("");
  return convertBytes(text.toUtf8(), name, "UTF-8");
}

std::optional<QString> decodeText(const QByteArray& bytes, StringEncoding encoding) {
  const char* name = iconvName(encoding);
  if (!name) return std::nullopt;
  if (bytes.isEmpty()) return QString("");
  const std::optional<QByteArray> utf8 = convertBytes(bytes, "UTF-8", name);
  if (!utf8) return std::nullopt;
  return QString::fromUtf8(*utf8);
}

QString translateStringFromEncoding(const QString& text, StringEncoding from, StringEncoding to) {
  const std::optional<QByteArray> bytes = encodeText(text, from);
  if (!bytes) {
    logLine(QString("translateStringFromEncoding:Error converting string to data with %1 source encoding")
                .arg(encodingString(from)));
    return text;
  }
  const std::optional<QString> result = decodeText(*bytes, to);
  logLine(QString("translateStringFromEncoding:Original string:   [%1] %2").arg(text, encodingString(from)));
  if (!result) {
    logLine(QString("translateStringFromEncoding:Error converting data to string with %1. Some characters might be "
                    "unrepresentable")
                .arg(encodingString(to)));
    return QString("");
  }
  logLine(QString("translateStringFromEncoding:Transcoded string: [%1] %2").arg(*result, encodingString(to)));
  return *result;
}

size_t convertToPascalStringInBuffer(const QString& text, unsigned char* buffer, size_t size,
                                     StringEncoding encoding) {
  if (!buffer || size == 0) return 0;
  const std::optional<QByteArray> bytes = encodeText(text, encoding);
  if (!bytes || bytes->size() > 255 || static_cast<size_t>(bytes->size()) + 1 > size) return 0;
  buffer[0] = static_cast<unsigned char>(bytes->size());
  std::memcpy(buffer + 1, bytes->constData(), static_cast<size_t>(bytes->size()));
  return static_cast<size_t>(bytes->size()) + 1;
}

QString stringWithPascalString(const unsigned char* pascalString, StringEncoding encoding) {
  if (!pascalString) return {};
  const QByteArray bytes(reinterpret_cast<const char*>(pascalString + 1), pascalString[0]);
  return decodeText(bytes, encoding).value_or(QString());
}

// ---------------------------------------------------------------------------------------------
// Character tests and trims

bool isAllLetters(const QString& text) { return allOf(text, isAsciiLetter); }
bool isAllDecimalDigits(const QString& text) {
  return allOf(text, [](QChar c) { return inList(c, ".0123456789-+"); });
}
bool isAllDigitsOrDot(const QString& text) {
  return allOf(text, [](QChar c) { return inList(c, ".0123456789"); });
}
bool isAllAlphaNumeric(const QString& text) {
  return allOf(text, [](QChar c) { return isAsciiLetter(c) || isAsciiDigit(c); });
}
bool containsNonAPIKeyChars(const QString& text) {
  return !allOf(text, [](QChar c) { return inList(c, "0123456789abcdefABCDEF-"); });
}
QString notJustWhiteSpace(const QString& text) {
  return allOf(text, isWhitespaceChar) ? QString("") : text;
}
QString trimWhiteSpace(const QString& text) {
  return trimWhere(text, [](QChar c) { return isWhitespaceChar(c) || isNewlineChar(c); });
}
QString stripLeadingAndTrailingNewLines(const QString& text) { return trimWhere(text, isNewlineChar); }
QString stripLeadingAndTrailingQuotes(const QString& text) {
  return trimWhere(text, [](QChar c) { return c == u'"'; });
}
QString sanitize(const QString& text) {
  return trimWhere(text, [](QChar c) { return !(isAlphanumericChar(c) || inList(c, ".,/-")); });
}
QString stripTrailingNumbers(const QString& text) { return trimTrailingWhere(text, isDecimalDigitChar); }
QString stripTrailingComma(const QString& text) { return text.endsWith(u',') ? text.chopped(1) : text; }
QString stripAsterisk(const QString& text) {
  return removeWhere(text, [](QChar c) { return c == u'*'; });
}
QString maxLength(const QString& text, qsizetype n) {
  if (text.size() > n) return text.left(std::max<qsizetype>(n - 1, 0));
  return text;
}

// ---------------------------------------------------------------------------------------------
// Removal and replacement

QString removeCharactersInSet(const QString& text, const CharSet& set) {
  return removeWhere(text, [&](QChar c) { return set.contains(c); });
}
QString replaceCharactersInSet(const QString& text, const CharSet& set, const QString& with) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    if (set.contains(c))
      out.append(with);
    else
      out.append(c);
  }
  return out;
}
QString stringWithSubstitute(const QString& text, const QString& with, const CharSet& set) {
  return replaceCharactersInSet(text, set, with);
}
QString removeBadControls(const QString& text) {
  return removeWhere(text, [](QChar c) {
    return c.category() == QChar::Other_Control && c != u'\t' && c != u'\n' && c != u'\r';
  });
}
QString removeNonAscii(const QString& text) {
  return removeWhere(text, [](QChar c) { return !(isAlphanumericChar(c) || c == u' ' || c == u'.' || c == u','); });
}
QString removeNonDecimal(const QString& text) {
  return removeWhere(text, [](QChar c) { return !inList(c, ".0123456789"); });
}
QString removeNonDecimalNumbers(const QString& text) { return removeNonDecimal(text); }
QString removeNonDigits(const QString& text) {
  return removeWhere(text, [](QChar c) { return !isAsciiDigit(c); });
}
QString removeNonHex(const QString& text) {
  return removeWhere(text, [](QChar c) { return !inList(c, "0123456789abcdefABCDEF"); });
}
QString removeNonAPIKeyChars(const QString& text) {
  return removeWhere(text, [](QChar c) { return !inList(c, "0123456789abcdefABCDEF-"); });
}
QString removeOutsideBraces(const QString& text) {
  if (text.startsWith(u'<') && text.endsWith(u'>'))
    return removeWhere(text, [](QChar c) { return c == u'<' || c == u'>'; });
  return text;
}
QString removeQuotes(const QString& text) {
  return removeWhere(text, [](QChar c) { return c == u'"'; });
}
QString removeString(const QString& text, const QString& remove) {
  if (remove.isEmpty()) return text;
  QString out = text;
  return out.remove(remove);
}
QString removeAllSpaces(const QString& text) {
  return removeWhere(text, [](QChar c) { return c == u' '; });
}
QString newlineToCR(const QString& text) {
  QString out = text;
  return out.replace(u'\n', u'\r');
}
QString unixToWindowsLineEndings(const QString& text) {
  QString out = text;
  return out.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}
QString windowsToUnixLineEndings(const QString& text) {
  QString out = text;
  return out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
QString replaceLineControlsWith(const QString& text, const QString& with) {
  return replaceCharactersInSet(text, CharSet::fromChars(QStringLiteral("\r\n")), with);
}
QString fixAmpersand(const QString& text) {
  QString out = text;
  return out.replace(QStringLiteral("&"), QStringLiteral("And"));
}
QString escapedFileName(const QString& text) {
  QString out = text;
  return out.replace(u'/', u'_');
}
QString cutNumbers(const QString& text) {
  QString out = text;
  out.replace(u'9', u'N');
  return out.replace(u'0', u'T');
}
QString stringByTCIEncoding(const QString& text) {
  QString out = text;
  out.replace(u':', u'^');
  out.replace(u',', u'~');
  return out.replace(u';', u'*');
}
QString stringSafeForXML(const QString& text) {
  QString out = text;
  out.replace(QStringLiteral("&"), QStringLiteral("&amp;"));
  out.replace(QStringLiteral("<"), QStringLiteral("&lt;"));
  out.replace(QStringLiteral(">"), QStringLiteral("&gt;"));
  out.replace(QStringLiteral("\""), QStringLiteral("&quot;"));
  return out.replace(QStringLiteral("'"), QStringLiteral("&apos;"));
}
QString squashSpaces(const QString& text) {
  if (text.isEmpty()) return text;
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    if (c == u' ' && out.endsWith(u' ')) continue;
    out.append(c);
  }
  return trimWhiteSpace(out);
}
QString collapseSpace(const QString& text) {
  QString out = text;
  while (out.contains(QStringLiteral("  "))) out.replace(QStringLiteral("  "), QStringLiteral(" "));
  return out;
}
QString removeBracketedText(const QString& text) {
  // "<[^>]+>" removed repeatedly.
  QString out = text;
  for (;;) {
    bool removed = false;
    QString next;
    next.reserve(out.size());
    qsizetype i = 0;
    while (i < out.size()) {
      if (out.at(i) == u'<') {
        const qsizetype close = out.indexOf(u'>', i + 1);
        if (close > i + 1) {
          i = close + 1;
          removed = true;
          continue;
        }
      }
      next.append(out.at(i++));
    }
    out = next;
    if (!removed) return out;
  }
}

// ---------------------------------------------------------------------------------------------
// Searching, cutting and comparing

bool beginsWithString(const QString& text, const QString& other, bool ignoringCase) {
  if (other.isEmpty()) return false;
  return text.startsWith(other, ignoringCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

bool hasSuffixCaseInsensitive(const QString& text, const QString& suffix) {
  if (text.isEmpty() || suffix.isEmpty()) return false;
  const qsizetype at = text.indexOf(suffix, 0, Qt::CaseInsensitive);
  return at >= 0 && at + suffix.size() == text.size();
}

bool hasPrefixWildCard(const QString& text, const QString& pattern) {
  if (text.isEmpty() || pattern.isEmpty() || text.size() < pattern.size()) return false;
  for (qsizetype i = 0; i < pattern.size(); ++i)
    if (pattern.at(i) != u'*' && pattern.at(i) != text.at(i)) return false;
  return true;
}

bool matchesWildcard(const QString& text, const QString& pattern) {
  if (pattern.isEmpty()) return false;
  // Pattern tokens: '*' any run, '?' one character, otherwise literal (a backslash escapes).
  struct Token {
    enum Kind { Star, One, Literal } kind;
    QChar c;
  };
  std::vector<Token> tokens;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern.at(i);
    if (c == u'\\' && i + 1 < pattern.size())
      tokens.push_back({Token::Literal, pattern.at(++i)});
    else if (c == u'*')
      tokens.push_back({Token::Star, c});
    else if (c == u'?')
      tokens.push_back({Token::One, c});
    else
      tokens.push_back({Token::Literal, c});
  }
  // Greedy matching with back-tracking to the last star: linear in practice, no recursion.
  size_t t = 0, star = SIZE_MAX;
  qsizetype s = 0, starText = 0;
  while (s < text.size()) {
    if (t < tokens.size() && tokens[t].kind == Token::Star) {
      star = t++;
      starText = s;
    } else if (t < tokens.size() &&
               (tokens[t].kind == Token::One || (tokens[t].kind == Token::Literal && tokens[t].c == text.at(s)))) {
      ++t;
      ++s;
    } else if (star != SIZE_MAX) {
      t = star + 1;
      s = ++starText;
    } else {
      return false;
    }
  }
  while (t < tokens.size() && tokens[t].kind == Token::Star) ++t;
  return t == tokens.size();
}

std::optional<QStringList> findRegularExpression(const QString& text, const QString& pattern, bool ignoreCase) {
  regex_t re;
  const QByteArray pat = pattern.toUtf8();
  int rc = regcomp(&re, pat.constData(), REG_EXTENDED | (ignoreCase ? REG_ICASE : 0));
  if (rc != 0) {
    char message[256];
    regerror(rc, &re, message, sizeof message);
    logf("%s: %s", "regcomp", message);
    return std::nullopt;
  }
  const QByteArray subject = text.toUtf8();
  std::vector<regmatch_t> groups(re.re_nsub + 1);
  rc = regexec(&re, subject.constData(), groups.size(), groups.data(), 0);
  std::optional<QStringList> result;
  if (rc == 0) {
    QStringList parts;
    for (const regmatch_t& g : groups) {
      if (g.rm_so < 0) {
        parts.append(QString());  // the group took no part
      } else {
        // Offsets are byte offsets into the UTF-8 form: cut the bytes, then decode.
        parts.append(QString::fromUtf8(subject.mid(g.rm_so, g.rm_eo - g.rm_so)));
      }
    }
    result = parts;
  } else if (rc != REG_NOMATCH) {
    char message[256];
    regerror(rc, &re, message, sizeof message);
    logf("%s: %s", "regexec", message);
  }
  regfree(&re);
  return result;
}

int occurencesOfSubstring(const QString& text, const QString& other) {
  return occurencesOfSubstring(text, other, Qt::CaseInsensitive);
}

int occurencesOfSubstring(const QString& text, const QString& other, Qt::CaseSensitivity options) {
  if (other.isEmpty()) return 0;
  int count = 0;
  qsizetype from = 0;
  for (;;) {
    const qsizetype at = text.indexOf(other, from, options);
    if (at < 0) return count;
    ++count;
    from = at + other.size();
  }
}

TextRange rangeOfQuoteInString(const QString& text) {
  const qsizetype first = text.indexOf(u'"');
  if (first < 0) return {};
  const qsizetype second = text.indexOf(u'"', first + 1);
  if (second < 0) return {};
  return {first, second - first + 1};
}

TextRange rangeOfLine(const QString& text, qsizetype line) {
  if (line < 0) return {};
  qsizetype start = 0;
  for (qsizetype n = 0;; ++n) {
    const qsizetype brk = text.indexOf(u'\n', start);
    if (brk < 0) return {};  // this line runs to the end of the text
    if (n == line) return {start, brk - start + 1};
    start = brk + 1;
  }
}

TextRange whitespaceRangeForRange(const QString& text, TextRange range) {
  if (!range.found() || range.location < 0 || range.length < 0 || range.location > text.size() ||
      range.length > text.size() - range.location)
    return {};
  const auto isBreak = [](QChar c) { return isWhitespaceChar(c) || isNewlineChar(c); };
  qsizetype start = range.location;
  while (start > 0 && !isBreak(text.at(start - 1))) --start;
  qsizetype end = range.end();
  while (end < text.size() && !isBreak(text.at(end))) ++end;
  return {start, end - start};
}

QString substringBeforeRange(const QString& text, TextRange range) {
  if (!range.found() || range.location < 0) return {};
  return text.left(std::min(range.location, text.size()));
}

QString substringWithRangeAndTrim(const QString& text, TextRange range) {
  if (range.length <= 0 || !range.found() || range.location < 0 || range.location > text.size() ||
      range.length > text.size() - range.location) {
    logLine(QString::asprintf("substringWithRangeAndTrim:length:[%d] location:[%ld] length:[%ld]",
                              static_cast<int>(text.size()), static_cast<long>(range.location),
                              static_cast<long>(range.length)));
    return QString("");
  }
  return trimWhere(text.mid(range.location, range.length), isWhitespaceChar);
}

QString substringWithRangeSafe(const QString& text, TextRange range) {
  const auto logRange = [&] {
    logLine(QString::asprintf("substringWithRangeSafe:stringlength:[%lu] location:[%lu] length:[%lu]",
                              static_cast<unsigned long>(text.size()), static_cast<unsigned long>(range.location),
                              static_cast<unsigned long>(range.length)));
  };
  if (range.length <= 0 || !range.found() || range.location < 0 || range.location >= text.size() ||
      range.length > text.size()) {
    logRange();
    return QString("");
  }
  if (range.length > text.size() - range.location) {
    logRange();
    return text.mid(range.location);
  }
  return text.mid(range.location, range.length);
}

QChar lastChar(const QString& text) { return text.isEmpty() ? QChar() : text.back(); }

bool equalPrefix(const QString& text, const QString& other, qsizetype length) {
  if (length < 0 || text.size() < length || other.size() < length) return false;
  return QStringView(text).left(length) == QStringView(other).left(length);
}

QString removeCharsBefore(const QString& text, const QString& marker) {
  const qsizetype at = marker.isEmpty() ? -1 : text.indexOf(marker);
  return at < 0 ? text : text.mid(at);
}

QString removeCharsAfter(const QString& text, const QString& marker) {
  const qsizetype at = marker.isEmpty() ? -1 : text.indexOf(marker);
  return at < 0 ? text : text.left(at);
}

QString removeCharsBetween(const QString& text, const QString& start, const QString& end) {
  if (start.isEmpty() || end.isEmpty()) return text;
  const qsizetype s = text.indexOf(start);
  const qsizetype e = text.indexOf(end);
  if (s < 0 || e < 0) return text;
  const qsizetype stop = e + end.size();
  if (stop <= s) return text;
  return text.left(s) + text.mid(stop);
}

bool isValidURL(const QString& text) {
  if (text.isEmpty()) return false;
  return QUrl(text, QUrl::StrictMode).isValid();
}

unsigned int hexValue(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && (isWhitespaceChar(text.at(i)) || isNewlineChar(text.at(i)))) ++i;
  if (i + 1 < text.size() && text.at(i) == u'0' && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) i += 2;
  unsigned long long value = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      break;
    value = std::min<unsigned long long>(value * 16 + static_cast<unsigned>(d), UINT_MAX);
  }
  return static_cast<unsigned int>(value);
}

namespace {
template <typename T>
ComparisonResult order(const T& a, const T& b) {
  if (a < b) return OrderedAscending;
  if (b < a) return OrderedDescending;
  return OrderedSame;
}
}  // namespace

ComparisonResult compareLength(const QString& text, const QString& other) {
  if (text.size() != other.size()) return order(text.size(), other.size());
  const int c = text.compare(other);
  return c < 0 ? OrderedAscending : (c > 0 ? OrderedDescending : OrderedSame);
}

ComparisonResult compareNumeric(const QString& text, const QString& other) {
  return order(doubleValue(text), doubleValue(other));
}

ComparisonResult compareNumberCommas(const QString& text, const QString& other) {
  return order(text.count(u',') + 1, other.count(u',') + 1);
}

// ---------------------------------------------------------------------------------------------
// Splitting, joining and other members

QStringList splitByToken(const QString& text, const QString& token) {
  const qsizetype at = token.isEmpty() ? -1 : text.indexOf(token);
  if (at < 0) return {};
  return {text.left(at), text.mid(at + 1)};
}

QStringList splitToSize(const QString& text, qsizetype size) {
  if (size < 1) return {text};
  QStringList pieces;
  qsizetype i = 0;
  for (; i + size <= text.size(); i += size) pieces.append(text.mid(i, size));
  pieces.append(text.mid(i));
  return pieces;
}

QStringList componentsSeparatedByCaseInsensitiveString(const QString& text, const QString& separator) {
  if (text.isEmpty()) return {QString("")};
  if (separator.isEmpty()) return {text};
  return text.split(separator, Qt::KeepEmptyParts, Qt::CaseInsensitive);
}

QStringList tokensSeparatedByCharactersFromSet(const QString& text, const CharSet& set) {
  QStringList tokens;
  QString current;
  for (QChar c : text) {
    if (set.contains(c)) {
      if (!current.isEmpty()) tokens.append(current);
      current.clear();
    } else {
      current.append(c);
    }
  }
  if (!current.isEmpty()) tokens.append(current);
  return tokens;
}

QStringList objCTokens(const QString& text) {
  QStringList tokens;
  QString current;
  for (QChar c : text) {
    if (isAlphanumericChar(c) || c == u'_' || c == u':') {
      current.append(c);
    } else if (!current.isEmpty()) {
      tokens.append(current);
      current.clear();
    }
  }
  if (!current.isEmpty()) tokens.append(current);
  return tokens;
}

QStringList words(const QString& text) {
  QStringList tokens;
  QString current;
  for (QChar c : text) {
    if (isLetterChar(c) || c == u'-') {
      current.append(c);
    } else if (!current.isEmpty()) {
      tokens.append(current);
      current.clear();
    }
  }
  if (!current.isEmpty()) tokens.append(current);
  return tokens;
}

QStringList linesSortedByLength(const QString& text) {
  QStringList lines = text.split(u'\n');
  std::stable_sort(lines.begin(), lines.end(),
                   [](const QString& a, const QString& b) { return compareLength(a, b) == OrderedAscending; });
  return lines;
}

qsizetype lineCount(const QString& text) {
  if (text.isEmpty()) return 0;
  qsizetype n = text.count(u'\n');
  if (!text.endsWith(u'\n')) ++n;
  return n;
}

bool addPairtoDictionary(const QString& text, QMap<QString, QString>& dictionary, const QString& delimiter) {
  const QStringList parts = delimiter.isEmpty() ? QStringList{text} : text.split(delimiter);
  if (parts.size() != 2) {
    logLine(QString("addPairtoDictionary:error:[%1]").arg(text));
    return false;
  }
  dictionary.insert(parts.at(0), parts.at(1));
  return true;
}

QString insertWithCommaIfNotRedundant(const QString& text, const QString& other) {
  if (text.isEmpty()) return other;
  if (other.isEmpty() || containsString(text, other, true)) return text;
  return other + ", " + text;
}

QString insertWithSpaceIfNotRedundant(const QString& text, const QString& other) {
  if (text.isEmpty()) return other;
  if (other.isEmpty() || containsString(text, other, true)) return text;
  return other + " " + text;
}

QString stringByPrependingString(const QString& text, const QString& prefix) {
  return prefix.isEmpty() ? text : prefix + text;
}

namespace {
QString percentEncode(const QString& text, const char* keep) {
  const QByteArray utf8 = text.toUtf8();
  QString out;
  out.reserve(utf8.size());
  for (char ch : utf8) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        (c != 0 && std::strchr(keep, c) != nullptr)) {
      out.append(QChar(c));
    } else {
      out.append(QString::asprintf("%%%02X", c));
    }
  }
  return out;
}
}  // namespace

QString stringByUrlEncoding(const QString& text) {
  if (text.isEmpty()) return text;
  return percentEncode(text, "-._~/?");
}
QString stringByUrlEncodingUser(const QString& text) { return stringByUrlEncoding(text); }
QString stringByUrlEncodingPassword(const QString& text) { return stringByUrlEncoding(text); }

QString stringByAddingPercentEncodingForFormData(const QString& text, bool plusForSpace) {
  QString out = percentEncode(text, plusForSpace ? "*-._ " : "*-._");
  if (plusForSpace) out.replace(u' ', u'+');
  return out;
}

QString safeFilePath(const QString& path) {
  if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return path;
  const QFileInfo info(path);
  const QString suffix = info.suffix();
  const QString stem = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
  for (int n = 1; n < INT_MAX; ++n) {
    const QString candidate =
        suffix.isEmpty() ? QString("%1 %2").arg(stem).arg(n) : QString("%1 %2.%3").arg(stem).arg(n).arg(suffix);
    if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink()) return candidate;
  }
  return {};
}

bool appendToFile(const QString& text, const QString& path, StringEncoding encoding) {
  const std::optional<QByteArray> bytes = encodeText(text, encoding);
  if (!bytes || path.isEmpty()) return false;
  QFile file(path);
  if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
    // An existing file is only ever appended to: one we cannot open stays as it is.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    const bool ok = file.write(*bytes) == bytes->size();
    return file.flush() && ok;
  }
  QSaveFile fresh(path);
  if (!fresh.open(QIODevice::WriteOnly)) return false;
  if (fresh.write(*bytes) != bytes->size()) {
    fresh.cancelWriting();
    return false;
  }
  return fresh.commit();
}

}  // namespace zm
