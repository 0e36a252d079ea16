#pragma once
// The station as the shell's radio and rotor ports: each call goes to the controller, with what the
// shell does not hand over taken from the shared core (the main satellite, the site record, the
// settings) and the tabs' parts left out while no tab is attached.

#include "shell/ports/RadioPort.h"
#include "shell/ports/RotorPort.h"

namespace zm {

class StationController;

class StationRadioPort final : public RadioPort {
 public:
  explicit StationRadioPort(StationController& station) : station_(station) {}

  void calculateFrequencies(SatelliteObject& sat, VFORecord& vfo) override;
  void updateVFO(SatelliteObject& sat, bool changed) override;
  void updateVFOPanel(SatelliteObject& sat) override;
  void radioPollingWork(bool visible, int radioDriver, bool debug) override;
  void radioUpdateStats(bool reset) override;
  void drainRadioSerialQueue(bool on) override;
  bool betweenPassesEnabled() override;
  void loadTweaksForSat(SatelliteObject& sat) override;
  void saveTweaksForSat(SatelliteObject& sat) override;
  void resetVFOSlider() override;
  void showRadioErrors(int errors) override;
  void turnBeaconSwitchOff() override;
  int radioPortFileDescriptor() override;
  void bwsdrVFO(double up, double down, int mode, double tone, double ctone, bool changed) override;
  void broadcastVFO(double up, double down, int mode, double tone, double ctone) override;
  void radioError(const QString& where) override;
  void flashRadioBulbGreen() override;
  void stopRadioDriver(int radioDriver, bool debug) override;
  void stopSerialNotifications() override;

 private:
  StationController& station_;
};

class StationRotorPort final : public RotorPort {
 public:
  explicit StationRotorPort(StationController& station) : station_(station) {}

  void updateRotors(SatelliteObject& sat, bool debug) override;
  void updateRotorPanel(SatelliteObject& sat) override;
  void updateMoonRotorPanel() override;
  void parkRotorTask(bool evenIfSatIsVisible) override;
  void prepRotorTask() override;
  int rotorDriver() override;
  int rotorPortFileDescriptor() override;
  void closeRotorPorts(int rotorDriver, bool debug) override;

 private:
  StationController& station_;
};

}  // namespace zm
