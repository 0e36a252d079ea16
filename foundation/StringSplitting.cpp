// The text utilities: splitting, joining and the other members.
// (The declarations are in StringAdditions.h, section by section.)

#include "foundation/StringAdditions.h"
#include "foundation/FileHelpers.h"

#include "foundation/StringTextDetail.h"
#include "platform/LogEscape.h"
#include "platform/log.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zm {

using namespace text_detail;

namespace {

// The maximal runs of characters that the test accepts, in order.
template <typename Accept>
QStringList runsOf(const QString& text, Accept accept) {
  QStringList runs;
  QString current;
  for (QChar c : text) {
    // Rejected characters only end a run, so several in a row, or some at either end, never add an
    // empty string.
    if (accept(c)) {
      current.append(c);
    } else if (!current.isEmpty()) {
      runs.append(current);
      current.clear();
    }
  }
  // A run that reaches the end of the text has no rejected character to close it and must be added
  // here.
  if (!current.isEmpty()) runs.append(current);
  return runs;
}

}  // namespace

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
  // The remainder is always added: "abcde" by 2 gives "ab", "cd", "e", and a text whose length is
  // a multiple of the size ends with an empty piece.
  pieces.append(text.mid(i));
  return pieces;
}

QStringList componentsSeparatedByCaseInsensitiveString(const QString& text, const QString& separator) {
  if (text.isEmpty()) return {QString("")};
  // Qt would split at every character for an empty separator, so the text is returned whole.
  if (separator.isEmpty()) return {text};
  return text.split(separator, Qt::KeepEmptyParts, Qt::CaseInsensitive);
}

QStringList tokensSeparatedByCharactersFromSet(const QString& text, const CharSet& set) {
  QStringList tokens;
  QString current;
  for (QChar c : text) {
    if (set.contains(c)) {
      // Neighbouring separators leave nothing between them, and the check keeps such empty tokens
      // out, unlike componentsSeparatedByCaseInsensitiveString, which keeps empty parts.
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
  // The colon counts as part of a token, so a selector such as setObject:forKey: stays in one
  // piece.
  return runsOf(text, [](QChar c) { return isAlphanumericChar(c) || c == u'_' || c == u':'; });
}

QStringList words(const QString& text) {
  return runsOf(text, [](QChar c) { return isLetterChar(c) || c == u'-'; });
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
  // A last line without a newline still counts: "a\nb" and "a\nb\n" both give 2.
  if (!text.endsWith(u'\n')) ++n;
  return n;
}

bool addPairtoDictionary(const QString& text, QMap<QString, QString>& dictionary, const QString& delimiter) {
  const QStringList parts = delimiter.isEmpty() ? QStringList{text} : text.split(delimiter);
  // Exactly one delimiter is accepted: with "=", "a=b" is stored, but "a" and "a=b=c" are logged
  // and leave the dictionary alone.
  if (parts.size() != 2) {
    logLine(QString("addPairtoDictionary:error:[%1]").arg(escapedForLog(text)));
    return false;
  }
  // An existing value under the same key is replaced.
  dictionary.insert(parts.at(0), parts.at(1));
  return true;
}

QString insertWithCommaIfNotRedundant(const QString& text, const QString& other) {
  if (text.isEmpty()) return other;
  if (other.isEmpty() || containsString(text, other, true)) return text;
  // The addition goes in front: "b" with "a" gives "a, b".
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
// Works on UTF-8 bytes, so a character outside ASCII becomes several escapes: "é" gives %C3%A9.
QString percentEncode(const QString& text, const char* keep) {
  const QByteArray utf8 = text.toUtf8();
  QString out;
  out.reserve(utf8.size());
  for (char ch : utf8) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // strchr also finds the terminator of its string, so without the zero check a NUL byte would
    // pass through unescaped.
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
  // Slash and question mark are kept, so a path with its query mark survives, while '&', '=' and
  // '%' are escaped.
  if (text.isEmpty()) return text;
  return percentEncode(text, "-._~/?");
}
QString stringByUrlEncodingUser(const QString& text) { return stringByUrlEncoding(text); }
QString stringByUrlEncodingPassword(const QString& text) { return stringByUrlEncoding(text); }

QString stringByAddingPercentEncodingForFormData(const QString& text, bool plusForSpace) {
  // Spaces are kept for the moment and become '+' below. A real plus is already %2B by then, so
  // the two can't be confused: "a b+c" gives "a+b%2Bc".
  QString out = percentEncode(text, plusForSpace ? "*-._ " : "*-._");
  if (plusForSpace) out.replace(u' ', u'+');
  return out;
}

QString safeFilePath(const QString& path) {
  // exists() follows links and is false for a dangling one, so the link test is needed to treat
  // that name as taken.
  if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return path;
  const QFileInfo info(path);
  const QString suffix = info.suffix();
  // The extra 1 removes the dot. The number goes before the last suffix only: a taken "a.tar.gz"
  // leads to "a.tar 1.gz".
  const QString stem = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
  for (int n = 1; n < INT_MAX; ++n) {
    const QString candidate =
        suffix.isEmpty() ? QString("%1 %2").arg(stem).arg(n) : QString("%1 %2.%3").arg(stem).arg(n).arg(suffix);
    if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink()) return candidate;
  }
  return {};
}

bool appendToFile(const QString& text, const QString& path, StringEncoding encoding) {
  // Encoding comes before any file access, so text the encoding can't hold leaves the file
  // untouched.
  const std::optional<QByteArray> bytes = encodeText(text, encoding);
  if (!bytes || path.isEmpty()) return false;
  // A new file is created by the append; a failed append is taken back, so the text is there whole
  // or not at all.
  return appendOperatorFile(path, *bytes, QStringLiteral("appendToFile"), TellOperator::byCaller);
}

}  // namespace zm
