#pragma once
// The log window: the fields of a contact, the lookup, clear, log and done buttons, the check box that
// also asks the sibling logger, the flag or QSL picture and the spinner of the web request. It shows
// and edits the controller's field texts; the controller does the work and shows it through the
// window as its view.

#include "contacts/control/LogWindowView.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace zm {

class LogWindowController;

class LogWindow : public QWidget, public LogWindowView {
 public:
  explicit LogWindow(LogWindowController& controller, QWidget* parent = nullptr);

  // Shows the controller's texts in the widgets, and takes the edited texts back.
  void showFields();
  void takeFields();

  // The controller's view: its changed fields shown; the window brought to the front, or hidden.
  void fieldsChanged() override { showFields(); }
  void showWindow() override;
  void hideWindow() override { hide(); }

  QLineEdit* field(const char* name) const;
  QPushButton* lookupButton() const { return lookup_; }
  QPushButton* logButton() const { return log_; }
  QPushButton* clearButton() const { return clear_; }
  QPushButton* doneButton() const { return done_; }
  QCheckBox* lookupInLorvexBox() const { return lorvexBox_; }
  QLabel* picture() const { return picture_; }
  QProgressBar* progress() const { return progress_; }

 private:
  LogWindowController& controller_;
  QPushButton* lookup_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* log_ = nullptr;
  QPushButton* done_ = nullptr;
  QCheckBox* lorvexBox_ = nullptr;
  QLabel* picture_ = nullptr;
  QProgressBar* progress_ = nullptr;
};

}  // namespace zm
