/*
 * Turns an XML document into a list of records, with a stream parser whose tokens parseXMLData
 * hands to the start, end and text handlers. A start tag can select a setter of the current record
 * and can open a new record; the text that follows is gathered, and an end tag passes it to the
 * selected setter. The handlers share the current record, the setter name and the gathered text,
 * so they rely on being called in document order. Declared entities are measured before any
 * element is read.
 */
#include "foundation/XMLReaderSAX.h"

#include "platform/LogEscape.h"
#include "platform/log.h"

#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>

namespace zm {
namespace {

// Prefers the qualified name, so a prefixed element or attribute is looked up with its prefix, as
// in "p:item".
QString keyOf(QStringView name, QStringView qualifiedName) {
  return (qualifiedName.isEmpty() ? name : qualifiedName).toString();
}

bool isPredefinedEntity(QStringView name) {
  return name == u"amp" || name == u"lt" || name == u"gt" || name == u"apos" || name == u"quot";
}

// Characters one declared entity expands to, capped just above the parser's own per-entity limit
// (which refuses anything longer anyway). Cycles and deep nesting count as the cap.
class EntitySizes {
 public:
  explicit EntitySizes(const QXmlStreamEntityDeclarations& declarations) {
    for (const auto& d : declarations) values_.insert(d.name().toString(), d.value().toString());
  }

  qint64 largest() {
    qint64 most = 0;
    for (auto it = values_.cbegin(); it != values_.cend(); ++it) most = std::max(most, expanded(it.key(), 0));
    return most;
  }

 private:
  static constexpr qint64 kCap = XMLReaderSAX::kEntityExpansionLimit + 1;

  // Adds up literal characters and the sizes of referenced entities, storing each result for
  // reuse. With a = "xy" and b = "&a;&a;z", b counts 2 + 2 + 1 = 5, and the second "&a;" comes
  // from sizes_.
  qint64 expanded(const QString& name, int depth) {
    if (const auto it = sizes_.constFind(name); it != sizes_.constEnd()) return it.value();
    const auto value = values_.constFind(name);
    if (value == values_.constEnd()) return 0;  // undeclared or external: never expanded
    // Bounds the recursion on a long chain of entities; answering with the cap errs on the large
    // side.
    if (depth > 64) return kCap;
    sizes_.insert(name, kCap);  // a reference back to this entity counts as the cap
    const QString& text = value.value();
    qint64 length = 0;
    for (qsizetype i = 0; i < text.size() && length < kCap;) {
      if (text.at(i) != u'&') {
        ++length;
        ++i;
        continue;
      }
      const qsizetype end = text.indexOf(u';', i);
      // A '&' without a closing ';' is no reference, so the rest counts as plain characters.
      if (end < 0) {
        length += text.size() - i;
        break;
      }
      const QStringView ref = QStringView(text).mid(i + 1, end - i - 1);
      length += (ref.startsWith(u'#') || isPredefinedEntity(ref)) ? 1 : expanded(ref.toString(), depth + 1);
      i = end + 1;
    }
    length = std::min(length, kCap);
    // Replaces the provisional cap stored above with the real size, now that every reference in
    // the value is resolved.
    sizes_.insert(name, length);
    return length;
  }

  QHash<QString, QString> values_;
  QHash<QString, qint64> sizes_;
};

}  // namespace

bool XMLReaderSAX::parseXMLData(const QByteArray& data) {
  parsedModelObjects_.clear();

  QXmlStreamReader parser(data);
  // Prefixes stay as written and need no namespace declaration, which would otherwise be an error.
  parser.setNamespaceProcessing(false);
  parser.setEntityExpansionLimit(kEntityExpansionLimit);

  while (!parser.atEnd()) {
    switch (parser.readNext()) {
      case QXmlStreamReader::StartElement:
        didStartElement(parser.name(), parser.qualifiedName(), parser.attributes());
        break;
      case QXmlStreamReader::EndElement:
        didEndElement(parser.name(), parser.qualifiedName());
        break;
      case QXmlStreamReader::Characters:
        if (parser.isCDATA())
          foundCDATA(parser.text());
        else
          foundCharacters(parser.text());
        break;
      case QXmlStreamReader::DTD:
        // The parser joins all text up to the next tag into one piece, so a flood of entity
        // references would be fully expanded before we saw any of it: bound it up front. Every
        // reference needs an '&' byte in the input, whatever its encoding.
        if (const auto& declarations = parser.entityDeclarations(); !declarations.isEmpty()) {
          // Counts the whole input, DTD and CDATA included, so the figure may exceed the real
          // number of references but not fall below it.
          const qint64 references = data.count('&');
          const qint64 largest = EntitySizes(declarations).largest();
          // Dividing avoids the overflow that references * largest could cause, and the first test
          // avoids dividing by zero. If the limit were 1000 and the largest entity 300, three
          // references would pass (900) and four would be refused (1200).
          if (largest > 0 && references > kMaxEntityExpansion / largest)
            parser.raiseError(QStringLiteral("Entity references could expand the document beyond %1 characters.")
                                  .arg(kMaxEntityExpansion));
        }
        break;
      default:
        break;
    }
  }

  // The error raised for entities ends the loop and arrives here as well. Records opened before an
  // error stay in parsedModelObjects_, so callers need the return value to tell a partial list
  // from a full one.
  if (parser.hasError()) {
    parseErrorOccurred(static_cast<long>(parser.error()), parser.errorString(),
                       static_cast<long>(parser.lineNumber()), static_cast<long>(parser.columnNumber()));
    return false;
  }
  return true;
}

bool XMLReaderSAX::parseXMLFileAtURL(const QString& filePath) {
  QFile file(filePath);
  if (!file.open(QIODevice::ReadOnly)) {
    // parseXMLData is not reached on this path, so the records of an earlier parse must be dropped
    // here.
    parsedModelObjects_.clear();
    // Both values go into one arg() call, so a "%2" inside the path is not taken for a
    // placeholder.
    logLine(QStringLiteral("XMLReaderSAX:parseXMLFileAtURL: cannot read [%1] %2")
                .arg(escapedForLog(filePath), file.errorString()));
    return false;
  }
  return parseXMLData(file.readAll());
}

void XMLReaderSAX::didStartElement(QStringView elementName, QStringView qualifiedName,
                                   const QXmlStreamAttributes& attributes) {
  // Text ahead of a nested tag is dropped: in "<a>x<b>y</b></a>", only "y" is left when b ends.
  currentElementContent_.reset();
  const QString key = keyOf(elementName, qualifiedName);

  // Runs before a new record is made, so the tag is checked against the record that was current
  // until now. A child element without a table entry gives an empty setter name, and its text is
  // then ignored.
  if (currentModelObject_) {
    const XMLModelClass& cls = currentModelObject_->xmlModelClass();
    if (cls.childElements().contains(key))
      childElementSetterSelectorName_ = cls.setterMethodsAndChildElementNames().value(key);
  }

  // A class name that names no registered class makes no record; the rest of the document still counts.
  const QString className = modelObjectDictionary_.value(key);
  if (!className.isEmpty()) {
    if (const XMLModelClass* cls = XMLModelClassNamed(className)) {
      if (auto record = cls->create()) {
        // The list and currentModelObject_ share one record, so setters called later fill the
        // object already in the list. Records keep the order of their start tags.
        currentModelObject_ = record;
        parsedModelObjects_.push_back(std::move(record));
      }
    }
  }

  if (!currentModelObject_) return;
  // Attributes of every element go to the current record, which is the new one if this tag opened
  // it. After <item id="7"> and then <price id="9">, "id" holds 9, while "item.id" still holds 7
  // and "price.id" holds 9.
  for (const auto& attribute : attributes) {
    if (!currentModelObject_->XMLAttributes()) currentModelObject_->setXMLAttributes(XMLAttributeMap());
    XMLAttributeMap& map = *currentModelObject_->XMLAttributes();
    const QString name = keyOf(attribute.name(), attribute.qualifiedName());
    const QString value = attribute.value().toString();
    map.insert(name, value);
    map.insert(key + u'.' + name, value);
  }
}

void XMLReaderSAX::didEndElement(QStringView elementName, QStringView qualifiedName) {
  if (!childElementSetterSelectorName_.isEmpty() && currentModelObject_ &&
      currentModelObject_->xmlModelClass().respondsToSetter(childElementSetterSelectorName_)) {
    const XMLModelClass& cls = currentModelObject_->xmlModelClass();
    const QString text = currentElementContent_.value_or(QString());
    // An empty element calls no setter, so the record keeps the value it had.
    if (!text.isEmpty()) cls.callSetter(*currentModelObject_, childElementSetterSelectorName_, QString(text));
    if (keyOf(elementName, qualifiedName) == cls.className()) currentModelObject_.reset();
    childElementSetterSelectorName_.clear();
  }
  // Done for every end tag, so a child's text does not run into text that follows it in the
  // parent.
  currentElementContent_.reset();
}

// Appends because one element's text can come in several pieces: "a<![CDATA[b]]>" gives "ab".
void XMLReaderSAX::foundCharacters(QStringView characters) {
  if (characters.isEmpty()) return;
  if (!currentElementContent_) currentElementContent_.emplace();
  currentElementContent_->append(characters);
}

void XMLReaderSAX::foundCDATA(QStringView block) {
  // The parser has already decoded the block with the document's encoding.
  foundCharacters(block);
}

// The description is escaped because parser messages can quote text from the document.
void XMLReaderSAX::parseErrorOccurred(long code, const QString& description, long line, long column) {
  logLine(QStringLiteral("XMLReaderSAX:parseErrorOccurred: [%1] Description: [%2] Line: [%3], Column: [%4]")
              .arg(QString::number(code), escapedForLog(description), QString::number(line), QString::number(column)));
}

}  // namespace zm
