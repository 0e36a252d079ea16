#include "station/ui/KeyboardState.h"

#include "platform/log.h"

#include <X11/XKBlib.h>
#include <dlfcn.h>

#include <cstdlib>

namespace zm {

namespace {

// libX11 is looked up at run time, so the program still starts where there is no X at all.
struct XkbCalls {
  using OpenDisplay = Display* (*)(const char*);
  using GetState = Status (*)(Display*, unsigned int, XkbStatePtr);
  void* lib = nullptr;
  OpenDisplay openDisplay = nullptr;
  GetState getState = nullptr;
  Display* display = nullptr;

  XkbCalls() {
    if (!std::getenv("DISPLAY")) return;
    lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    openDisplay = reinterpret_cast<OpenDisplay>(dlsym(lib, "XOpenDisplay"));
    getState = reinterpret_cast<GetState>(dlsym(lib, "XkbGetState"));
    if (openDisplay && getState) display = openDisplay(nullptr);
    if (!display) logLine("capsLockOn:no X display, Caps Lock not read");
  }
};

}  // namespace

bool capsLockOn() {
  static XkbCalls x;
  if (!x.display) return false;
  XkbStateRec state{};
  if (x.getState(x.display, XkbUseCoreKbd, &state) != Success) return false;
  return (state.locked_mods & LockMask) != 0;
}

}  // namespace zm
