// The text utilities: character classes, numbers at the start of a text and the members in use.
// (The declarations are in StringAdditions.h, section by section.)

#include "foundation/StringAdditions.h"

#include "foundation/StringTextDetail.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace zm {

using namespace text_detail;

// A set is a test function, not a table, so membership is worked out at each contains call.
CharSet CharSet::whitespace() { return CharSet(isWhitespaceChar); }
CharSet CharSet::newlines() { return CharSet(isNewlineChar); }
CharSet CharSet::whitespaceAndNewlines() {
  return CharSet([](QChar c) { return isWhitespaceChar(c) || isNewlineChar(c); });
}
CharSet CharSet::alphanumerics() { return CharSet(isAlphanumericChar); }
CharSet CharSet::letters() { return CharSet(isLetterChar); }
CharSet CharSet::decimalDigits() { return CharSet(isDecimalDigitChar); }
CharSet CharSet::fromChars(const QString& chars) {
  // The text is captured by value because the set outlives this call. An empty text gives a set
  // that contains nothing.
  return CharSet([chars](QChar c) { return chars.contains(c); });
}
CharSet CharSet::inverted() const {
  // Copying the test, rather than capturing this, keeps the result valid after the source set is
  // gone. A missing test counts as an empty set, as in contains, so its inverse holds every
  // character.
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
  // Negative numbers are built downwards from 0, because the minimum lies one further from zero
  // than the maximum and could not be reached by negating a positive value.
  long long value = 0;
  bool saturated = false;
  for (; i < n && isAsciiDigit(text.at(i)); ++i) {
    if (saturated) continue;
    const int d = text.at(i).unicode() - '0';
    if (!negative) {
      // Tested before multiplying, so the sum cannot overflow even at the long long limits. With
      // INT_MAX, 214748364 followed by 7 still fits and gives 2147483647; followed by 8 the bound
      // drops to 214748363 and the value saturates.
      if (value > (maxValue - d) / 10) {
        value = maxValue;
        saturated = true;
      } else {
        value = value * 10 + d;
      }
    } else {
      // The mirrored test relies on division truncating towards zero: -214748364 followed by 8
      // gives INT_MIN exactly, followed by 9 it saturates.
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

// The limits passed keep the result within int, so the cast loses nothing.
int intValue(const QString& text) { return static_cast<int>(scanInteger(text, INT_MIN, INT_MAX)); }
long long longLongValue(const QString& text) { return scanInteger(text, LLONG_MIN, LLONG_MAX); }

// Collects the numeric prefix by hand before strtod_l sees it, which keeps out forms that strtod
// would accept, such as "0x1A" (read as 0 here) or "inf" (0 as well).
double doubleValue(const QString& text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && (isWhitespaceChar(text.at(i)) || isNewlineChar(text.at(i)))) ++i;
  QByteArray number;
  if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) number.append(static_cast<char>(text.at(i++).unicode()));
  // One flag serves both sides of the point, so ".5" and "5." are numbers while "." or a lone sign
  // gives 0.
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
    // The exponent is gathered apart and joined only once it has a digit: "1.5e3x" gives 1500, but
    // "12em" gives 12.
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
  // The locale is created on the first call and kept for the life of the process. A value too
  // large for a double comes back as infinity.
  return strtod_l(number.constData(), nullptr, cLocale);
}

// ---------------------------------------------------------------------------------------------
// Members in use

bool containsCharacterFromSet(const QString& text, const CharSet& set) {
  return std::any_of(text.begin(), text.end(), [&](QChar c) { return set.contains(c); });
}

bool containsString(const QString& text, const QString& other) { return containsString(text, other, false); }

bool containsString(const QString& text, const QString& other, bool ignoringCase) {
  // QString::contains would find an empty text everywhere; here it counts as not contained.
  if (other.isEmpty()) return false;
  return text.contains(other, ignoringCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

bool isEqualToString(const QString& text, const QString& other, bool ignoringCase) {
  // An empty text equals nothing, not even another empty text.
  if (other.isEmpty() || text.isEmpty()) return false;
  return text.size() == other.size() &&
         text.compare(other, ignoringCase ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}

bool hasPrefixCaseInsensitive(const QString& text, const QString& prefix) {
  return !text.isEmpty() && !prefix.isEmpty() && text.startsWith(prefix, Qt::CaseInsensitive);
}

QString substringAfterRange(const QString& text, TextRange range) {
  // The length is compared with what remains after the location, since adding the two could
  // overflow. This needs the location checks to come first.
  if (!range.found() || range.location < 0 || range.length < 0 || range.location > text.size() ||
      range.length > text.size() - range.location)
    return {};
  return text.mid(range.end());
}

QString subStringBetweenString(const QString& text, const QString& start, const QString& end) {
  if (start.isEmpty() || end.isEmpty()) return QString("");
  // Both markers are taken at their first place in the whole text. An end marker ahead of the
  // start marker, or overlapping it, gives an empty text; "a=1;b" with "=" and ";" gives "1".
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
  // Only the first colon splits, so "a: b:c" gives "b:c".
  const qsizetype i = text.indexOf(u':');
  if (i < 0) return QString("");
  return trimWhere(text.mid(i + 1), isWhitespaceChar);
}

QString cleanTextAfterSpace(const QString& text) {
  // A text that begins with a blank is split right there, so " ab cd" gives "ab cd".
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
  // A tag counts at the very start of the text or straight after a blank or comma, so that it is
  // not picked out of a longer word. With "grid=", the text "a,grid=FN31,x" gives "FN31".
  const qsizetype first = text.indexOf(tag, 0, Qt::CaseInsensitive);
  if (first < 0) return QString("");
  QString candidate;
  if (first == 0) {
    candidate = text.mid(tag.size());
  } else {
    // The blank form is tried first and wins even when the comma form stands earlier in the text.
    for (const QString& lead : {QStringLiteral(" "), QStringLiteral(",")}) {
      const QString marker = lead + tag;
      const qsizetype at = text.indexOf(marker, 0, Qt::CaseInsensitive);
      // A marker with nothing behind it is passed over, which leaves the comma form its chance.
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
  // QString::replace works in place, so it is given a copy.
  QString out = text;
  return out.replace(u'-', u'/');
}

QString stripLeadingAndTrailingBlanks(const QString& text) { return trimWhere(text, isWhitespaceChar); }
QString stripTrailingSpaces(const QString& text) { return trimTrailingWhere(text, isWhitespaceChar); }

bool isAllDigits(const QString& text) { return allOf(text, isAsciiDigit); }

QString padTo(const QString& text, qsizetype length) {
  // Longer texts are returned whole, never cut; this also keeps the count of blanks below
  // positive.
  if (text.size() >= length) return text;
  return text + QString(length - text.size(), u' ');
}

// This join and the next three differ in the separator alone; joinWithSeparator decides the rest.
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
  // Redundant means found anywhere inside the text, in either case, not equal to a whole item:
  // adding "em1" to "FN31, EM10" changes nothing. An empty addition is not treated as contained
  // and goes on to the join.
  if (!text.isEmpty() && containsString(text, other, true)) return text;
  return addWithOptionalComma(text, other);
}

QString removeAllQuotes(const QString& text) {
  // Quotes go wherever they stand, apostrophes within words too: "don't" becomes "dont".
  return removeWhere(text, [](QChar c) { return c == u'"' || c == u'\''; });
}
QString removeTabsAndReturns(const QString& text) {
  // Nothing is put in their place, so words parted just by a tab or line break run together.
  return removeWhere(text, [](QChar c) { return c == u'\t' || c == u'\r' || c == u'\n'; });
}
QString removeLineControls(const QString& text) {
  // Tabs stay, which is the difference from removeTabsAndReturns.
  return removeWhere(text, [](QChar c) { return c == u'\r' || c == u'\n'; });
}

}  // namespace zm
