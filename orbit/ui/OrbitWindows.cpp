#include "orbit/ui/OrbitWindows.h"

#include "app/AppShell.h"
#include "orbit/ElementDownloadController.h"
#include "orbit/OrbitController.h"

namespace zm {

void attachOrbitWindows(AppShell& shell, ElementDownloadController& downloads) {
  ElementDownloadController* d = &downloads;
  ShellHooks* hooks = &shell.hooks;
  shell.hooks.autoUpdateKepsEnabled = [d] { return d->autoUpdateKeps(); };
  shell.hooks.newerKepsOnServer = [d, hooks] {
    d->autoUpdateKepsInBackground([hooks] {
      hooks->call("autoUpdateKepsText", hooks->showAutoUpdateText, QStringLiteral("Updating"));
    });
    return false;
  };
  shell.hooks.downloadKeps = [d] { d->downloadKepsFromKepSource(d->autoUpdateKepSource(), false); };
  shell.app.orbit().hooks.setKepsLegend = [d](const QString& legend, const QString& stamp) {
    d->setKepsLegend(legend, stamp);
  };
}

}  // namespace zm
