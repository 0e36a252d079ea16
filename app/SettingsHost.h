#pragma once
// The settings' port to the preferences held elsewhere: the preferences window, the station's pages,
// the gateway's page and the maps, placed by the composition as it builds them and forgotten in its
// shut-down; the orbit controller's modes file from the start.

#include "shell/ports/PreferencesPort.h"

#include <QAction>
#include <QPointer>

namespace zm {

class GatewayPreferences;
class OrbitController;
class PreferencesWindow;
struct MapsSubsystem;
struct StationPreferencePages;

class SettingsHost final : public PreferencesPort {
 public:
  explicit SettingsHost(OrbitController& orbit) : orbit_(orbit) {}

  void controlsChanged() override;
  void applyFloating(bool floating) override;
  void showSpeechItem(bool on) override;
  void applyAppearance(bool dark) override;
  // The station's pages, the gateway's page, then the maps.
  void saveOtherPrefs() override;
  void modeFileChanged() override;

  // Placed by the composition.
  QPointer<PreferencesWindow> window;
  const StationPreferencePages* stationPages = nullptr;
  QPointer<GatewayPreferences> gateway;
  QPointer<QAction> speechItem;  // View › Speech
  MapsSubsystem* maps = nullptr;

 private:
  OrbitController& orbit_;
};

}  // namespace zm
