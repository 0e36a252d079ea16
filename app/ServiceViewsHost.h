#pragma once
// The services' views in the preferences window: the two gateway switches, the speech switch, the
// voice menu and the site pane's saved locations and site fields. The composition builds this host
// before the services and places the pages once the main window has them, and forgets them in its
// shut-down before they are destroyed; until then, and after, a call has nothing to show. The
// switches may be shown from the speech queue: their views follow on the main queue.

#include "shell/ports/ServiceViewsPort.h"

#include <QPointer>

#include <memory>

namespace zm {

class AppShell;
class GatewayPreferences;
class LocationsWindow;
class PreferencesWindow;
class VoicePreferences;
struct ServicePreferencePages;

class ServiceViewsHost final : public ServiceViewsPort {
 public:
  // The pages, the preferences window that holds them and the shell whose settings' controls it
  // shows (main thread).
  void place(AppShell& shell, PreferencesWindow& window, const ServicePreferencePages& pages);
  void forget();

  void showGatewaySwitch(bool on) override;
  void showSpeechSwitch(bool on) override;
  void showVoices() override;
  void siteChosen() override;
  void locationsChanged() override;

 private:
  AppShell* shell_ = nullptr;
  QPointer<PreferencesWindow> window_;
  QPointer<GatewayPreferences> gateway_;
  QPointer<VoicePreferences> voice_;
  QPointer<LocationsWindow> locations_;
  // What the switches posted to the main queue finds this host gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace zm
