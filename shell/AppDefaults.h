#pragma once
// The main program's user defaults, domain "com.brambleworks.Zelmora", shared by every part of it.

#include "platform/defaults.h"

namespace zm {

inline constexpr const char* kZelmoraDomain = "com.brambleworks.Zelmora";

Defaults& appDefaults();
// Opens the domain file again (tests that change HOME call this).
void reopenAppDefaults();

}  // namespace zm
