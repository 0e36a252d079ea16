/*
 * Logs each alert, then has it answered by the installed responder if there is one, by -1 if the
 * program is ending, and otherwise by a real message box. The blocking and the non-blocking form
 * share this order and the box builder, and both turn the clicked button into its index in the
 * list the builder filled. The responder is the state they share, guarded by a mutex.
 */
#include "foundation/ui/Alerts.h"

#include "platform/log.h"
#include "platform/program.h"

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

// An alert asked for once the program is ending is answered "no choice" instead of waiting.
bool endingWithoutAlert() {
  if (!program::terminationRequested()) return false;
  logLine("alert:not shown, the program is ending");
  return true;
}

// Returns a copy, so the responder runs with the mutex released and may itself call
// setAlertResponder without a deadlock.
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
  // Buttons are recorded in the caller's order, because the box may lay them out differently by
  // role; the index reported is the one in this list.
  for (int i = 0; i < names.size(); ++i)
    made->append(box->addButton(names[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
  return box;
}

// The button's index; -1 when the box ended without one (its event loop was ended from outside).
int chosenIndex(const QList<QAbstractButton*>& made, QAbstractButton* clicked) {
  return clicked ? static_cast<int>(made.indexOf(clicked)) : -1;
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
  if (endingWithoutAlert()) {
    if (onDone) onDone(-1);
    return;
  }
  // Shared with the handler below, since this function returns while the box is still open.
  auto made = std::make_shared<QList<QAbstractButton*>>();
  QMessageBox* box = makeBox(messageText, informativeText, buttons, parent, made.get());
  // The box deletes itself once closed, so no caller owns it; the handler takes the box as its
  // context and ends with it.
  box->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(box, &QMessageBox::finished, box, [box, made, onDone](int) {
    if (onDone) onDone(chosenIndex(*made, box->clickedButton()));
  });
  box->open();
}

int runAlert(const QString& messageText, const QString& informativeText, const QStringList& buttons, QWidget* parent) {
  logAlert(messageText, informativeText);
  if (AlertResponder responder = currentResponder()) return responder(messageText, informativeText);
  if (endingWithoutAlert()) return -1;
  QList<QAbstractButton*> made;
  // Owned here even when it has a parent, so each call frees its box on return instead of leaving
  // it to the parent.
  std::unique_ptr<QMessageBox> box(makeBox(messageText, informativeText, buttons, parent, &made));
  // A termination signal ends this loop with every other one; no button was clicked then.
  box->exec();
  const int index = chosenIndex(made, box->clickedButton());
  if (index < 0) logLine(QStringLiteral("alert:ended without an answer:%1").arg(messageText));
  return index;
}

}  // namespace zm::ui
