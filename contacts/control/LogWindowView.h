#pragma once
// Where the log window's controller shows what it does: the fields it changed, and the window brought
// to the front (the Log menu) or hidden (its done button). All calls come on the main thread.
//
// The controller is built before the window (the window works on it), so it is handed the host,
// which forwards to the window once it is placed and does nothing before that or once the window is
// forgotten, before it is destroyed.

namespace zm {

class LogWindowView {
 public:
  virtual ~LogWindowView() = default;

  virtual void fieldsChanged() = 0;
  virtual void showWindow() = 0;
  virtual void hideWindow() = 0;
};

class LogWindowViewHost final : public LogWindowView {
 public:
  // The window, or nullptr to forget it.
  void place(LogWindowView* view) { view_ = view; }

  void fieldsChanged() override {
    if (view_) view_->fieldsChanged();
  }
  void showWindow() override {
    if (view_) view_->showWindow();
  }
  void hideWindow() override {
    if (view_) view_->hideWindow();
  }

 private:
  LogWindowView* view_ = nullptr;
};

}  // namespace zm
