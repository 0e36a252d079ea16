#pragma once
// Attaches the orbit subsystem's operator side to the shell: the element downloads and their
// automatic update.

namespace zm {

class AppShell;
class ElementDownloadController;

// Fills the shell's element-update slots and the catalogue's legend hook. The shell calls its
// newer-file check on the main queue, which must never wait on the network: the slot starts the
// check and the download on the download queue and answers NO at once, so the shell downloads
// nothing itself; "Updating" is shown once the check found a newer file. The automatic-update switch
// is stored through the settings and arms the midnight update; the Moon's month is checked after
// every UTC midnight.
void attachOrbitWindows(AppShell& shell, ElementDownloadController& downloads);

}  // namespace zm
