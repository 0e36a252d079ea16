#pragma once
// Attaches the orbit subsystem's operator side to the shell: the element downloads and their
// automatic update.

namespace zm {

class AppShell;
class ElementDownloadController;

// Hands the downloads what they ask of the built shell (the element updates themselves reach the
// shell as its port, ElementDownloadPort): the automatic-update switch is stored through the settings
// and arms the midnight update; the Moon's month is checked after every UTC midnight.
void attachOrbitWindows(AppShell& shell, ElementDownloadController& downloads);

}  // namespace zm
