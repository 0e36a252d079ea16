#pragma once
// The start-up ports of the providers built after the shell: the station's pages and bearing window,
// the windows (main window, Track List, orbit tool windows, maps) and the contacts' reference data.
// The composition builds these hosts before the shell and points them at the views as it places them,
// and forgets the views in its shut-down before destroying them; until then a call has nothing to do.

#include "shell/ports/ContactsStartPort.h"
#include "shell/ports/StationStartPort.h"
#include "shell/ports/WindowsStartPort.h"

#include <memory>

namespace zm {

class AppShell;
class BearingPanel;
class Defaults;
class MainWindow;
class OrbitToolWindows;
class StationController;
class TrackListSubsystem;
struct ContactsSubsystem;
struct MapsSubsystem;
struct StationPreferencePages;

class StationStartHost final : public StationStartPort {
 public:
  StationStartHost(StationController& station, Defaults& defaults) : station_(station), defaults_(defaults) {}

  void refreshSerialPorts() override;
  void registerDistributedNotifications() override;
  void updateRadioPrefsPanel() override;
  void openRadioAndRotor() override;

  // Placed by the composition.
  const StationPreferencePages* pages = nullptr;
  BearingPanel* bearing = nullptr;

 private:
  StationController& station_;
  Defaults& defaults_;
};

class WindowsStartHost final : public WindowsStartPort {
 public:
  void loadTrackList() override;
  void setupSecondObserver() override;
  void readCountryBoundaries() override;
  void startMapsAndTrackList() override;
  void inhibitSunShadow(bool inhibit) override;
  void bringWindowToFront() override;
  int runAlert(const QString& message, const QString& informative, const QStringList& buttons) override;

  // Placed by the composition.
  MainWindow* window = nullptr;
  TrackListSubsystem* trackList = nullptr;
  OrbitToolWindows* orbitTools = nullptr;
  MapsSubsystem* maps = nullptr;
};

// The reference data are built by their start-up step into the composition's slot for them.
class ContactsStartHost final : public ContactsStartPort {
 public:
  ContactsStartHost(std::unique_ptr<ContactsSubsystem>& contacts, WindowsStartPort& alerts)
      : contacts_(contacts), alerts_(alerts) {}

  void loadRejectedPrefixes() override;
  void startReferenceData() override;

  // Set once the shell is built.
  AppShell* shell = nullptr;

 private:
  std::unique_ptr<ContactsSubsystem>& contacts_;
  WindowsStartPort& alerts_;
};

}  // namespace zm
