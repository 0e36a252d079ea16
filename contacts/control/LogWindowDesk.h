#pragma once
// What the log window's controller asks of the desktop and the station around it: the beep of an
// empty lookup, whether the option key is held while the window is cleared, the critical alert of a
// failed web lookup, and the radio model a logged contact names as its rig. The program provides it
// when it attaches the contacts; all calls come on the main thread.

#include <QString>

namespace zm {

class LogWindowDesk {
 public:
  virtual ~LogWindowDesk() = default;

  virtual void beep() = 0;
  virtual bool optionKeyHeld() = 0;
  // A critical alert with one "OK" button.
  virtual void alert(const QString& message, const QString& informative) = 0;
  // Title of the radio model menu's selected item.
  virtual QString radioModelTitle() = 0;
};

}  // namespace zm
