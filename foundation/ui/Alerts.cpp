#include "foundation/ui/Alerts.h"

#include "platform/log.h"

#include <QMessageBox>
#include <QPushButton>

#include <memory>
#include <mutex>

namespace zm::ui {
namespace {
std::mutex gMutex;
AlertResponder gResponder;
}  // namespace

void setAlertResponder(AlertResponder responder) {
  std::lock_guard<std::mutex> lock(gMutex);
  gResponder = std::move(responder);
}

namespace {

void logAlert(const QString& messageText, const QString& informativeText) {
  logLine(QStringLiteral("alert:%1%2").arg(messageText, informativeText.isEmpty() ? QString() : " " + informativeText));
}

AlertResponder currentResponder() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gResponder;
}

QMessageBox* makeBox(const QString& messageText, const QString& informativeText, const QStringList& buttons,
                     QWidget* parent, QList<QAbstractButton*>* made) {
  auto* box = new QMessageBox(parent);
  box->setIcon(QMessageBox::Warning);
  box->setText(messageText);
  box->setInformativeText(informativeText);
  const QStringList names = buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : buttons;
  for (int i = 0; i < names.size(); ++i)
    made->append(box->addButton(names[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
  return box;
}

}  // namespace

void openAlert(const QString& messageText, const QString& informativeText, const QStringList& buttons,
               std::function<void(int)> onDone, QWidget* parent) {
  logAlert(messageText, informativeText);
  if (AlertResponder responder = currentResponder()) {
    const int index = responder(messageText, informativeText);
    if (onDone) onDone(index);
    return;
  }
  auto made = std::make_shared<QList<QAbstractButton*>>();
  QMessageBox* box = makeBox(messageText, informativeText, buttons, parent, made.get());
  box->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(box, &QMessageBox::finished, box, [box, made, onDone](int) {
    const int index = static_cast<int>(made->indexOf(box->clickedButton()));
    if (onDone) onDone(index < 0 ? 0 : index);
  });
  box->open();
}

int runAlert(const QString& messageText, const QString& informativeText, const QStringList& buttons, QWidget* parent) {
  logAlert(messageText, informativeText);
  if (AlertResponder responder = currentResponder()) return responder(messageText, informativeText);
  QList<QAbstractButton*> made;
  std::unique_ptr<QMessageBox> box(makeBox(messageText, informativeText, buttons, parent, &made));
  box->exec();
  const int index = static_cast<int>(made.indexOf(box->clickedButton()));
  return index < 0 ? 0 : index;
}

}  // namespace zm::ui
