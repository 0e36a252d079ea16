#include "app/ElementDownloadsHost.h"

#include "app/ui/PreferencesWindow.h"
#include "shell/AppShell.h"

#include <QApplication>
#include <QLabel>

namespace zm {

// The switch is one of the settings: savePrefs stores it with the others.
void ElementDownloadsHost::storeAutoUpdateKeps(bool on) {
  if (!shell) return;
  shell->settings.controls().autoUpdateKeps = on;
  shell->settings.savePrefs();
}

void ElementDownloadsHost::scheduleMidnightAction() {
  if (shell) shell->loop.scheduleMidnightAction();
}

void ElementDownloadsHost::beep() { QApplication::beep(); }

void ElementDownloadsHost::showKepsDate(const QString& text) {
  if (kepsDate) kepsDate->setText(text);
}

void ElementDownloadsHost::showAutoUpdateText(const QString& text) {
  if (preferences) preferences->autoUpdateKepsField()->setText(text);
}

}  // namespace zm
