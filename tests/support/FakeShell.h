#pragma once
// A shell of its own on fake ports, built as the composition builds the real one: the shared core
// first, then the ports, then the shell. Its calls into the ports go to the log when one is given.

#include "shell/AppShell.h"
#include "orbit/control/OrbitAttach.h"
#include "orbit/control/OrbitController.h"
#include "tests/support/FakePorts.h"

namespace zm::test {

struct FakeShell {
  explicit FakeShell(CallLog* log = nullptr, AppPaths paths = AppPaths::standard())
      : core(std::move(paths)),
        radio(log),
        rotor(log),
        orbit(core.app),
        catalogue(&orbit.cataloguePort()),
        maps(log),
        stationStart(log),
        windowsStart(log),
        contactsStart(log),
        preferences(log),
        speech(log),
        elementUpdates(log),
        shell(core, ShellPorts{radio, rotor, catalogue, maps, stationStart, windowsStart, contactsStart, preferences,
                               speech, elementUpdates}) {
    attachOrbitToShell(orbit, shell);
  }

  ShellCore core;
  FakeRadioPort radio;
  FakeRotorPort rotor;
  OrbitController orbit;
  FakeCataloguePort catalogue;  // the real catalogue's
  FakeMapsPort maps;
  FakeStationStartPort stationStart;
  FakeWindowsStartPort windowsStart;
  FakeContactsStartPort contactsStart;
  FakePreferencesPort preferences;
  FakeSpeechPort speech;
  FakeElementUpdatesPort elementUpdates;
  AppShell shell;
};

}  // namespace zm::test
