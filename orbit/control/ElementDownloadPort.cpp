#include "orbit/control/ElementDownloadPort.h"

#include "orbit/control/ElementDownloadController.h"

namespace zm {

bool ElementDownloadPort::autoUpdateKepsEnabled() { return downloads_.autoUpdateKeps(); }

bool ElementDownloadPort::newerKepsOnServer() {
  downloads_.autoUpdateKepsInBackground([this] { showAutoUpdateText(QStringLiteral("Updating")); });
  return false;
}

void ElementDownloadPort::downloadKeps() {
  downloads_.downloadKepsFromKepSource(downloads_.autoUpdateKepSource(), false);
}

void ElementDownloadPort::showAutoUpdateText(const QString& text) {
  downloads_.views().showAutoUpdateText(text);
}

}  // namespace zm
