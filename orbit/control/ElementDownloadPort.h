#pragma once
// The element downloads as the shell's element-updates port. The check for newer elements asks the
// server, so it runs on the download queue: the port answers false at once and, when the server has
// newer elements, shows "Updating" and starts the download itself.

#include "shell/ports/ElementUpdatesPort.h"

namespace zm {

class ElementDownloadController;

class ElementDownloadPort final : public ElementUpdatesPort {
 public:
  explicit ElementDownloadPort(ElementDownloadController& downloads) : downloads_(downloads) {}

  bool autoUpdateKepsEnabled() override;
  bool newerKepsOnServer() override;
  void downloadKeps() override;
  void showAutoUpdateText(const QString& text) override;

 private:
  ElementDownloadController& downloads_;
};

}  // namespace zm
