// The text utilities: searching, cutting and comparing.
// (The declarations are in StringAdditions.h, section by section.)

#include "foundation/StringAdditions.h"

#include "foundation/StringTextDetail.h"
#include "platform/log.h"

#include <QUrl>

#include <regex.h>

#include <algorithm>
#include <optional>

namespace zm {

using namespace text_detail;

// ---------------------------------------------------------------------------------------------
// Searching, cutting and comparing

bool beginsWithString(const QString& text, const QString& other, bool ignoringCase) {
  // Qt counts an empty prefix as a match; here it is refused.
  if (other.isEmpty()) return false;
  return text.startsWith(other, ignoringCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

bool hasSuffixCaseInsensitive(const QString& text, const QString& suffix) {
  if (text.isEmpty() || suffix.isEmpty()) return false;
  const qsizetype at = text.indexOf(suffix, 0, Qt::CaseInsensitive);
  return at >= 0 && at + suffix.size() == text.size();
}

// A '*' stands for exactly one character here, unlike in matchesWildcard, and text after the
// pattern is ignored: "a*c" accepts "abcd" but not "abbc".
bool hasPrefixWildCard(const QString& text, const QString& pattern) {
  if (text.isEmpty() || pattern.isEmpty() || text.size() < pattern.size()) return false;
  for (qsizetype i = 0; i < pattern.size(); ++i)
    if (pattern.at(i) != u'*' && pattern.at(i) != text.at(i)) return false;
  return true;
}

// The pattern must cover the whole text, with case respected. An empty pattern matches nothing,
// not even empty text.
bool matchesWildcard(const QString& text, const QString& pattern) {
  if (pattern.isEmpty()) return false;
  // Pattern tokens: '*' any run, '?' one character, otherwise literal (a backslash escapes).
  struct Token {
    enum Kind { Star, One, Literal } kind;
    QChar c;
  };
  // Parsing into tokens first keeps an escaped star apart from a real one, which the matching loop
  // couldn't tell by the character alone.
  std::vector<Token> tokens;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern.at(i);
    // A backslash at the very end has nothing to escape and falls through to the last branch as a
    // literal.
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
      // The star first takes no characters; its place and the text position are kept so that a
      // later mismatch can return here.
      star = t++;
      starText = s;
    } else if (t < tokens.size() &&
               (tokens[t].kind == Token::One || (tokens[t].kind == Token::Literal && tokens[t].c == text.at(s)))) {
      ++t;
      ++s;
    } else if (star != SIZE_MAX) {
      // On a mismatch the last star takes one more character and the rest is tried again. For
      // "abcbd" and "a*bd", the first "b" fails at "c", the star grows to "bc", and then "bd"
      // fits.
      t = star + 1;
      s = ++starText;
    } else {
      return false;
    }
  }
  while (t < tokens.size() && tokens[t].kind == Token::Star) ++t;
  // The text is used up, so what remains of the pattern may only be stars: "ab*" accepts "ab", but
  // "ab?" doesn't.
  return t == tokens.size();
}

// Returns the whole match followed by one entry for each group, using POSIX extended syntax. A bad
// pattern, a failed search and a plain mismatch all give std::nullopt; the first two are also
// logged.
std::optional<QStringList> findRegularExpression(const QString& text, const QString& pattern, bool ignoreCase) {
  regex_t re;
  const QByteArray pat = pattern.toUtf8();
  int rc = regcomp(&re, pat.constData(), REG_EXTENDED | (ignoreCase ? REG_ICASE : 0));
  if (rc != 0) {
    char message[256];
    regerror(rc, &re, message, sizeof message);
    logf("%s: %s", "regcomp", message);
    // There is no regfree on this path, since a failed regcomp leaves nothing compiled to release.
    return std::nullopt;
  }
  const QByteArray subject = text.toUtf8();
  // re_nsub counts the groups alone; the extra slot at index 0 holds the whole match.
  std::vector<regmatch_t> groups(re.re_nsub + 1);
  rc = regexec(&re, subject.constData(), groups.size(), groups.data(), 0);
  std::optional<QStringList> result;
  if (rc == 0) {
    QStringList parts;
    for (const regmatch_t& g : groups) {
      if (g.rm_so < 0) {
        // The null entry keeps later groups at their own index: "(a)|(b)" on "b" gives "b", null,
        // "b".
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
  // An empty search string would be found again at the same place without moving on, and the loop
  // below would never end.
  if (other.isEmpty()) return 0;
  int count = 0;
  qsizetype from = 0;
  for (;;) {
    const qsizetype at = text.indexOf(other, from, options);
    if (at < 0) return count;
    ++count;
    // Continuing behind the match means overlaps aren't counted: "aa" occurs once in "aaa".
    from = at + other.size();
  }
}

TextRange rangeOfQuoteInString(const QString& text) {
  const qsizetype first = text.indexOf(u'"');
  if (first < 0) return {};
  const qsizetype second = text.indexOf(u'"', first + 1);
  if (second < 0) return {};
  // The range includes both quotes: in say "hi" now they stand at 4 and 7, which gives location 4
  // and length 4.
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

// Widens the range on both sides until it meets whitespace, a line break or an end of the text. In
// "foo bar baz", location 5 with length 1 grows to location 4 with length 3, the word "bar".
TextRange whitespaceRangeForRange(const QString& text, TextRange range) {
  // The length is compared with what is left after the location, because adding the two could
  // overflow.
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
  // A range that runs past the end is refused and logged here, while substringWithRangeSafe may
  // shorten it.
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
  // A length greater than the whole text is refused, even where a shorter overrun would be cut to
  // fit.
  if (range.length <= 0 || !range.found() || range.location < 0 || range.location >= text.size() ||
      range.length > text.size()) {
    logRange();
    return QString("");
  }
  if (range.length > text.size() - range.location) {
    logRange();
    // With 5 characters, location 3 and length 4, the last 2 characters come back and the range is
    // logged.
    return text.mid(range.location);
  }
  return text.mid(range.location, range.length);
}

QChar lastChar(const QString& text) { return text.isEmpty() ? QChar() : text.back(); }

// Both strings must have at least this many characters, and case counts. A length of 0 makes any
// two strings equal.
bool equalPrefix(const QString& text, const QString& other, qsizetype length) {
  if (length < 0 || text.size() < length || other.size() < length) return false;
  return QStringView(text).left(length) == QStringView(other).left(length);
}

QString removeCharsBefore(const QString& text, const QString& marker) {
  const qsizetype at = marker.isEmpty() ? -1 : text.indexOf(marker);
  // The marker itself stays at the front of the result, whereas removeCharsAfter drops it along
  // with the tail. Without a match both return the text unchanged.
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
  // This checks syntax only, so a relative reference such as "foo" passes too.
  return QUrl(text, QUrl::StrictMode).isValid();
}

// Skips leading blanks and an optional 0x, then reads up to the first character that isn't a hex
// digit. "0x1F" gives 1 * 16 + 15 = 31, and text without digits gives 0.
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
    // Clamping at each step holds too large a number at UINT_MAX and keeps the 64-bit product from
    // overflowing however many digits follow.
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
  // Length decides first, so "b" sorts before "aa"; the text is compared only between equal
  // lengths, which makes OrderedSame mean identical strings.
  if (text.size() != other.size()) return order(text.size(), other.size());
  const int c = text.compare(other);
  return c < 0 ? OrderedAscending : (c > 0 ? OrderedDescending : OrderedSame);
}

ComparisonResult compareNumeric(const QString& text, const QString& other) {
  return order(doubleValue(text), doubleValue(other));
}

ComparisonResult compareNumberCommas(const QString& text, const QString& other) {
  // Compares the number of comma-separated fields and ignores their contents: "a,b,c" has 3 and
  // ranks above "x,y" with 2.
  return order(text.count(u',') + 1, other.count(u',') + 1);
}

}  // namespace zm
