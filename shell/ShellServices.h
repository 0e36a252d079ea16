#pragma once
// The shell's own services: saved locations, announcements and spoken warnings, the pass script,
// the repeater gateway and screenshot upload, and the data-file and version updates (their notices
// go to the core's notifications). They are built on the shared core before the shell, to which they
// provide the speech port, with the ports they call (the maps' picture, the rotor, the preferences'
// views); attachShellServices then fills the shell's slots with them and hands them what they ask of
// the built shell (the settings' save).

#include "shell/Announcements.h"
#include "shell/AnnouncementsSpeechPort.h"
#include "shell/DataUpdates.h"
#include "shell/Gateway.h"
#include "shell/Locations.h"
#include "shell/ShellCore.h"
#include "shell/ports/MapsPort.h"
#include "shell/ports/RotorPort.h"
#include "shell/ports/ServiceViewsPort.h"

#include <array>
#include <atomic>
#include <memory>

namespace zm {

class AppShell;
class Sound;
class Speech;

// What the services call of the other providers.
struct ServicesPorts {
  MapsPort& maps;            // the shown map for the gateway's screenshot
  RotorPort& rotor;          // the turn to the rising point before a pass
  ServiceViewsPort& views;   // the preferences' switches, voice menu and saved locations
};

class ShellServices {
 public:
  ShellServices(ShellCore& core, ServicesPorts ports);
  ~ShellServices();

  // Creates the synthesizer with the selected voice and loads the five sounds (main thread); the
  // voice menu shows it.
  void setUpSpeech();
  // The voice menu's choice by display name; an unknown name stores an empty identifier.
  void voicesPopUpChanged(const QString& title);
  // The pass script's AOS and LOS handler.
  void passScript(bool visible, SatelliteObject* sat);
  // The version check (from the menu or at start-up), on the download queue.
  void checkForUpdates(bool calledFromMenu);
  void checkForUpdatedFiles();
  // Ends the data-file and version requests in flight and refuses later ones (at quit).
  void cancelDownloads() {
    if (http) http->cancel();
  }

  SpeechPort& speechPort() { return speechPort_; }
  ServiceViewsPort& views() { return views_; }

  ShellCore& core;
  Locations locations;
  Gateway gateway;
  Announcements announcements;
  // Shared with the download queue's tasks, which may still run when the services are gone.
  std::shared_ptr<HttpClient> http;
  VersionCheck versionCheck;

 private:
  // Cleared by the destructor: replies of downloads still under way are then dropped.
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
  ServiceViewsPort& views_;
  AnnouncementsSpeechPort speechPort_{announcements};
  std::unique_ptr<Speech> speech_;
  std::array<std::unique_ptr<Sound>, 5> sounds_;
};

void attachShellServices(AppShell& shell, ShellServices& services);

}  // namespace zm
