#pragma once
// The state every provider of the shell shares: the application controller, the shell's view of it,
// its settings and the user notifications. The composition builds it first; the station (and the
// other providers) and then the shell are built on it.

#include "shell/AppController.h"
#include "shell/ControllerContext.h"
#include "shell/Notifications.h"

namespace zm {

class ShellCore {
 public:
  explicit ShellCore(AppPaths paths = AppPaths::standard()) : app(std::move(paths)), defaults(app.defaults()) {}
  ShellCore(const ShellCore&) = delete;
  ShellCore& operator=(const ShellCore&) = delete;

  AppController app;
  ControllerContext state{app};
  Defaults& defaults;
  Notifications notifications;
};

}  // namespace zm
