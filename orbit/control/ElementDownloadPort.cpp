/*
 * Forwards the shell's element-update requests to the download controller; a requested download
 * takes its source from the automatic-update settings and runs without display, and whether it
 * started is not reported back.
 */
#include "orbit/control/ElementDownloadPort.h"

#include "orbit/control/ElementDownloadController.h"

namespace zm {

bool ElementDownloadPort::autoUpdateKepsEnabled() { return downloads_.autoUpdateKeps(); }

void ElementDownloadPort::newerKepsOnServer(std::function<void(bool)> answer) {
  downloads_.newerKepsOnServerInBackground(std::move(answer));
}

void ElementDownloadPort::downloadKeps() {
  downloads_.downloadKepsFromKepSource(downloads_.autoUpdateKepSource(), false);
}

void ElementDownloadPort::showAutoUpdateText(const QString& text) {
  downloads_.views().showAutoUpdateText(text);
}

}  // namespace zm
