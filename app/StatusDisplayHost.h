#pragma once
// Where the shell reaches the main window's status display: built before the shell, it forwards to
// the main window, the Track List and the station's tabs once the composition places them, and does
// nothing before that or once the composition forgets them at shut-down (the left mouse button then
// counts as up). Main queue.

#include "shell/ports/StatusDisplayPort.h"

#include <QPointer>

namespace zm {

class MainWindow;
class RotorPanel;
class TrackListSubsystem;
class VFOPanel;

class StatusDisplayHost final : public StatusDisplayPort {
 public:
  void fillChannelPopup(const QStringList& titles, int selected) override;
  void displayStatus(SatelliteObject* mainSat, bool prefsWork) override;
  // The main window's, then the radio and rotor tabs'.
  void displaySatName(SatelliteObject* sat) override;
  void showMapStatus(const QString& text, bool arrowRed, bool arrowGreen) override;
  void updateTrackList() override;
  bool leftMouseButtonDown() override;

  // Placed by the composition.
  QPointer<MainWindow> window;
  TrackListSubsystem* trackList = nullptr;
  QPointer<VFOPanel> vfoPanel;
  QPointer<RotorPanel> rotorPanel;
};

}  // namespace zm
