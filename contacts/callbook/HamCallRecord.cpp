/*
 * Turns the raw bytes of a HamCall reply into separate text fields. The reply is walked line by
 * line, markup is stripped from each line, and the first line that contains the wanted callsign
 * decides the outcome: a not-found note or a decoded record. In a record a high byte opens a field
 * and the value runs to the next such byte, so the scan for a value's end and the decoding loop
 * depend on the same tag range. Details without a field of their own gather in the shared comments
 * text.
 */
#include "contacts/callbook/HamCallRecord.h"

#include "foundation/StringAdditions.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <vector>

namespace zm {

namespace {

constexpr unsigned char kTagFirst = 181;
constexpr unsigned char kTagLast = 253;

// The cast matters where plain char is signed: there byte 181 reads as -75 and would fail the
// comparison. 254 and 255 count here too, so they end a value although decodeRecordLine skips them
// as tags.
bool isTagByte(char c) { return static_cast<unsigned char>(c) > 180; }

// The second position counts the first dash: "20240131" becomes "2024-0131", then "2024-01-31".
QString yyyymmddWithDashes(QString value) {
  if (value.size() < 6) return value;  // too short to take both dashes: kept as sent
  value.insert(4, u'-');
  value.insert(7, u'-');
  return value;
}

}  // namespace

// Length of the value at text, up to the next tag byte or the NUL. The limit of 65535 keeps the
// count within uint16_t; null gives 0.
uint16_t scanForToken(const char* text) {
  if (!text) return 0;
  size_t n = 0;
  while (text[n] != '\0' && !isTagByte(text[n]) && n < 65535) ++n;
  return static_cast<uint16_t>(n);
}

QByteArray cleanHamCallLine(QByteArray line) {
  // One pass from left to right: a closing character removes the span from the nearest opening one
  // before it, so nested spans go innermost first. Repeating a pass per span made crafted lines cost
  // quadratic time on the main thread. The kept bytes are written in place, in front of the reading.
  char* out = line.data();
  // Length of the output so far; it never exceeds i, so a write cannot hit an unread byte. In
  // "A<b<c>d>E" the first ">" sets it back to 3, the second to 1, and "AE" remains.
  qsizetype kept = 0;
  std::vector<qsizetype> angles, ampersands, braces;  // open characters still waiting, positions kept
  // A ">" (or ";") with no opener before it ends that kind of removal while it stays in the line.
  qsizetype markupBlocker = -1, entityBlocker = -1;
  // Shortens the output to the given position and forgets openers and blockers that lay in the
  // removed part; a stale position would make a later closer cut at the wrong place.
  auto cut = [&](qsizetype at) {
    kept = at;
    for (std::vector<qsizetype>* open : {&angles, &ampersands, &braces})
      while (!open->empty() && open->back() >= at) open->pop_back();
    if (markupBlocker >= at) markupBlocker = -1;
    if (entityBlocker >= at) entityBlocker = -1;
  };
  // In "a>b<c>d" the first ">" finds no opener and becomes the blocker at 1, so the second ">" is
  // kept as well and the line stays whole.
  auto close = [&](std::vector<qsizetype>& open, qsizetype& blocker, char c) {
    if (blocker < 0 && !open.empty()) {
      cut(open.back());
      return;
    }
    if (blocker < 0) blocker = kept;
    out[kept++] = c;
  };
  const qsizetype n = line.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char c = out[i];
    switch (c) {
      case '<':
        angles.push_back(kept);
        out[kept++] = c;
        break;
      case '&':
        ampersands.push_back(kept);
        out[kept++] = c;
        break;
      case '{':
        braces.push_back(kept);
        out[kept++] = c;
        break;
      case '>':
        close(angles, markupBlocker, c);
        break;
      case ';':
        close(ampersands, entityBlocker, c);
        break;
      case '}':
        cut(braces.empty() ? 0 : braces.back());  // a "}" without "{" drops all before it
        break;
      default:
        out[kept++] = c;
        break;
    }
  }
  // With several still open the last one counts: "A{B{C" becomes "A{B".
  if (!braces.empty()) kept = braces.back();  // an unclosed "{" cuts the line
  line.truncate(kept);
  return line;
}

void HamCallRecord::addComment(const QString& label, const QString& value) {
  comments_ = addWithOptionalComma(comments_, label) + value;
}

// False means an empty buffer, or a line with ERROR up to and including the one with the callsign.
// A not-found answer still returns true and sets call_NotFound_; so does a reply in which no line
// has the callsign, but without that flag.
bool HamCallRecord::parseHamCallBuffer(const char* buffer, const QString& callsign) {
  if (!buffer || buffer[0] == '\0') {
    comments_ = QStringLiteral("Buffer Error");
    return false;
  }
  call_NotFound_ = false;
  comments_ = QStringLiteral("");
  const QByteArray wanted = callsign.toUtf8();

  const char* cursor = buffer;
  while (*cursor != '\0') {
    const char* lineEnd = std::strchr(cursor, '\n');
    const size_t length = lineEnd ? static_cast<size_t>(lineEnd - cursor) : std::strlen(cursor);
    const char* next = lineEnd ? lineEnd + 1 : cursor + length;
    if (length == 0) {  // a run of line feeds is one separator
      cursor = next;
      continue;
    }
    // A longer line is cut at kMaxLineLength and its rest is dropped, because cursor moves on to
    // the next line regardless.
    QByteArray line(cursor, static_cast<qsizetype>(std::min<size_t>(length, kMaxLineLength)));
    cursor = next;

    line = cleanHamCallLine(line);
    if (stristr(line.constData(), "ERROR")) {
      comments_ = QStringLiteral("HamCall Error: %1").arg(QString::fromLatin1(line));
      return false;
    }
    if (!line.isEmpty() && stristr(line.constData(), wanted.constData())) {
      if (stristr(line.constData(), "NOT FOUND")) {
        comments_ = QStringLiteral("HamCall: %1").arg(QString::fromLatin1(line));
        call_NotFound_ = true;
      } else {
        decodeRecordLine(line);
      }
      return true;
    }
  }
  return true;
}

// Steps byte by byte: value bytes are below 181 and fail the range test until the next tag comes.
// Byte 184, "Ann", byte 186, "Lee" sets first and last name. When a field's tag is repeated the
// last value wins, even an empty one.
void HamCallRecord::decodeRecordLine(const QByteArray& line) {
  const char* bytes = line.constData();  // NUL-terminated by QByteArray
  for (qsizetype i = 0; i < line.size(); ++i) {
    const auto tag = static_cast<unsigned char>(bytes[i]);
    if (tag < kTagFirst || tag > kTagLast) continue;
    const char* valueStart = bytes + i + 1;
    const QString value = QString::fromLatin1(valueStart, scanForToken(valueStart));
    switch (tag) {
      case 181: call_ = value; break;
      case 182: license_class_ = value; break;
      case 183: {
        if (value.isEmpty()) break;
        // The first letter picks the label but stays in the value: "CABC" is noted as "Club:CABC".
        switch (value.at(0).unicode()) {
          case 'A': addComment(QStringLiteral("International")); break;
          case 'I': addComment(QStringLiteral("U.S. Individual")); break;
          case 'W': addComment(QStringLiteral("LoTW")); break;
          case 'C': addComment(QStringLiteral("Club:"), value); break;
          case 'D': addComment(QStringLiteral("FCC Delete:"), value); break;
          case 'L': addComment(QStringLiteral("FCC Delete Requested:"), value); break;
          case 'M': addComment(QStringLiteral("Military:"), value); break;
          case 'Q': addComment(QStringLiteral("SK in QST:"), value); break;
          case 'R': addComment(QStringLiteral("Races:"), value); break;
          case 'V': addComment(QStringLiteral("Vanity:"), value); break;
          case 'X': addComment(QStringLiteral("Cross Reference:"), value); break;
          case 'Z': addComment(QStringLiteral("Internal:"), value); break;
          case '-': addComment(QStringLiteral("Not in FCC DB:"), value); break;
          default: break;
        }
        break;
      }
      case 184: first_name_ = value; break;
      case 185: middle_name_ = value; break;
      case 186: last_name_ = value; break;
      case 187: suffix_ = value; break;
      case 188: street_ = value; break;
      case 191: city_ = value; break;
      case 192: state_ = value; break;
      case 193: zip_ = value; break;
      case 194: dob_ = yyyymmddWithDashes(value); break;
      case 195:
        // This date and the next two go into the comments as well as their own fields; the one for
        // tag 194 is only stored.
        dfi_ = yyyymmddWithDashes(value);
        addComment(QStringLiteral("First Issued:"), dfi_);
        break;
      case 196:
        dex_ = yyyymmddWithDashes(value);
        addComment(QStringLiteral("Expires:"), dex_);
        break;
      case 197:
        dlc_ = yyyymmddWithDashes(value);
        addComment(QStringLiteral("Last Changed:"), dlc_);
        break;
      case 198: county_ = value; break;
      case 200: latitude_ = value; break;
      case 201: longitude_ = value; break;
      case 202: grid_ = value; break;
      case 204: previous_call_ = value; break;
      case 205: addComment(QStringLiteral("Prev Class:"), value); break;
      case 207: email_ = value; break;
      case 208: qsl_manager_ = value; break;
      case 209: postal_country_ = value; break;
      case 210: web_ = value; break;
      case 214: addComment(QStringLiteral("TEL:"), value); break;
      case 216: ten_ten_ = value; break;
      case 218: iota_ = value; break;
      case 219: addComment(QStringLiteral("FISTS:"), value); break;
      case 220: addComment(QStringLiteral("QCWA:"), value); break;
      case 251: cq_ = value; break;
      case 252: itu_ = value; break;
      case 253: continent_ = value; break;
      default: break;  // tags the program does not use
    }
  }
}

}  // namespace zm
