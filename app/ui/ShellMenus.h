#pragma once
// The shell's own menu commands: the Speech item of the View menu, and the Help menu's check for
// updates, debug-log folder and problem report.

class QAction;

namespace zm {

class AppShell;
class MainWindow;
class ShellServices;

struct ShellMenuItems {
  QAction* speech = nullptr;           // speech_menuItem, checkable
  QAction* checkForUpdates = nullptr;
  QAction* showDebugLogFolder = nullptr;
  QAction* sendDebugLog = nullptr;
};

ShellMenuItems attachShellMenus(AppShell& shell, ShellServices& services, MainWindow& window);

// sendDebugLog: pictures the radio, rotor and site panes of the preferences on the main queue, one
// after another, then writes and sends the report on the maintenance queue.
void sendDebugLog(AppShell& shell, MainWindow& window);

}  // namespace zm
