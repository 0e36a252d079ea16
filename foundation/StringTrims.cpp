// The text utilities: character tests, trims, removal and replacement of characters.
// (The declarations are in StringAdditions.h, section by section.)

#include "foundation/StringAdditions.h"

#include "foundation/StringTextDetail.h"

#include <QUrl>

namespace zm {

using namespace text_detail;

// ---------------------------------------------------------------------------------------------
// Character tests and trims

bool isAllLetters(const QString& text) { return allOf(text, isAsciiLetter); }
// Checks the characters only, not the form of a number: "-1.5" passes, but so do "1-2", "." and
// empty text.
bool isAllDecimalDigits(const QString& text) {
  return allOf(text, [](QChar c) { return inList(c, ".0123456789-+"); });
}
bool isAllDigitsOrDot(const QString& text) {
  return allOf(text, [](QChar c) { return inList(c, ".0123456789"); });
}
bool isAllAlphaNumeric(const QString& text) {
  return allOf(text, [](QChar c) { return isAsciiLetter(c) || isAsciiDigit(c); });
}
// False for empty text, since no character fails the test.
bool containsNonAPIKeyChars(const QString& text) {
  return !allOf(text, [](QChar c) { return inList(c, "0123456789abcdefABCDEF-"); });
}
// Line breaks are not whitespace to this test, so "\n" comes back unchanged while blanks and tabs
// alone give an empty string.
QString notJustWhiteSpace(const QString& text) {
  return allOf(text, isWhitespaceChar) ? QString("") : text;
}
// Needs both tests, because isWhitespaceChar leaves out line breaks.
QString trimWhiteSpace(const QString& text) {
  return trimWhere(text, [](QChar c) { return isWhitespaceChar(c) || isNewlineChar(c); });
}
QString stripLeadingAndTrailingNewLines(const QString& text) { return trimWhere(text, isNewlineChar); }
// Takes every quote at either end, paired or not; quotes inside the text stay.
QString stripLeadingAndTrailingQuotes(const QString& text) {
  return trimWhere(text, [](QChar c) { return c == u'"'; });
}
// Works on the ends only: "(a b!)" becomes "a b", with the blank inside kept. Letters and numbers
// of other scripts count as wanted characters.
QString sanitize(const QString& text) {
  return trimWhere(text, [](QChar c) { return !(isAlphanumericChar(c) || inList(c, ".,/-")); });
}
// Digits of any script are cut, so "Line12" gives "Line" and text made of digits alone gives an
// empty string.
QString stripTrailingNumbers(const QString& text) { return trimTrailingWhere(text, isDecimalDigitChar); }
// Takes one comma at most: "a,," becomes "a,".
QString stripTrailingComma(const QString& text) { return text.endsWith(u',') ? text.chopped(1) : text; }
QString stripAsterisk(const QString& text) {
  return removeWhere(text, [](QChar c) { return c == u'*'; });
}
// Text over the limit is cut to n - 1 characters: with n = 5, "abcdef" gives "abcd" while "abcde"
// is unchanged. The max() matters for n = 0, where left(-1) would return the whole text.
QString maxLength(const QString& text, qsizetype n) {
  if (text.size() > n) return text.left(std::max<qsizetype>(n - 1, 0));
  return text;
}

// ---------------------------------------------------------------------------------------------
// Removal and replacement

QString removeCharactersInSet(const QString& text, const CharSet& set) {
  return removeWhere(text, [&](QChar c) { return set.contains(c); });
}
// Each matching character brings in the whole replacement, so two in a row insert it twice.
// Inserted text is not tested again and may itself hold characters of the set.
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
// Same result as replaceCharactersInSet, with the last two parameters in the other order.
QString stringWithSubstitute(const QString& text, const QString& with, const CharSet& set) {
  return replaceCharactersInSet(text, set, with);
}
// Tab, line feed and carriage return survive; other control characters, such as U+0000 and U+0085,
// are dropped.
QString removeBadControls(const QString& text) {
  return removeWhere(text, [](QChar c) {
    return c.category() == QChar::Other_Control && c != u'\t' && c != u'\n' && c != u'\r';
  });
}
// Letters, marks and numbers of any script are kept, so "é" stays, while "!", tabs and line breaks
// go.
QString removeNonAscii(const QString& text) {
  return removeWhere(text, [](QChar c) { return !(isAlphanumericChar(c) || c == u' ' || c == u'.' || c == u','); });
}
// Signs are dropped and every dot is kept: "-1.5 kg" becomes "1.5", and "1.2.3" stays whole.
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
// Acts only on text that both starts with '<' and ends with '>', and then drops inner brackets
// too: "<a<b>" becomes "ab", while "x <a>" is unchanged.
QString removeOutsideBraces(const QString& text) {
  if (text.startsWith(u'<') && text.endsWith(u'>'))
    return removeWhere(text, [](QChar c) { return c == u'<' || c == u'>'; });
  return text;
}
QString removeQuotes(const QString& text) {
  return removeWhere(text, [](QChar c) { return c == u'"'; });
}
// Makes one pass from left to right without looking again at what a removal joins: taking "ab" out
// of "aabb" leaves "ab". The copy is needed because QString::remove changes the string in place.
QString removeString(const QString& text, const QString& remove) {
  if (remove.isEmpty()) return text;
  QString out = text;
  return out.remove(remove);
}
// Only the plain blank goes; tabs and no-break spaces stay.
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
// Swaps two digits for letters and keeps the length: "190" becomes "1NT".
QString cutNumbers(const QString& text) {
  QString out = text;
  out.replace(u'9', u'N');
  return out.replace(u'0', u'T');
}
// Swaps three punctuation marks one for one, so "a:b,c;" becomes "a^b~c*". A '^', '~' or '*'
// already in the text cannot be told from a swapped one afterwards.
QString stringByTCIEncoding(const QString& text) {
  QString out = text;
  out.replace(u':', u'^');
  out.replace(u',', u'~');
  return out.replace(u';', u'*');
}
QString stringSafeForXML(const QString& text) {
  QString out = text;
  // The ampersand must go first: done later, it would also escape the '&' of the entities added
  // below, turning "&lt;" into "&amp;lt;".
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
    // Looks at the last character kept, so a run of blanks shrinks to its first one. A tab between
    // two blanks keeps both.
    if (c == u' ' && out.endsWith(u' ')) continue;
    out.append(c);
  }
  return trimWhiteSpace(out);
}
// One replace turns four blanks into two, so the loop repeats until no pair is left. Unlike
// squashSpaces, it leaves a single blank at either end.
QString collapseSpace(const QString& text) {
  QString out = text;
  while (out.contains(QStringLiteral("  "))) out.replace(QStringLiteral("  "), QStringLiteral(" "));
  return out;
}
QString removeBracketedText(const QString& text) {
  // "<[^>]+>" removed repeatedly.
  QString out = text;
  // Every pass that removes something shortens the text, so the loop must end; the last pass finds
  // nothing and returns.
  for (;;) {
    bool removed = false;
    QString next;
    next.reserve(out.size());
    qsizetype i = 0;
    while (i < out.size()) {
      if (out.at(i) == u'<') {
        const qsizetype close = out.indexOf(u'>', i + 1);
        // Fails both when there is no '>' (-1) and when it follows at once, so an unclosed '<' and
        // "<>" are copied as they stand, while "a<b>c" becomes "ac".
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

}  // namespace zm
