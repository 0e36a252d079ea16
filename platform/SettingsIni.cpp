/*
 * Builds the complete text of an INI settings file from a flat map of keys and values. Keys are
 * first split into sections, then each section is written in sorted order as a head and key=value
 * lines. A value passes through two steps: it becomes a text, with a type tag where its kind needs
 * one, and that text is then escaped and quoted for the file. Keys have their own, different
 * escaping.
 */
#include "platform/SettingsIni.h"

#include <QDataStream>
#include <QIODevice>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>

namespace zm {
namespace {

const char kHex[] = "0123456789ABCDEF";

bool isHexDigit(char16_t ch) {
  return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

// Letters, digits, '_', '-' and '.' stay; '/' becomes '\'; everything else is %XX or %UXXXX.
void appendEscapedKey(const QString& key, QByteArray& out) {
  for (const QChar qc : key) {
    const char16_t ch = qc.unicode();
    if (ch == '/') {
      out += '\\';
    } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' ||
               ch == '-' || ch == '.') {
      out += static_cast<char>(ch);
    } else if (ch <= 0xFF) {
      out += '%';
      // Two digits cover a code up to 0xFF: a space, 0x20, becomes %20.
      out += kHex[ch >> 4];
      out += kHex[ch & 15];
    } else {
      out += "%U";
      // Four digits, from the highest down: U+20AC gives %U20AC.
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(ch >> shift) & 15];
    }
  }
}

// A value as the reader's text: plain texts and numbers as they are, other types tagged.
QString variantText(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::UnknownType:
      return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray: {
      const QByteArray a = v.toByteArray();
      // The size is passed so that NUL bytes inside the data are kept. Each byte becomes one
      // Latin-1 character, which appendEscapedText() turns back into one byte or an escape.
      return QStringLiteral("@ByteArray(") + QLatin1String(a.constData(), a.size()) + QLatin1Char(')');
    }
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Float:
    case QMetaType::Double: {
      QString text = v.toString();
      if (text.contains(QChar::Null)) return QStringLiteral("@String(") + text + QLatin1Char(')');
      // A leading @ marks a tag, so a plain text gets a second one: "@home" is written as
      // "@@home". This also keeps a user's text that begins with "@ByteArray(" from being taken
      // for tagged data in appendEscapedText().
      if (text.startsWith(QLatin1Char('@'))) text.prepend(QLatin1Char('@'));
      return text;
    }
    case QMetaType::QRect: {
      const QRect r = v.toRect();
      return QStringLiteral("@Rect(%1 %2 %3 %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    case QMetaType::QSize: {
      const QSize s = v.toSize();
      return QStringLiteral("@Size(%1 %2)").arg(s.width()).arg(s.height());
    }
    case QMetaType::QPoint: {
      const QPoint p = v.toPoint();
      return QStringLiteral("@Point(%1 %2)").arg(p.x()).arg(p.y());
    }
    default: {
      QByteArray a;
      {
        QDataStream s(&a, QIODevice::WriteOnly);
        // The stream format is fixed, so the bytes do not depend on the Qt that runs the program
        // and match what Qt's INI reader expects for this tag.
        s.setVersion(QDataStream::Qt_4_0);
        s << v;
      }
      return QStringLiteral("@Variant(") + QLatin1String(a.constData(), a.size()) + QLatin1Char(')');
    }
  }
}

void appendEscapedText(const QString& text, QByteArray& out) {
  bool needsQuotes = false;
  bool escapeNextIfDigit = false;
  // Tagged binary data is Latin-1 byte by byte; everything else is UTF-8.
  const bool utf8 = !(text.startsWith(QLatin1String("@ByteArray(")) || text.startsWith(QLatin1String("@Variant(")));
  const qsizetype start = out.size();
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t ch = text.at(i).unicode();
    if (ch == ';' || ch == ',' || ch == '=') needsQuotes = true;
    // A hexadecimal or octal escape would swallow a digit that follows it.
    if (escapeNextIfDigit && isHexDigit(ch)) {
      out += "\\x" + QByteArray::number(ch, 16);
      // The flag stays set, so a run of digits is escaped throughout: character 1 followed by "ab"
      // gives \x1\x61\x62.
      continue;
    }
    escapeNextIfDigit = false;
    switch (ch) {
      case 0:
        out += "\\0";
        escapeNextIfDigit = true;
        break;
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\v': out += "\\v"; break;
      case '"':
      case '\\':
        out += '\\';
        out += static_cast<char>(ch);
        break;
      default:
        if (ch <= 0x1F || (ch >= 0x7F && !utf8)) {
          out += "\\x" + QByteArray::number(ch, 16);
          escapeNextIfDigit = true;
        } else if (!utf8 || ch < 0x80) {
          out += static_cast<char>(ch);
        } else if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
          // Both halves of a pair are encoded together into four bytes; converted singly, each
          // half would be invalid.
          out += text.mid(i, 2).toUtf8();
          ++i;
        } else {
          out += QString(text.at(i)).toUtf8();
        }
    }
  }
  // Unquoted, a comma would split the value into a list, a semicolon could start a comment and
  // outer spaces would be trimmed. The test looks from start on, as out already holds earlier
  // output.
  if (needsQuotes || (start < out.size() && (out.at(start) == ' ' || out.back() == ' '))) {
    out.insert(start, '"');
    out += '"';
  }
}

void appendValue(const QVariant& v, QByteArray& out) {
  // A one-item QVariantList is not split but goes to variantText() and is stored as @Variant,
  // since a single bare item would read back as a plain value and not as a list. A one-item
  // QStringList is written as its bare item.
  const bool list = v.typeId() == QMetaType::QStringList ||
                    (v.typeId() == QMetaType::QVariantList && v.toList().size() != 1);
  if (!list) {
    appendEscapedText(variantText(v), out);
    return;
  }
  const QVariantList items = v.toList();
  // An empty list reads back as no value, whose list is empty: one item with an empty text differs.
  if (items.isEmpty()) {
    out += "@Invalid()";
    return;
  }
  for (qsizetype i = 0; i < items.size(); ++i) {
    if (i != 0) out += ", ";
    appendEscapedText(variantText(items.at(i)), out);
  }
}

}  // namespace

QByteArray settingsIniBytes(const QMap<QString, QVariant>& values) {
  // Section name -> its keys; the empty name (keys without a group) sorts first.
  QMap<QString, QMap<QString, QVariant>> sections;
  for (auto it = values.cbegin(); it != values.cend(); ++it) {
    const qsizetype slash = it.key().indexOf(QLatin1Char('/'));
    if (slash < 0) {
      sections[QString()].insert(it.key(), it.value());
    } else {
      // Only the first slash splits: "a/b/c" goes to section a under the key "b/c", which is
      // written as b\c.
      sections[it.key().left(slash)].insert(it.key().mid(slash + 1), it.value());
    }
  }
  QByteArray out;
  bool first = true;
  for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
    QByteArray head;
    appendEscapedKey(section.key(), head);
    if (head.isEmpty()) {
      head = "[General]";
    } else if (head.compare("general", Qt::CaseInsensitive) == 0) {
      head = "[%General]";  // a group of that name, not the keys without one
    } else {
      head = '[' + head + ']';
    }
    if (!first) out += '\n';
    first = false;
    out += head + '\n';
    for (auto it = section.value().cbegin(); it != section.value().cend(); ++it) {
      appendEscapedKey(it.key(), out);
      out += '=';
      appendValue(it.value(), out);
      out += '\n';
    }
  }
  return out;
}

}  // namespace zm
