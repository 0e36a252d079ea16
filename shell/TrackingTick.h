#pragma once
// The tracking tick: once per heartbeat, on the main queue, it turns the main satellite's latest
// orbit results into station actions (AOS and LOS, tuning and pre-tuning, the Doppler shifts of the
// selected channel, warnings, the rotor, the heartbeat rate). With it the start of a satellite's next
// pass cycle and the hand-over to a new main satellite.

#include "shell/ShellContext.h"
#include "shell/ports/RadioPort.h"
#include "shell/ports/RotorPort.h"
#include "shell/ports/SpeechPort.h"
#include "shell/ports/StatusDisplayPort.h"

#include <functional>

namespace zm {

class Defaults;

// Settings group in which each satellite's selected channel index is kept under its name.
inline constexpr const char* kSelectedChannelGroup = "selected_channel";
inline constexpr const char* kSatChangedNotification = "com.brambleworks.satellite_sat_changed";

class TrackingTick {
 public:
  TrackingTick(ShellContext& context, StatusDisplayPort& status, RadioPort& radio, RotorPort& rotor, SpeechPort& speech,
               Defaults& defaults);

  // checkVisibility: the tick for the satellite (may be null).
  void checkVisibility(const SatellitePtr& sat);
  // startNewSatCycle: prepares the satellite for its next pass.
  void startNewSatCycle(const SatellitePtr& sat);
  // handleNewSatellite: makes the satellite the tracked one and tells the outside world; null (no main
  // satellite) clears the panels' name and channels.
  void handleNewSatellite(const SatellitePtr& sat);

  // Wired by the owner: the heartbeat rate (MainLoop) and the end of a pass (selection).
  std::function<void(const SatellitePtr& sat)> adjustTimer;
  std::function<void(const SatellitePtr& ended, const SatellitePtr& next, bool byTrackList)> endSat;
  // Posts the satellite-changed notification; the session bus unless replaced (tests).
  std::function<void(const QString& satName, const QString& channelName)> postSatChanged;

 private:
  void storeDoppler(const ChannelObject* channel, double satVelocity);
  bool setAos(SatelliteObject& sat, bool on);

  ShellContext& context_;
  StatusDisplayPort& status_;
  RadioPort& radio_;
  RotorPort& rotor_;
  SpeechPort& speech_;
  Defaults& defaults_;
};

}  // namespace zm
