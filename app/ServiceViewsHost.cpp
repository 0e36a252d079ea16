/*
 * Keeps the preferences window in step with changes made by the services. Site values go from the
 * shell's site record into the settings' controls, and from there the window shows them. The
 * switch calls post their work to the main queue and test the host and its pointers when that work
 * runs, not when it is posted.
 */
#include "app/ServiceViewsHost.h"

#include "app/ui/GatewayPreferences.h"
#include "app/ui/LocationsWindow.h"
#include "app/ui/PreferencesWindow.h"
#include "app/ui/ServicePreferences.h"
#include "app/ui/VoicePreferences.h"
#include "shell/AppShell.h"
#include "foundation/Maidenhead.h"
#include "platform/dispatch/MainQueue.h"

namespace zm {

namespace {

// A location chosen or edited becomes the site: the site pane's fields show it, and a later save or
// close of the preferences keeps it instead of the old fields.
void siteIntoControls(AppShell& shell) {
  // The record's longitude has the opposite sign to the controls': 75 there becomes -75 east here.
  // The grid square is computed last because it needs the converted value.
  PrefsControls& c = shell.settings.controls();
  SiteRec& site = shell.state.getSiteRec();
  c.locationName = site.ns_location_name.get();
  c.latitude = site.siteLatDegs;
  c.longitudeEast = -site.siteLongDegs;
  c.altitude = site.siteAltitude_M;
  c.gridSquare = LatLon2Grid(true, c.latitude, c.longitudeEast);
}

}  // namespace

// The window and pages are held by QPointer and turn null if destroyed, but shell_ is a plain
// pointer that only forget() clears.
void ServiceViewsHost::place(AppShell& shell, PreferencesWindow& window, const ServicePreferencePages& pages) {
  shell_ = &shell;
  window_ = &window;
  gateway_ = pages.gateway;
  voice_ = pages.voice;
  locations_ = pages.locations;
}

void ServiceViewsHost::forget() {
  shell_ = nullptr;
  window_ = nullptr;
  gateway_ = nullptr;
  voice_ = nullptr;
  locations_ = nullptr;
}

void ServiceViewsHost::showGatewaySwitch(bool on) {
  mainQueue().post([this, alive = std::weak_ptr<int>(alive_), on] {
    // alive_ must be tested first, as the other members can be read only while the host exists.
    if (alive.expired() || !gateway_ || !shell_) return;
    gateway_->showGatewaySwitch(on);
    showShellGatewaySwitch(*shell_, window_, on);
  });
}

void ServiceViewsHost::showSpeechSwitch(bool on) {
  mainQueue().post([this, alive = std::weak_ptr<int>(alive_), on] {
    if (alive.expired() || !shell_) return;
    // The control's value and the menu item follow the switch even when the preferences window is
    // gone.
    shell_->settings.controls().speech = on;
    if (window_) window_->showControls();
    shell_->ports.preferences.showSpeechItem(on);
  });
}

void ServiceViewsHost::showVoices() {
  if (voice_) voice_->fillVoicesPopUp();
}

void ServiceViewsHost::siteChosen() {
  if (shell_) siteIntoControls(*shell_);
}

// The saved list refills even during start-up; the site fields are left alone until start-up is
// complete.
void ServiceViewsHost::locationsChanged() {
  if (locations_) locations_->refill();
  if (!shell_ || !shell_->state.startUpComplete()) return;
  siteIntoControls(*shell_);
  if (window_) window_->showControls();
}

}  // namespace zm
