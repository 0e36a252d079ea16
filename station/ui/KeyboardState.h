#pragma once
// Keyboard state that Qt does not report: whether Caps Lock is on (the 1 Hz frequency step).

namespace zm {

// Asks the X server's keyboard extension; false without an X display (Wayland, no display).
bool capsLockOn();

}  // namespace zm
