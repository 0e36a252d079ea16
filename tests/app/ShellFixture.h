#pragma once
// A shell without windows on virtual time: the shared state, the queues and a recorder for each port
// and for the user notifications, so that a test sees which station, speech and view calls the shell
// (and the catalogue's views) make and with what. The status display's recorder also reaches the
// composition's status host, in which a test places the windows it builds.

#include "app/StatusDisplayHost.h"
#include "shell/AppShell.h"
#include "app/CatalogueHost.h"
#include "orbit/control/OrbitController.h"
#include "orbit/model/ProgramTime.h"
#include "platform/defaults.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/VirtualScheduler.h"
#include "tests/support/FakeCatalogueListener.h"
#include "tests/support/FakeShell.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zm::test {

// A satellite with one channel, placed by hand.
inline SatellitePtr satWithChannel(const QString& name, double downlinkMhz = 145.96, double uplinkMhz = 435.25,
                                   double beaconMhz = 0.0, const QString& channelName = "FM") {
  auto sat = std::make_shared<SatelliteObject>(name);
  auto channel = std::make_shared<ChannelObject>(channelName);
  channel->downlink = downlinkMhz;
  channel->uplink = uplinkMhz;
  channel->beacon = beaconMhz;
  sat->setModes({channel});
  sat->numberOfActiveChannels = 1;
  return sat;
}

// A shell on a virtual clock with a private home and settings file; nothing fires until the test
// advances the clock.
class ShellTest : public ::testing::Test {
 protected:
  ShellTest() {
    setScheduler(&clock);
    core = std::make_unique<ShellCore>();
    defaults = &core->defaults;
    fakeRadio.vfo = &core->state.mVFO();
    fakeCatalogueViews.real = &catalogueHost;
    orbit = std::make_unique<OrbitController>(core->app, catalogueHost, fakeCatalogueViews);
    fakeCatalogue.real = &orbit->cataloguePort();
    fakeStatusDisplay.real = &statusHost;
    recordNotifications(core->notifications, calls);
    useShell(ports(fakeRadio, fakeRotor));
  }
  ~ShellTest() override {
    shell->loop.stopTimers();
    shell->drainQueues();
    mainQueue().pump();
    catalogueHost.shell = nullptr;
    shell.reset();
    mainQueue().pump();
    orbit.reset();
    core.reset();
    setScheduler(nullptr);
  }

  // The given radio and rotor ports with the fixture's fakes of the others.
  ShellPorts ports(RadioPort& radio, RotorPort& rotor) {
    return ShellPorts{radio, rotor, fakeCatalogue, fakeMaps, fakeStationStart, fakeWindowsStart, fakeContactsStart, fakePreferences,
                      fakeSpeech, fakeElementUpdates, fakeStatusDisplay};
  }

  // Builds the shell again on the same core with other ports: a real station's, or a test's own.
  void useShell(ShellPorts ports) {
    if (shell) {
      shell->drainQueues();
      catalogueHost.shell = nullptr;
      shell.reset();
    }
    shell = std::make_unique<AppShell>(*core, ports);
    catalogueHost.shell = shell.get();
    shell->tick.postSatChanged = [this](const QString& sat, const QString& channel) {
      calls.add("satChanged:" + sat.toStdString() + ":" + channel.toStdString());
    };
  }

  OrbitController& orbitController() { return *orbit; }

  // Runs the calculation queues and the main queue dry.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      shell->drainQueues();
      mainQueue().pump();
    }
  }

  TempHome home;
  VirtualScheduler clock;
  CallLog calls;
  StatusDisplayHost statusHost;  // forgets a window when it goes; a test clears a Track List it placed
  FakeRadioPort fakeRadio{&calls};
  FakeRotorPort fakeRotor{&calls};
  FakeCataloguePort fakeCatalogue;  // the real catalogue's, unless a test replaces its pass search
  FakeMapsPort fakeMaps{&calls};
  FakeStationStartPort fakeStationStart{&calls};
  FakeWindowsStartPort fakeWindowsStart{&calls};
  FakeContactsStartPort fakeContactsStart{&calls};
  FakePreferencesPort fakePreferences{&calls};
  FakeSpeechPort fakeSpeech{&calls};
  FakeElementUpdatesPort fakeElementUpdates{&calls};
  CatalogueHost catalogueHost;  // the composition's: the catalogue reaches this shell and the views a test places
  FakeCatalogueViews fakeCatalogueViews{&calls};
  FakeServiceViewsPort fakeServiceViews{&calls};  // for the services a test builds on the core
  FakeStatusDisplayPort fakeStatusDisplay{&calls};
  std::unique_ptr<ShellCore> core;
  std::unique_ptr<OrbitController> orbit;  // the catalogue, built on the core as the composition builds it
  std::unique_ptr<AppShell> shell;
  Defaults* defaults = nullptr;  // the controller's
};

}  // namespace zm::test
