/*
 * Makes records and fills them by name: a class description creates an empty record and later
 * passes element text to one of its setters. Descriptions are looked up in one table of plain
 * pointers, which owns nothing. Registration and lookup take the same mutex, so they may run on
 * different threads.
 */
#include "foundation/XMLModelObject.h"

#include "platform/log.h"

#include <mutex>

namespace zm {

XMLModelClass::XMLModelClass(QString className, Factory factory, QSet<QString> childElements,
                             QHash<QString, QString> setterMethodsAndChildElementNames,
                             QHash<QString, Setter> setters)
    : className_(std::move(className)),
      factory_(std::move(factory)),
      childElements_(std::move(childElements)),
      setterTable_(std::move(setterMethodsAndChildElementNames)),
      setters_(std::move(setters)) {}

std::shared_ptr<XMLModelObject> XMLModelClass::create() const {
  return factory_ ? factory_() : nullptr;
}

bool XMLModelClass::callSetter(XMLModelObject& record, const QString& setterName, const QString& text) const {
  // Compares addresses, so a record whose class uses another description object is refused even if
  // the class names match.
  if (&record.xmlModelClass() != this) return false;
  const auto it = setters_.constFind(setterName);
  if (it == setters_.constEnd()) return false;
  it.value()(record, text);
  return true;
}

namespace {

std::mutex gRegistryMutex;

// Built on first use, so registration during static initialisation finds it ready. Callers hold
// gRegistryMutex while they use the reference.
QHash<QString, const XMLModelClass*>& registry() {
  static QHash<QString, const XMLModelClass*> classes;
  return classes;
}

}  // namespace

bool registerXMLModelClass(const XMLModelClass& modelClass) {
  std::lock_guard<std::mutex> lock(gRegistryMutex);
  auto& classes = registry();
  const auto it = classes.constFind(modelClass.className());
  if (it != classes.constEnd()) {
    if (it.value() == &modelClass) return true;
    logLine(QStringLiteral("registerXMLModelClass: class name [%1] already taken").arg(modelClass.className()));
    return false;
  }
  classes.insert(modelClass.className(), &modelClass);
  return true;
}

const XMLModelClass* XMLModelClassNamed(const QString& className) {
  std::lock_guard<std::mutex> lock(gRegistryMutex);
  return registry().value(className, nullptr);
}

}  // namespace zm
