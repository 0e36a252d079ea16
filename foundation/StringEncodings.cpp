// The text utilities: C-string functions and text encodings.
// (The declarations are in StringAdditions.h, section by section.)

#include "foundation/StringAdditions.h"

#include "foundation/StringTextDetail.h"
#include "platform/LogEscape.h"
#include "platform/log.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace zm {

using namespace text_detail;

// ---------------------------------------------------------------------------------------------
// C-string functions

const char* stristr(const char* haystack, const char* needle) {
  // An empty haystack yields nullptr before the needle is looked at, so an empty needle matches at
  // the start only when there is text to search.
  if (!haystack || !needle || !*haystack) return nullptr;
  if (!*needle) return haystack;
  // Only A to Z are folded, so bytes above 0x7F, such as those of accented letters in UTF-8, must
  // match exactly.
  const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  for (const char* start = haystack; *start; ++start) {
    const char* h = start;
    const char* n = needle;
    while (*h && *n && fold(*h) == fold(*n)) {
      ++h;
      ++n;
    }
    // Reaching the needle's end means every byte matched; with "Hello" and "LL" the result points
    // at "llo" inside the caller's own string.
    if (!*n) return start;
  }
  return nullptr;
}

// Shortens the caller's buffer in place by writing terminators from the end backwards, and returns
// the new length. "ab \n" becomes "ab" and gives 2, while a string of blanks alone becomes empty
// and gives 0.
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
  // The length byte is at most 255, so the text and its terminator take no more than 256 bytes of
  // the buffer.
  const size_t len = pascalString[0];
  // A Pascal string has no terminator, which atoi needs, hence the copy: the bytes 3, '1', '2',
  // '3' give 123.
  std::memcpy(buffer, pascalString + 1, len);
  buffer[len] = '\0';
  *number = std::atoi(buffer);
}

// ---------------------------------------------------------------------------------------------
// Encodings

namespace {

// Gives nullptr for an encoding without a converter here, which encodeText and decodeText turn
// into std::nullopt.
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

// Converts all of the input or nothing: one character that can't be converted discards the output
// gathered so far and gives std::nullopt.
std::optional<QByteArray> convertBytes(const QByteArray& input, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  QByteArray out;
  // iconv wants a writable pointer; data() on this copy detaches it, so the caller's array stays
  // untouched.
  QByteArray in = input;
  char* inPtr = in.data();
  size_t inLeft = static_cast<size_t>(in.size());
  char buffer[4096];
  bool ok = true;
  for (;;) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t rc = iconv(cd, inLeft ? &inPtr : nullptr, &inLeft, &outPtr, &outLeft);
    // The output is taken before the result is examined, because a call that stops on a full
    // buffer has also produced bytes.
    out.append(buffer, static_cast<qsizetype>(sizeof buffer - outLeft));
    if (rc != static_cast<size_t>(-1)) {
      if (inLeft == 0) {
        // Flush any shift state, then done.
        outPtr = buffer;
        outLeft = sizeof buffer;
        // Null input asks iconv for the bytes that return to the initial state. ISO-2022-JP text
        // ending in Japanese characters needs this closing escape sequence.
        iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - outLeft));
        break;
      }
      continue;
    }
    // A full buffer is no failure: iconv has moved inPtr and inLeft forward, so the next pass
    // resumes there. 10000 ASCII bytes going to UTF-8 come out as 4096, 4096 and 1808.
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
    // A number outside the table still gives a readable label for the log, such as "Unknown:16".
    default: return QString::asprintf("Unknown:%lu", encoding);
  }
}

// UTF-8 needs no iconv, since Qt produces it directly. Other encodings go through UTF-8 as the
// middle form, and std::nullopt means an unsupported encoding or a character it can't hold.
std::optional<QByteArray> encodeText(const QString& text, StringEncoding encoding) {
  if (encoding == UTF8StringEncoding) return text.toUtf8();
  const char* name = iconvName(encoding);
  if (!name) return std::nullopt;
  // This comes after the name check, so an unsupported encoding is refused even for empty text.
  if (text.isEmpty()) return QByteArray("");
  return convertBytes(text.toUtf8(), name, "UTF-8");
}

// UTF-8 input goes through iconv too, which rejects malformed bytes; QString::fromUtf8 alone would
// put replacement characters in their place. decodeStringData relies on that refusal to move on to
// its next candidate.
std::optional<QString> decodeText(const QByteArray& bytes, StringEncoding encoding) {
  const char* name = iconvName(encoding);
  if (!name) return std::nullopt;
  if (bytes.isEmpty()) return QString("");
  const std::optional<QByteArray> utf8 = convertBytes(bytes, "UTF-8", name);
  if (!utf8) return std::nullopt;
  return QString::fromUtf8(*utf8);
}

// Writes the text out as bytes in one encoding and reads the same bytes back in another, which
// repairs text that was decoded wrongly. "Ã©" from ISO Latin 1 to UTF-8 becomes the bytes C3 A9
// and then "é".
QString translateStringFromEncoding(const QString& text, StringEncoding from, StringEncoding to) {
  const std::optional<QByteArray> bytes = encodeText(text, from);
  if (!bytes) {
    logLine(QString("translateStringFromEncoding:Error converting string to data with %1 source encoding")
                .arg(encodingString(from)));
    // The two failures differ for the caller: text that can't be encoded comes back unchanged,
    // while bytes that can't be decoded give an empty string.
    return text;
  }
  const std::optional<QString> result = decodeText(*bytes, to);
  logLine(
      QString("translateStringFromEncoding:Original string:   [%1] %2").arg(escapedForLog(text), encodingString(from)));
  if (!result) {
    logLine(QString("translateStringFromEncoding:Error converting data to string with %1. Some characters might be "
                    "unrepresentable")
                .arg(encodingString(to)));
    return QString("");
  }
  logLine(QString("translateStringFromEncoding:Transcoded string: [%1] %2")
              .arg(escapedForLog(*result), encodingString(to)));
  return *result;
}

size_t convertToPascalStringInBuffer(const QString& text, unsigned char* buffer, size_t size,
                                     StringEncoding encoding) {
  if (!buffer || size == 0) return 0;
  const std::optional<QByteArray> bytes = encodeText(text, encoding);
  // The length must fit in one byte and the buffer must also hold that byte. "abc" in ASCII needs
  // a size of 4; with 3 nothing is written and the result is 0.
  if (!bytes || bytes->size() > 255 || static_cast<size_t>(bytes->size()) + 1 > size) return 0;
  buffer[0] = static_cast<unsigned char>(bytes->size());
  std::memcpy(buffer + 1, bytes->constData(), static_cast<size_t>(bytes->size()));
  // The count includes the length byte, so empty text gives 1 and stays distinct from the 0 of a
  // failure.
  return static_cast<size_t>(bytes->size()) + 1;
}

QString stringWithPascalString(const unsigned char* pascalString, StringEncoding encoding) {
  if (!pascalString) return {};
  const QByteArray bytes(reinterpret_cast<const char*>(pascalString + 1), pascalString[0]);
  // Bytes that don't decode give a null string, so a caller can't tell them from a null pointer.
  return decodeText(bytes, encoding).value_or(QString());
}

}  // namespace zm
