#pragma once
// The element downloads as the shell's element-updates port. The check for newer elements asks the
// server, so it runs on the download queue and answers on the main queue.

#include "shell/ports/ElementUpdatesPort.h"

namespace zm {

class ElementDownloadController;

class ElementDownloadPort final : public ElementUpdatesPort {
 public:
  explicit ElementDownloadPort(ElementDownloadController& downloads) : downloads_(downloads) {}

  bool autoUpdateKepsEnabled() override;
  void newerKepsOnServer(std::function<void(bool)> answer) override;
  void downloadKeps() override;
  void showAutoUpdateText(const QString& text) override;

 private:
  ElementDownloadController& downloads_;
};

}  // namespace zm
