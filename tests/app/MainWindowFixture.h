#pragma once
// A main window on a test shell. The window fills its own slots (channel pop-up, status, name, map
// status), so the fixture's recorders in those slots are cleared first.

#include "shell/AppShell.h"
#include "app/ui/MainWindow.h"

#include <memory>

namespace zm::test {

inline std::unique_ptr<MainWindow> makeMainWindow(AppShell& shell) {
  ShellHooks& h = shell.hooks;
  h.fillChannelPopup = nullptr;
  h.displayStatus = nullptr;
  h.displaySatName = nullptr;
  h.showMapStatus = nullptr;
  return std::make_unique<MainWindow>(&shell);
}

}  // namespace zm::test
