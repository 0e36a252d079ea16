#pragma once
// What the shell shows in the main window's status display: the main satellite's name (also on the
// station's tabs) and its channel pop-up, the heartbeat's clock and version lines, the map's status
// text, the Track List's once-a-second refresh, and whether the left mouse button is held. Before the
// windows are placed there is nothing to show and the button counts as up. Main queue.

#include "orbit/model/SatelliteObject.h"

#include <QString>
#include <QStringList>

namespace zm {

class StatusDisplayPort {
 public:
  virtual ~StatusDisplayPort() = default;

  // Refills the channel pop-up with the titles and selects the index (-1 for none).
  virtual void fillChannelPopup(const QStringList& titles, int selected) = 0;
  // The heartbeat's status refresh: clock line, version line and satellite name; prefsWork also asks
  // for the CPU load, up-time and midnight countdown.
  virtual void displayStatus(SatelliteObject* mainSat, bool prefsWork) = 0;
  // The main satellite's name (nullptr: none), in the main window and the station's tabs.
  virtual void displaySatName(SatelliteObject* sat) = 0;
  // The map's status text; arrowRed / arrowGreen colour the arrow, "Sat?" is shown red.
  virtual void showMapStatus(const QString& text, bool arrowRed, bool arrowGreen) = 0;
  // The Track List's refresh.
  virtual void updateTrackList() = 0;
  // Whether the left mouse button is held (the time slider's click-without-drag check).
  virtual bool leftMouseButtonDown() = 0;
};

}  // namespace zm
