#pragma once
// Records that the XML reply reader fills. A record class describes itself once: its name, how to make
// an empty record, the child elements it takes and, for each, the name of the setter that receives the
// element's text. The reader finds classes by name through a process-wide registry.
//
// A record class derives from XMLModelRecord<Self> and provides
//   static const XMLModelClass& modelClass();
// built once (a function-local static) with XMLModelClassBuilder<Self>, and registers it with
// registerXMLModelClass<Self>() before a reply is parsed (repeat registrations are harmless).

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace zm {

class XMLModelObject;

// XML attributes by attribute name and by "element.attribute".
using XMLAttributeMap = QMap<QString, QString>;

// What the reader knows of one record class.
class XMLModelClass {
 public:
  using Factory = std::function<std::shared_ptr<XMLModelObject>()>;
  using Setter = std::function<void(XMLModelObject&, const QString&)>;

  XMLModelClass(QString className, Factory factory, QSet<QString> childElements,
                QHash<QString, QString> setterMethodsAndChildElementNames, QHash<QString, Setter> setters);

  const QString& className() const { return className_; }
  // A new empty record of this class.
  std::shared_ptr<XMLModelObject> create() const;

  // The child elements the class takes.
  const QSet<QString>& childElements() const { return childElements_; }
  // Child element name to the name of the setter that receives its text.
  const QHash<QString, QString>& setterMethodsAndChildElementNames() const { return setterTable_; }

  // Whether the class has a one-text setter of that name.
  bool respondsToSetter(const QString& setterName) const { return setters_.contains(setterName); }
  // Calls the named setter; false when the class has none of that name or the record is of another class.
  bool callSetter(XMLModelObject& record, const QString& setterName, const QString& text) const;

 private:
  QString className_;
  Factory factory_;
  QSet<QString> childElements_;
  QHash<QString, QString> setterTable_;
  QHash<QString, Setter> setters_;
};

// Base of every record the reader makes.
class XMLModelObject {
 public:
  virtual ~XMLModelObject() = default;

  virtual const XMLModelClass& xmlModelClass() const = 0;

  // The attributes met while this record was current; nullptr until the first one was stored.
  const XMLAttributeMap* XMLAttributes() const { return rawAttributes ? &*rawAttributes : nullptr; }
  XMLAttributeMap* XMLAttributes() { return rawAttributes ? &*rawAttributes : nullptr; }
  void setXMLAttributes(std::optional<XMLAttributeMap> attributes) { rawAttributes = std::move(attributes); }

 protected:
  std::optional<XMLAttributeMap> rawAttributes;
};

// Gives a record class the class-level tables as static members.
template <class Derived>
class XMLModelRecord : public XMLModelObject {
 public:
  static const QSet<QString>& childElements() { return Derived::modelClass().childElements(); }
  static const QHash<QString, QString>& setterMethodsAndChildElementNames() {
    return Derived::modelClass().setterMethodsAndChildElementNames();
  }
  const XMLModelClass& xmlModelClass() const override { return Derived::modelClass(); }
};

// Builds the description of record class T.
template <class T>
class XMLModelClassBuilder {
 public:
  explicit XMLModelClassBuilder(QString className) : className_(std::move(className)) {}

  // An element in both tables whose text goes to the setter.
  template <class Arg>
  XMLModelClassBuilder& element(const QString& elementName, const QString& setterName, void (T::*setter)(Arg)) {
    childOnly(elementName);
    setterEntry(elementName, setterName);
    return method(setterName, setter);
  }
  // An element the class takes but whose text it drops.
  XMLModelClassBuilder& childOnly(const QString& elementName) {
    childElements_.insert(elementName);
    return *this;
  }
  // A setter-table entry alone; without a matching child element it is never used.
  XMLModelClassBuilder& setterEntry(const QString& elementName, const QString& setterName) {
    setterTable_.insert(elementName, setterName);
    return *this;
  }
  // A setter the class answers to, by name.
  template <class Arg>
  XMLModelClassBuilder& method(const QString& setterName, void (T::*setter)(Arg)) {
    setters_.insert(setterName, [setter](XMLModelObject& record, const QString& text) {
      if (auto* typed = dynamic_cast<T*>(&record)) (typed->*setter)(QString(text));
    });
    return *this;
  }

  XMLModelClass build() const {
    return XMLModelClass(className_, [] { return std::shared_ptr<XMLModelObject>(std::make_shared<T>()); },
                         childElements_, setterTable_, setters_);
  }

 private:
  QString className_;
  QSet<QString> childElements_;
  QHash<QString, QString> setterTable_;
  QHash<QString, XMLModelClass::Setter> setters_;
};

// Makes a class findable by its name. The class object must live for the rest of the program (the
// modelClass() statics do). Registering the same object again is a no-op; a different class under a
// name already taken is refused (false, logged).
bool registerXMLModelClass(const XMLModelClass& modelClass);
template <class T>
bool registerXMLModelClass() {
  return registerXMLModelClass(T::modelClass());
}

// The registered class of that name, or nullptr.
const XMLModelClass* XMLModelClassNamed(const QString& className);

}  // namespace zm
