#pragma once
// A main window on a test shell, placed in the fixture's status host as the composition places the
// program's: the shell's status display reaches it.

#include "app/StatusDisplayHost.h"
#include "shell/AppShell.h"
#include "app/ui/MainWindow.h"

#include <memory>

namespace zm::test {

inline std::unique_ptr<MainWindow> makeMainWindow(AppShell& shell, StatusDisplayHost& status) {
  auto window = std::make_unique<MainWindow>(&shell);
  status.window = window.get();
  return window;
}

}  // namespace zm::test
