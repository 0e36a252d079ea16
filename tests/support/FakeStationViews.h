#pragma once
// The station controller's views as the tests see them: each call is written into its CallLog
// ("beep", "sMeter:10", "rotorLight:blue", "radioSwitch:YES:<tool tip>", "compass:Moon", ...) and
// handed on to the views it wraps when it wraps some (the station's windows, or the program's
// placed views) — all but the beep, which is only counted.

#include "station/control/StationAnnouncer.h"
#include "station/control/StationViews.h"
#include "tests/support/FakePorts.h"

#include <string>

namespace zm::test {

inline std::string recordedLight(StationLight light) {
  switch (light) {
    case StationLight::grey: return "grey";
    case StationLight::green: return "green";
    case StationLight::yellow: return "yellow";
    case StationLight::blue: return "blue";
  }
  return "?";
}

class RecordingStationViews final : public StationViews {
 public:
  explicit RecordingStationViews(StationViews* next = nullptr) : next_(next) {}

  // The views the calls go on to (nullptr: none); set before the controller calls.
  void wrap(StationViews* next) { next_ = next; }
  int beeps() const { return calls.count("beep"); }
  // The last call that starts with prefix ("sMeter:"), or "" when none came.
  std::string last(const std::string& prefix) const {
    const std::vector<std::string> all = calls.calls();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if (it->rfind(prefix, 0) == 0) return *it;
    return {};
  }

  CallLog calls;

  void radioLight(StationLight light) override {
    calls.add("radioLight:" + recordedLight(light));
    if (next_) next_->radioLight(light);
  }
  void rotorLight(StationLight light) override {
    calls.add("rotorLight:" + recordedLight(light));
    if (next_) next_->rotorLight(light);
  }
  void sMeter(int value) override {
    calls.add("sMeter:" + std::to_string(value));
    if (next_) next_->sMeter(value);
  }
  void updateRate(const QString& text) override {
    calls.add("updateRate:" + text.toStdString());
    if (next_) next_->updateRate(text);
  }
  void radioSwitch(bool on, const QString& toolTip) override {
    calls.add("radioSwitch:" + recordedYesNo(on) + ":" + toolTip.toStdString());
    if (next_) next_->radioSwitch(on, toolTip);
  }
  void rotorSwitch(bool on, const QString& toolTip) override {
    calls.add("rotorSwitch:" + recordedYesNo(on) + ":" + toolTip.toStdString());
    if (next_) next_->rotorSwitch(on, toolTip);
  }
  void compass(double az, double el, double distance, const QString& title) override {
    calls.add("compass:" + title.toStdString());
    if (next_) next_->compass(az, el, distance, title);
  }
  void beep() override { calls.add("beep"); }
  void vfoPanel(SatelliteObject& sat) override {
    calls.add("vfoPanel:" + sat.name().toStdString());
    if (next_) next_->vfoPanel(sat);
  }
  void rotorPanel(SatelliteObject& sat) override {
    calls.add("rotorPanel:" + sat.name().toStdString());
    if (next_) next_->rotorPanel(sat);
  }
  void moonRotorPanel(double az, double el, double range) override {
    calls.add("moonRotorPanel");
    if (next_) next_->moonRotorPanel(az, el, range);
  }
  void resetVFOSlider() override {
    calls.add("resetVFOSlider");
    if (next_) next_->resetVFOSlider();
  }
  void showRadioErrors(int errors) override {
    calls.add("showRadioErrors:" + std::to_string(errors));
    if (next_) next_->showRadioErrors(errors);
  }
  void turnBeaconSwitchOff() override {
    calls.add("turnBeaconSwitchOff");
    if (next_) next_->turnBeaconSwitchOff();
  }
  void stopSerialNotifications() override {
    calls.add("stopSerialNotifications");
    if (next_) next_->stopSerialNotifications();
  }

 private:
  StationViews* next_;
};

// The station's announcements, recorded as "announce:<text>:<sound>".
class RecordingStationAnnouncer final : public StationAnnouncer {
 public:
  void queueAnnouncement(const QString& text, int sound) override {
    calls.add("announce:" + text.toStdString() + ":" + std::to_string(sound));
  }

  CallLog calls;
};

}  // namespace zm::test
