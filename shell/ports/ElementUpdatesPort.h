#pragma once
// What the shell asks of the element updates: whether the automatic update is on, the check for
// newer elements on the source's server, the download without display, and the "Updating" text of
// the preferences' update field. Called on the main queue (the midnight action, the check shortly
// after start-up and the status refresh).

#include <QString>

namespace zm {

class ElementUpdatesPort {
 public:
  virtual ~ElementUpdatesPort() = default;

  // The element-source switch.
  virtual bool autoUpdateKepsEnabled() = 0;
  // True when the server has newer elements and the caller is to show "Updating" and download them;
  // a provider that cannot wait for the server answers false and does both itself once it knows.
  virtual bool newerKepsOnServer() = 0;
  virtual void downloadKeps() = 0;
  virtual void showAutoUpdateText(const QString& text) = 0;
};

}  // namespace zm
