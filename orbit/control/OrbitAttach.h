#pragma once
// The orbit controller's calls into the shell (the tick's and the selection's hand-overs, the radio's
// offsets, speech and notifications), wired once both are built.

namespace zm {

class AppShell;
class OrbitController;

void attachOrbitToShell(OrbitController& orbit, AppShell& shell);

}  // namespace zm
