#include "foundation/ui/Alerts.h"

#include "platform/log.h"

#include <QMessageBox>
#include <QPushButton>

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

int runAlert(const QString& messageText, const QString& informativeText, const QStringList& buttons, QWidget* parent) {
  logLine(QStringLiteral("alert:%1%2").arg(messageText, informativeText.isEmpty() ? QString() : " " + informativeText));
  AlertResponder responder;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    responder = gResponder;
  }
  if (responder) return responder(messageText, informativeText);

  QMessageBox box(parent);
  box.setIcon(QMessageBox::Warning);
  box.setText(messageText);
  box.setInformativeText(informativeText);
  const QStringList names = buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : buttons;
  QList<QAbstractButton*> made;
  for (int i = 0; i < names.size(); ++i)
    made << box.addButton(names[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
  box.exec();
  const int index = static_cast<int>(made.indexOf(box.clickedButton()));
  return index < 0 ? 0 : index;
}

}  // namespace zm::ui
