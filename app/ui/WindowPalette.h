#pragma once
// The palette of the light and dark window appearances.

#include <QPalette>

namespace zm {

// The style's standard palette for light windows; for dark ones, dark colours for active and inactive
// windows and greyed ones for disabled controls, so a control that cannot be used looks it.
QPalette windowPalette(bool dark);

}  // namespace zm
