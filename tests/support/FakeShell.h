#pragma once
// A shell of its own on fake ports, built as the composition builds the real one: the shared core
// first, then the ports, then the shell. Its calls into the ports and its user notifications go to the
// log when one is given, and so do the catalogue's calls into its views; the catalogue's calls into
// the station go to this shell through the composition's host.

#include "shell/AppShell.h"
#include "app/CatalogueHost.h"
#include "orbit/control/OrbitController.h"
#include "tests/support/FakeCatalogueListener.h"
#include "tests/support/FakePorts.h"

namespace zm::test {

struct FakeShell {
  explicit FakeShell(CallLog* log = nullptr, AppPaths paths = AppPaths::standard())
      : core(std::move(paths)),
        radio(log),
        rotor(log),
        catalogueViews(log),
        orbit(core.app, catalogueHost, catalogueViews),
        catalogue(&orbit.cataloguePort()),
        maps(log),
        stationStart(log),
        windowsStart(log),
        contactsStart(log),
        preferences(log),
        speech(log),
        elementUpdates(log),
        statusDisplay(log),
        shell(core, ShellPorts{radio, rotor, catalogue, maps, stationStart, windowsStart, contactsStart, preferences,
                               speech, elementUpdates, statusDisplay}) {
    catalogueViews.real = &catalogueHost;
    catalogueHost.shell = &shell;
    if (log) recordNotifications(core.notifications, *log);
  }

  ShellCore core;
  FakeRadioPort radio;
  FakeRotorPort rotor;
  CatalogueHost catalogueHost;  // the composition's, placed on this shell
  FakeCatalogueViews catalogueViews;
  OrbitController orbit;
  FakeCataloguePort catalogue;  // the real catalogue's
  FakeMapsPort maps;
  FakeStationStartPort stationStart;
  FakeWindowsStartPort windowsStart;
  FakeContactsStartPort contactsStart;
  FakePreferencesPort preferences;
  FakeSpeechPort speech;
  FakeElementUpdatesPort elementUpdates;
  FakeStatusDisplayPort statusDisplay;
  AppShell shell;
};

}  // namespace zm::test
