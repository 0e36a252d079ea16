#pragma once
// Modal alerts go through this small service, so tests can answer them with a scripted double.
// Every alert is also written to the log.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace zm::ui {

// Shows the alert and returns the index of the button chosen (0 for the first).
// buttons empty means a single "OK". -1 when the alert ended without a choice: a termination signal
// ends it (or keeps it from showing), and no caller may take that for its first button.
int runAlert(const QString& messageText, const QString& informativeText = {}, const QStringList& buttons = {},
             QWidget* parent = nullptr);

// Shows the alert without blocking; onDone gets the index of the button chosen (-1 as above). Suits places where the
// event loop must keep running (for example so that a termination signal is still handled).
void openAlert(const QString& messageText, const QString& informativeText, const QStringList& buttons,
               std::function<void(int)> onDone, QWidget* parent = nullptr);

// Test double: while set, alerts are not shown; the responder answers them instead.
using AlertResponder = std::function<int(const QString& messageText, const QString& informativeText)>;
void setAlertResponder(AlertResponder responder);

}  // namespace zm::ui
