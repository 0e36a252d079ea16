#pragma once
// Turns an XML document (a callbook reply) into a flat list of records in document order, driven by
// tables: the caller maps element names to record class names (XMLModelObject.h), and each record
// class names its child elements and the setter for each child's text.
//
// Namespaces are not processed (an element's key is its qualified name). DTDs and external entities
// are never loaded; internal entities are expanded, but a document whose entity references could
// expand beyond a small bound is refused as a parse error before any of them is expanded.
// Use one reader per document: the current record and the pending setter carry over between parses.

#include "foundation/XMLModelObject.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <vector>

class QXmlStreamAttributes;

namespace zm {

class XMLReaderSAX {
 public:
  XMLReaderSAX() = default;

  // Element name to record class name.
  void setModelObjectDictionary(QHash<QString, QString> modelObjectDictionary) {
    modelObjectDictionary_ = std::move(modelObjectDictionary);
  }
  const QHash<QString, QString>& modelObjectDictionary() const { return modelObjectDictionary_; }

  // true when the whole document parsed. A parse error is logged; the records made before it stay.
  bool parseXMLData(const QByteArray& data);
  // The same for a file; an unreadable file is logged and answers false.
  bool parseXMLFileAtURL(const QString& filePath);

  // The records of the last parse, in the order their elements started.
  const std::vector<std::shared_ptr<XMLModelObject>>& parsedModelObjects() const { return parsedModelObjects_; }

  // Characters that entity references may add to one document at most.
  static constexpr qint64 kMaxEntityExpansion = 1 << 20;
  // Characters one entity may expand to.
  static constexpr int kEntityExpansionLimit = 4096;

 private:
  void didStartElement(QStringView elementName, QStringView qualifiedName, const QXmlStreamAttributes& attributes);
  void didEndElement(QStringView elementName, QStringView qualifiedName);
  void foundCharacters(QStringView characters);
  void foundCDATA(QStringView block);
  void parseErrorOccurred(long code, const QString& description, long line, long column);

  std::shared_ptr<XMLModelObject> currentModelObject_;
  QHash<QString, QString> modelObjectDictionary_;
  std::vector<std::shared_ptr<XMLModelObject>> parsedModelObjects_;
  std::optional<QString> currentElementContent_;
  QString childElementSetterSelectorName_;
};

}  // namespace zm
