#pragma once
// What the shell asks of the element updates: whether the automatic update is on, the check for
// newer elements on the source's server, the download without display, and the "Updating" text of
// the preferences' update field. Called on the main queue (the midnight action, the check shortly
// after start-up and the status refresh).

#include <QString>

#include <functional>

namespace zm {

class ElementUpdatesPort {
 public:
  virtual ~ElementUpdatesPort() = default;

  // The element-source switch.
  virtual bool autoUpdateKepsEnabled() = 0;
  // Asks the chosen source's server whether it has newer elements without making the caller wait:
  // `answer` gets true when they are to be downloaded, later, on the main queue. It is answered once
  // (false when the server cannot be asked now), unless the provider goes first.
  virtual void newerKepsOnServer(std::function<void(bool)> answer) = 0;
  virtual void downloadKeps() = 0;
  virtual void showAutoUpdateText(const QString& text) = 0;
};

}  // namespace zm
