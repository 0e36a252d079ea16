/*
 * Passes the controller's display calls on to the panels that exist at that moment. Each call that
 * needs a panel copies the guarded pointers through windows() and gives up the lock before it
 * touches a widget, so a panel may call back in here without blocking on the mutex. The slider,
 * error count and beacon calls move to the main queue when they come from another thread. The
 * remaining panel calls act on the calling thread, which must therefore be the widget's own.
 */
#include "station/ui/StationPanelViews.h"

#include "maps/ui/BWCompassView.h"
#include "platform/dispatch/MainQueue.h"
#include "shell/AppShell.h"
#include "station/control/StationController.h"
#include "station/ui/BearingPanel.h"
#include "station/ui/RadioPreferences.h"
#include "station/ui/RotorPanel.h"
#include "station/ui/StationPreferences.h"
#include "station/ui/VFOPanel.h"

#include <QApplication>
#include <QThread>

namespace zm {

namespace {

// Widget work from another thread goes to the main queue; a panel gone by then is skipped.
void onMain(const QPointer<VFOPanel>& panel, std::function<void(VFOPanel&)> fn) {
  if (!panel) return;
  // On the panel's own thread the work is done when the call returns; from another thread it is
  // only queued, and the caller cannot count on its effect yet.
  if (QThread::currentThread() == panel->thread()) {
    fn(*panel);
    return;
  }
  // The QPointer is captured by copy and tested again at the run, because the panel can be
  // destroyed between the post and that moment.
  mainQueue().post([panel, fn = std::move(fn)] {
    if (panel) fn(*panel);
  });
}

}  // namespace

// Only the radio page is kept, because the hot-plug watch hangs on it.
void StationPanelViews::placePreferences(const StationPreferencePages& pages) {
  std::lock_guard<std::mutex> lock(mutex_);
  windows_.radioPage = pages.radio;
}

// Placing again replaces the earlier panels, and null empties a place.
void StationPanelViews::placePanels(VFOPanel* vfo, RotorPanel* rotor) {
  std::lock_guard<std::mutex> lock(mutex_);
  windows_.vfo = vfo;
  windows_.rotor = rotor;
}

void StationPanelViews::placeBearing(BearingPanel* bearing) {
  std::lock_guard<std::mutex> lock(mutex_);
  windows_.compass = bearing ? bearing->compass() : nullptr;
}

// The pointers are copied under one lock, so a caller that uses two of them sees one consistent
// set.
StationPanelViews::Windows StationPanelViews::windows() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return windows_;
}

// Without a panel the call is dropped. Nothing is kept for a panel placed later, which shows its
// own start state until the next call.
void StationPanelViews::radioLight(StationLight light) {
  if (const auto vfo = windows().vfo) vfo->setLight(light);
}

void StationPanelViews::rotorLight(StationLight light) {
  if (const auto rotor = windows().rotor) rotor->setLight(light);
}

void StationPanelViews::sMeter(int value) {
  if (const auto vfo = windows().vfo) vfo->setSMeter(value);
}

void StationPanelViews::updateRate(const QString& text) {
  if (const auto vfo = windows().vfo) vfo->setRate(text);
}

void StationPanelViews::radioSwitch(bool on, const QString& toolTip) {
  if (const auto vfo = windows().vfo) vfo->setConnected(on, toolTip);
}

void StationPanelViews::rotorSwitch(bool on, const QString& toolTip) {
  if (const auto rotor = windows().rotor) rotor->setConnected(on, toolTip);
}

// The moon companion's rotation shows its target on the compass.
void StationPanelViews::compass(double az, double el, double distance, const QString& title) {
  if (const auto compass = windows().compass) compass->displayHUDCompass(az, el, distance, title);
}

// A program with only a QCoreApplication has no widget layer to beep with; the cast then gives
// null.
void StationPanelViews::beep() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}

void StationPanelViews::vfoPanel(SatelliteObject& sat) {
  if (const auto vfo = windows().vfo) vfo->updateVFOPanel(sat);
}

// The rotor tab and the compass: the satellite as target, the read-back as the rotor's pointer.
void StationPanelViews::rotorPanel(SatelliteObject& sat) {
  // One copy serves the tab and the compass, and one state feeds both, so they show the same
  // read-back.
  const Windows w = windows();
  if (!w.rotor && !w.compass) return;
  const RotorPanelState state = rotorPanelState(sat.name(), station_.shell().state.getSiteRec(),
                                                station_.rotorsFlipped(), station_.shouldDoReadBack());
  if (w.rotor) w.rotor->showState(state);
  if (!w.compass) return;
  w.compass->displayHUDCompass(sat.azimuthDegs, sat.elevationDegs, sat.satRange, state.compassTitle);
  w.compass->displayHUDRotor(state.markerAzimuth, state.markerElevation);
}

// While the moon companion points the rotor: the moon as target, the read-back as the rotor's pointer.
void StationPanelViews::moonRotorPanel(double az, double el, double range) {
  // There is no satellite object for the moon, so the name is fixed and the target's position
  // comes from the arguments.
  const Windows w = windows();
  if (!w.rotor && !w.compass) return;
  const RotorPanelState state = rotorPanelState(QStringLiteral("Moon"), station_.shell().state.getSiteRec(),
                                                station_.rotorsFlipped(), station_.shouldDoReadBack());
  if (w.rotor) w.rotor->showState(state);
  if (!w.compass) return;
  w.compass->displayHUDCompass(az, el, range, state.compassTitle);
  w.compass->displayHUDRotor(state.markerAzimuth, state.markerElevation);
}

void StationPanelViews::resetVFOSlider() {
  onMain(windows().vfo, [](VFOPanel& vfo) { vfo.resetVFOSlider(); });
}

// The count is captured by value, since the work may run after this call has returned.
void StationPanelViews::showRadioErrors(int errors) {
  onMain(windows().vfo, [errors](VFOPanel& vfo) { vfo.showRadioErrors(errors); });
}

void StationPanelViews::turnBeaconSwitchOff() {
  onMain(windows().vfo, [](VFOPanel& vfo) { vfo.turnBeaconSwitchOff(); });
}

// Without the zm:: the name would mean this member, which takes no argument.
void StationPanelViews::stopSerialNotifications() { zm::stopSerialNotifications(windows().radioPage); }

}  // namespace zm
