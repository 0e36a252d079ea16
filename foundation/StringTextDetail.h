/*
 * Classifies text one UTF-16 unit at a time, by Unicode category or by ASCII range, and scans,
 * filters or trims strings with such a test passed in. A character beyond U+FFFF reaches a test as
 * two surrogate halves, neither of which counts as a letter, digit or space. The arguments are
 * left unchanged; results are returned by value.
 */
#pragma once
// Character tests and small text helpers that the text utilities' source files share (not for other
// callers: the public operations are in StringAdditions.h).

#include <QChar>
#include <QString>

#include <algorithm>
#include <cstring>
#include <functional>

namespace zm::text_detail {

// Tab is named apart because its category is control, not space. Line breaks do not match.
inline bool isWhitespaceChar(QChar c) {
  return c == u'\t' || c.category() == QChar::Separator_Space;
}
inline bool isNewlineChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}
inline bool isLetterChar(QChar c) { return c.isLetter() || c.isMark(); }
inline bool isAlphanumericChar(QChar c) { return c.isLetterOrNumber() || c.isMark(); }
inline bool isDecimalDigitChar(QChar c) { return c.category() == QChar::Number_DecimalDigit; }
inline bool isAsciiLetter(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}
inline bool isAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// True for empty text, which callers must allow for.
inline bool allOf(const QString& text, const std::function<bool(QChar)>& test) {
  return std::all_of(text.begin(), text.end(), test);
}
// Both bounds matter: the cast would turn U+0141 into 'A' (0x41), and strchr would find the list's
// terminating NUL for code 0.
inline bool inList(QChar c, const char* list) {
  return c.unicode() < 128 && c.unicode() != 0 && std::strchr(list, static_cast<char>(c.unicode())) != nullptr;
}

inline QString removeWhere(const QString& text, const std::function<bool(QChar)>& test) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text)
    if (!test(c)) out.append(c);
  return out;
}

// The second scan stops at start, so text that matches throughout gives an empty result.
inline QString trimWhere(const QString& text, const std::function<bool(QChar)>& test) {
  qsizetype start = 0, end = text.size();
  while (start < end && test(text.at(start))) ++start;
  while (end > start && test(text.at(end - 1))) --end;
  if (start == 0 && end == text.size()) return text;
  return text.mid(start, end - start);
}

inline QString trimTrailingWhere(const QString& text, const std::function<bool(QChar)>& test) {
  qsizetype end = text.size();
  while (end > 0 && test(text.at(end - 1))) --end;
  return end == text.size() ? text : text.left(end);
}

inline QString joinWithSeparator(const QString& text, const QString& other, const QString& separator) {
  if (text.isEmpty()) return other.isEmpty() ? text : other;
  if (other.isEmpty()) return text;
  return text + separator + other;
}

}  // namespace zm::text_detail
