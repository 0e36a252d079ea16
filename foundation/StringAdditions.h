#pragma once
// The program's text utilities: free functions over QString. The first argument is the text the
// operation works on; a multi-part operation takes the name of its first part (addWithOptionalComma,
// subStringBetweenString(text, start, end), ...). Lengths and positions count UTF-16 code units.
// No function changes its argument; each returns a new text (or the text itself when nothing changes).

#include <QByteArray>
#include <QChar>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>

namespace zm {

// ---------------------------------------------------------------------------------------------
// Character classes and ranges

// A class of characters: one of the standard classes or an exact list.
class CharSet {
 public:
  // Blank, tab and the other Unicode space separators (not line breaks).
  static CharSet whitespace();
  // Line feed, vertical tab, form feed, carriage return, NEL, line and paragraph separators.
  static CharSet newlines();
  static CharSet whitespaceAndNewlines();
  // Letters, marks and digits of every script.
  static CharSet alphanumerics();
  // Letters and marks of every script.
  static CharSet letters();
  // Every script's decimal digits.
  static CharSet decimalDigits();
  // Exactly the characters of the text.
  static CharSet fromChars(const QString& chars);

  CharSet inverted() const;
  bool contains(QChar c) const { return test_ && test_(c); }

 private:
  explicit CharSet(std::function<bool(QChar)> test) : test_(std::move(test)) {}
  std::function<bool(QChar)> test_;
};

// "Not found" as a range location.
inline constexpr qsizetype NotFound = std::numeric_limits<qsizetype>::max();

struct TextRange {
  qsizetype location = NotFound;
  qsizetype length = 0;
  bool found() const { return location != NotFound; }
  qsizetype end() const { return location + length; }
  bool operator==(const TextRange&) const = default;
};

// Ordering results: -1 ascending, 0 same, 1 descending.
enum ComparisonResult : int { OrderedAscending = -1, OrderedSame = 0, OrderedDescending = 1 };

// ---------------------------------------------------------------------------------------------
// Numbers at the start of a text, read the way the program always has: leading white space skipped,
// an optional sign, then digits. Nothing readable gives 0; an integer beyond the range saturates at
// INT_MIN / INT_MAX and never throws.
int intValue(const QString& text);
long long longLongValue(const QString& text);
double doubleValue(const QString& text);

// ---------------------------------------------------------------------------------------------
// Members in use

bool containsCharacterFromSet(const QString& text, const CharSet& set);
bool containsString(const QString& text, const QString& other);
bool containsString(const QString& text, const QString& other, bool ignoringCase);
bool isEqualToString(const QString& text, const QString& other, bool ignoringCase);
bool hasPrefixCaseInsensitive(const QString& text, const QString& prefix);
QString substringAfterRange(const QString& text, TextRange range);
QString subStringBetweenString(const QString& text, const QString& start, const QString& end);
QString stringToTerminator(const QString& text);
QString cleanTextAfterColon(const QString& text);
QString cleanTextAfterSpace(const QString& text);
QString extractTag(const QString& text, const QString& tag);
QString dashToSlash(const QString& text);
QString stripLeadingAndTrailingBlanks(const QString& text);
QString stripTrailingSpaces(const QString& text);
bool isAllDigits(const QString& text);
QString padTo(const QString& text, qsizetype length);
QString addWithOptionalComma(const QString& text, const QString& other);
QString addWithOptionalSpace(const QString& text, const QString& other);
QString addWithOptionalBarNoSpace(const QString& text, const QString& other);
QString addWithOptionalCommaIfNotRedundant(const QString& text, const QString& other);
QString removeAllQuotes(const QString& text);
QString removeTabsAndReturns(const QString& text);
QString removeLineControls(const QString& text);

// Runs the command line with "/bin/sh -c", standard error joined to standard output, and returns the
// output decoded (decodeStringData). The output is read while the command runs; after `seconds` the
// whole process group is ended and the text "runAsCommand timed out after %0.1f seconds. [%@]" is
// returned. Only for fixed command lines of the program's own: outside text goes through
// runAsCommandWithArguments.
QString runAsCommand(const QString& commandLine, double seconds);
// The same for a program and its arguments, without a shell (arguments[0] is looked up on PATH).
QString runAsCommandWithArguments(const QStringList& arguments, double seconds);

// Output bytes of a child decoded with the first encoding that gives a non-empty text: UTF-8, ASCII,
// ISO Latin 1, ISO Latin 2, Windows 1251, 1252, 1253, 1250, then the encoding numbers 30 down to 1.
QString decodeStringData(const QByteArray& bytes);

// ---------------------------------------------------------------------------------------------
// C-string functions

// First place in haystack where needle occurs, ASCII letters compared without case; nullptr when either
// is missing or haystack is empty; an empty needle matches at the start.
const char* stristr(const char* haystack, const char* needle);
// Cuts trailing CR, LF, tab and blank in place; returns the remaining length.
size_t stripBlanksLen(char* string);
// Reads the decimal integer at the start of a Pascal string (length byte, then the bytes) as atoi
// does. Nothing happens when either pointer is missing.
void stringToNum(const unsigned char* pascalString, int* number);

// Text encodings by their platform numbers.
using StringEncoding = unsigned long;
enum : StringEncoding {
  ASCIIStringEncoding = 1,
  NEXTSTEPStringEncoding = 2,
  JapaneseEUCStringEncoding = 3,
  UTF8StringEncoding = 4,
  ISOLatin1StringEncoding = 5,
  SymbolStringEncoding = 6,
  NonLossyASCIIStringEncoding = 7,
  ShiftJISStringEncoding = 8,
  ISOLatin2StringEncoding = 9,
  UnicodeStringEncoding = 10,
  WindowsCP1251StringEncoding = 11,
  WindowsCP1252StringEncoding = 12,
  WindowsCP1253StringEncoding = 13,
  WindowsCP1254StringEncoding = 14,
  WindowsCP1250StringEncoding = 15,
  ISO2022JPStringEncoding = 21,
  MacOSRomanStringEncoding = 30,
};
// The platform name of an encoding ("NSUTF8StringEncoding"), else "Unknown:%lu".
QString encodingString(StringEncoding encoding);
// Strict conversions: nothing when a character has no form in the encoding, or the bytes do not read.
std::optional<QByteArray> encodeText(const QString& text, StringEncoding encoding);
std::optional<QString> decodeText(const QByteArray& bytes, StringEncoding encoding);

// ---------------------------------------------------------------------------------------------
// Character tests and trims

bool isAllLetters(const QString& text);
bool isAllDecimalDigits(const QString& text);
bool isAllDigitsOrDot(const QString& text);
bool isAllAlphaNumeric(const QString& text);
bool containsNonAPIKeyChars(const QString& text);
QString notJustWhiteSpace(const QString& text);
QString trimWhiteSpace(const QString& text);
QString stripLeadingAndTrailingNewLines(const QString& text);
QString stripLeadingAndTrailingQuotes(const QString& text);
QString sanitize(const QString& text);
QString stripTrailingNumbers(const QString& text);
QString stripTrailingComma(const QString& text);
QString stripAsterisk(const QString& text);
QString maxLength(const QString& text, qsizetype n);

// ---------------------------------------------------------------------------------------------
// Removal and replacement of characters

QString removeCharactersInSet(const QString& text, const CharSet& set);
QString replaceCharactersInSet(const QString& text, const CharSet& set, const QString& with);
QString stringWithSubstitute(const QString& text, const QString& with, const CharSet& set);
QString removeBadControls(const QString& text);
QString removeNonAscii(const QString& text);
QString removeNonDecimal(const QString& text);
QString removeNonDecimalNumbers(const QString& text);
QString removeNonDigits(const QString& text);
QString removeNonHex(const QString& text);
QString removeNonAPIKeyChars(const QString& text);
QString removeOutsideBraces(const QString& text);
QString removeQuotes(const QString& text);
QString removeString(const QString& text, const QString& remove);
QString removeAllSpaces(const QString& text);
QString newlineToCR(const QString& text);
QString unixToWindowsLineEndings(const QString& text);
QString windowsToUnixLineEndings(const QString& text);
QString replaceLineControlsWith(const QString& text, const QString& with);
QString fixAmpersand(const QString& text);
QString escapedFileName(const QString& text);
QString cutNumbers(const QString& text);
QString stringByTCIEncoding(const QString& text);
QString stringSafeForXML(const QString& text);
QString squashSpaces(const QString& text);
QString collapseSpace(const QString& text);
QString removeBracketedText(const QString& text);

// ---------------------------------------------------------------------------------------------
// Searching, cutting and comparing

bool beginsWithString(const QString& text, const QString& other, bool ignoringCase);
bool hasSuffixCaseInsensitive(const QString& text, const QString& suffix);
bool hasPrefixWildCard(const QString& text, const QString& pattern);
// "*" matches any run of characters, "?" one character, a backslash makes the next one literal.
bool matchesWildcard(const QString& text, const QString& pattern);
// POSIX extended regular expression over the text: nothing when it does not match; else the whole
// match and each group's text (a null QString for a group that took no part). A bad pattern logs
// "regcomp: <reason>" and gives nothing.
std::optional<QStringList> findRegularExpression(const QString& text, const QString& pattern, bool ignoreCase);
int occurencesOfSubstring(const QString& text, const QString& other);
int occurencesOfSubstring(const QString& text, const QString& other, Qt::CaseSensitivity options);
TextRange rangeOfQuoteInString(const QString& text);
TextRange rangeOfLine(const QString& text, qsizetype line);
TextRange whitespaceRangeForRange(const QString& text, TextRange range);
QString substringBeforeRange(const QString& text, TextRange range);
QString substringWithRangeAndTrim(const QString& text, TextRange range);
QString substringWithRangeSafe(const QString& text, TextRange range);
QChar lastChar(const QString& text);
bool equalPrefix(const QString& text, const QString& other, qsizetype length);
QString cleanTextAfterEqualSign(const QString& text);
QString removeCharsBefore(const QString& text, const QString& marker);
QString removeCharsAfter(const QString& text, const QString& marker);
QString removeCharsBetween(const QString& text, const QString& start, const QString& end);
bool isValidURL(const QString& text);
unsigned int hexValue(const QString& text);
ComparisonResult compareLength(const QString& text, const QString& other);
ComparisonResult compareNumeric(const QString& text, const QString& other);
ComparisonResult compareNumberCommas(const QString& text, const QString& other);

// ---------------------------------------------------------------------------------------------
// Splitting, joining and other members

QStringList splitByToken(const QString& text, const QString& token);
QStringList splitToSize(const QString& text, qsizetype size);
QStringList componentsSeparatedByCaseInsensitiveString(const QString& text, const QString& separator);
QStringList tokensSeparatedByCharactersFromSet(const QString& text, const CharSet& set);
QStringList objCTokens(const QString& text);
QStringList words(const QString& text);
QStringList linesSortedByLength(const QString& text);
qsizetype lineCount(const QString& text);
bool addPairtoDictionary(const QString& text, QMap<QString, QString>& dictionary, const QString& delimiter);
QString addWithOptionalCommaNoSpace(const QString& text, const QString& other);
QString insertWithCommaIfNotRedundant(const QString& text, const QString& other);
QString insertWithSpaceIfNotRedundant(const QString& text, const QString& other);
QString stringByPrependingString(const QString& text, const QString& prefix);
QString stringByUrlEncoding(const QString& text);
QString stringByUrlEncodingUser(const QString& text);
QString stringByUrlEncodingPassword(const QString& text);
QString stringByAddingPercentEncodingForFormData(const QString& text, bool plusForSpace);
QString translateStringFromEncoding(const QString& text, StringEncoding from, StringEncoding to);
// Writes the text as a Pascal string; the bytes written including the length byte, 0 on failure.
size_t convertToPascalStringInBuffer(const QString& text, unsigned char* buffer, size_t size,
                                     StringEncoding encoding);
QString stringWithPascalString(const unsigned char* pascalString, StringEncoding encoding);
QString safeFilePath(const QString& path);
bool appendToFile(const QString& text, const QString& path, StringEncoding encoding);

}  // namespace zm
