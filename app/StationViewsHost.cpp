/*
 * Relays the station controller's display calls to the placed views, on the caller's own thread
 * and with the arguments unchanged. Each method loads the atomic pointer once, so its check and
 * its call agree even if place() runs meanwhile. A call made while no views are placed is dropped,
 * not stored, so newly placed views show nothing until the next call.
 */
#include "app/StationViewsHost.h"

namespace zm {

void StationViewsHost::radioLight(StationLight light) {
  if (StationViews* views = views_) views->radioLight(light);
}

void StationViewsHost::rotorLight(StationLight light) {
  if (StationViews* views = views_) views->rotorLight(light);
}

void StationViewsHost::sMeter(int value) {
  if (StationViews* views = views_) views->sMeter(value);
}

void StationViewsHost::updateRate(const QString& text) {
  if (StationViews* views = views_) views->updateRate(text);
}

void StationViewsHost::radioSwitch(bool on, const QString& toolTip) {
  if (StationViews* views = views_) views->radioSwitch(on, toolTip);
}

void StationViewsHost::rotorSwitch(bool on, const QString& toolTip) {
  if (StationViews* views = views_) views->rotorSwitch(on, toolTip);
}

void StationViewsHost::compass(double az, double el, double distance, const QString& title) {
  if (StationViews* views = views_) views->compass(az, el, distance, title);
}

void StationViewsHost::beep() {
  if (StationViews* views = views_) views->beep();
}

// The satellite goes on by reference, so it must stay alive until the views return.
void StationViewsHost::vfoPanel(SatelliteObject& sat) {
  if (StationViews* views = views_) views->vfoPanel(sat);
}

void StationViewsHost::rotorPanel(SatelliteObject& sat) {
  if (StationViews* views = views_) views->rotorPanel(sat);
}

// Takes plain numbers where rotorPanel() takes a satellite, so the caller needs no satellite
// object for the moon.
void StationViewsHost::moonRotorPanel(double az, double el, double range) {
  if (StationViews* views = views_) views->moonRotorPanel(az, el, range);
}

void StationViewsHost::resetVFOSlider() {
  if (StationViews* views = views_) views->resetVFOSlider();
}

void StationViewsHost::showRadioErrors(int errors) {
  if (StationViews* views = views_) views->showRadioErrors(errors);
}

void StationViewsHost::turnBeaconSwitchOff() {
  if (StationViews* views = views_) views->turnBeaconSwitchOff();
}

// Has an effect only while views are placed, so at shut-down it must come before place(nullptr).
void StationViewsHost::stopSerialNotifications() {
  if (StationViews* views = views_) views->stopSerialNotifications();
}

}  // namespace zm
