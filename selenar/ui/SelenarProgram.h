#pragma once
// The companion's run as main does it, once the application object exists: the bus name, the
// controller with its windows, the event loop, and the end (windows put away, station stored, the
// controller gone, the bus name released).

#include <functional>

namespace zm {

class SelenarController;

// Returns the event loop's exit code. `shown` (a test seam) runs once the main window shows.
int runSelenar(const std::function<void(SelenarController&)>& shown = {});

}  // namespace zm
