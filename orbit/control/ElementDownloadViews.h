#pragma once
// What the element downloads show: the beep at a command they cannot follow, the element legend's
// field and the preferences' automatic-update field. The composition hands it to the downloads at
// their construction and places the views in it as it builds them; before that there is nothing to
// show. Main thread.

#include <QString>

namespace zm {

class ElementDownloadViews {
 public:
  virtual ~ElementDownloadViews() = default;

  virtual void beep() = 0;
  virtual void showKepsDate(const QString& text) = 0;        // the keps_date field
  virtual void showAutoUpdateText(const QString& text) = 0;  // the preferences' update field
};

}  // namespace zm
