#pragma once
// The log window's controller as the tests see it from outside. Its desk writes each beep and alert
// into a CallLog ("beep", "alert:Connection failed|Error: Timeout was reached") and answers the option
// key and the radio's title from plain fields a test sets; its view writes "fieldsChanged",
// "showWindow" and "hideWindow" and hands each call on to the window it wraps, when it wraps one.

#include "contacts/control/LogWindowDesk.h"
#include "contacts/control/LogWindowView.h"
#include "tests/support/FakePorts.h"

#include <string>
#include <vector>

namespace zm::test {

class RecordingLogWindowDesk final : public LogWindowDesk {
 public:
  CallLog calls;
  bool optionKey = false;
  QString radioTitle;

  int beeps() const { return calls.count("beep"); }
  // The alerts' "message|informative", in order.
  std::vector<std::string> alerts() const {
    std::vector<std::string> out;
    for (const std::string& call : calls.calls())
      if (call.rfind("alert:", 0) == 0) out.push_back(call.substr(6));
    return out;
  }

  void beep() override { calls.add("beep"); }
  bool optionKeyHeld() override { return optionKey; }
  void alert(const QString& message, const QString& informative) override {
    calls.add("alert:" + message.toStdString() + "|" + informative.toStdString());
  }
  QString radioModelTitle() override { return radioTitle; }
};

class RecordingLogWindowView final : public LogWindowView {
 public:
  explicit RecordingLogWindowView(LogWindowView* next = nullptr) : next_(next) {}

  // The window the calls go on to (nullptr: none); set before the controller calls.
  void wrap(LogWindowView* next) { next_ = next; }

  CallLog calls;

  void fieldsChanged() override {
    calls.add("fieldsChanged");
    if (next_) next_->fieldsChanged();
  }
  void showWindow() override {
    calls.add("showWindow");
    if (next_) next_->showWindow();
  }
  void hideWindow() override {
    calls.add("hideWindow");
    if (next_) next_->hideWindow();
  }

 private:
  LogWindowView* next_;
};

}  // namespace zm::test
