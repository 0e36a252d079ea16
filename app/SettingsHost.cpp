/*
 * Passes settings changes on to the views that hold them, each behind its own null check. The
 * QPointer members clear themselves when their widget is destroyed; stationPages and maps do not,
 * so they must be reset before their objects go.
 */
#include "app/SettingsHost.h"

#include "app/ui/GatewayPreferences.h"
#include "app/ui/PreferencesWindow.h"
#include "app/ui/WindowPalette.h"
#include "foundation/ui/QuietCheck.h"
#include "maps/ui/MapsAttach.h"
#include "orbit/control/OrbitController.h"
#include "station/ui/StationPreferences.h"

#include <QApplication>

namespace zm {

void SettingsHost::controlsChanged() {
  if (window) window->showControls();
}

void SettingsHost::applyFloating(bool floating) {
  if (window) window->applyFloating(floating);
}

// Every window's appearance, those to come included: the application's palette.
void SettingsHost::showSpeechItem(bool on) { ui::setCheckedQuietly(speechItem, on); }

void SettingsHost::applyAppearance(bool dark) {
  if (window) QApplication::setPalette(windowPalette(dark));
}

// Each part is saved independently, so one that is not placed does not hold back the others.
void SettingsHost::saveOtherPrefs() {
  if (stationPages) saveStationPreferences(*stationPages);
  if (gateway) gateway->savePrefs();
  if (maps) maps->controller->saveMapPrefs();
}

// Needs no check: the reference is bound at construction, so the controller must outlive this
// host.
void SettingsHost::modeFileChanged() { orbit_.modeFileChanged(); }

}  // namespace zm
