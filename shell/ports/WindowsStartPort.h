#pragma once
// What the windows offer the start-up: the Track List's rows and its start, the second observer of
// the predictions, the maps' country lines, start and sun shadow, the main window brought to the
// front and the start-up's alerts. Before the windows are placed there is nothing to show: each call
// but an alert then does nothing. Main queue.

#include <QString>
#include <QStringList>

namespace zm {

class WindowsStartPort {
 public:
  virtual ~WindowsStartPort() = default;

  // The saved Track List into the catalogue's rows.
  virtual void loadTrackList() = 0;
  virtual void setupSecondObserver() = 0;
  virtual void readCountryBoundaries() = 0;
  // The Track List, then the maps, start showing.
  virtual void startMapsAndTrackList() = 0;
  // The maps leave out the sun's shadow while the start-up's element update may run.
  virtual void inhibitSunShadow(bool inhibit) = 0;
  virtual void bringWindowToFront() = 0;
  // An alert (message, informative text, buttons); the index of the button chosen.
  virtual int runAlert(const QString& message, const QString& informative, const QStringList& buttons) = 0;
};

}  // namespace zm
