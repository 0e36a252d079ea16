#include "orbit/ui/OrbitWindows.h"

#include "shell/AppShell.h"
#include "orbit/control/ElementDownloadController.h"
#include "orbit/control/OrbitController.h"

namespace zm {

void attachOrbitWindows(AppShell& shell, ElementDownloadController& downloads) {
  ElementDownloadController* d = &downloads;
  // The switch is one of the settings: savePrefs stores it with the others.
  Settings* settings = &shell.settings;
  d->storeAutoUpdateKeps = [settings](bool on) {
    settings->controls().autoUpdateKeps = on;
    settings->savePrefs();
  };
  MainLoop* loop = &shell.loop;
  d->scheduleMidnightAction = [loop] { loop->scheduleMidnightAction(); };
  d->orbit().scheduleMoonMonthCheck();
}

}  // namespace zm
