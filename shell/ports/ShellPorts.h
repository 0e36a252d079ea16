#pragma once
// The ports the shell calls its providers through, one reference each, handed to AppShell at its
// construction: a provider the composition does not hand over is a compile error, not a log line.
//
// Adding a port: declare it in its own header here (a pure abstract class named for what it offers,
// methods named as the shell calls them, only model and Qt value types in its signatures, no data);
// add a reference below; have the provider implement it (or a small adapter beside the provider, as
// the station's StationPorts.h does) and build the provider on ShellCore before the shell; hand it
// over in app/Composition.cpp; pass it by reference to the shell classes that call it and call it
// directly (no empty check). For the tests, add a recorder to tests/support/FakePorts.h writing into
// the tests' CallLog, and hand it over in tests/support/FakeShell.h and in ShellTest's constructor
// (tests/app/ShellFixture.h).

#include "shell/ports/CataloguePort.h"
#include "shell/ports/ElementUpdatesPort.h"
#include "shell/ports/MapsPort.h"
#include "shell/ports/ContactsStartPort.h"
#include "shell/ports/PreferencesPort.h"
#include "shell/ports/RadioPort.h"
#include "shell/ports/RotorPort.h"
#include "shell/ports/StationStartPort.h"
#include "shell/ports/WindowsStartPort.h"
#include "shell/ports/SpeechPort.h"
#include "shell/ports/StatusDisplayPort.h"

namespace zm {

struct ShellPorts {
  RadioPort& radio;
  RotorPort& rotor;
  CataloguePort& catalogue;
  MapsPort& maps;
  StationStartPort& stationStart;
  WindowsStartPort& windowsStart;
  ContactsStartPort& contactsStart;
  PreferencesPort& preferences;
  SpeechPort& speech;
  ElementUpdatesPort& elementUpdates;
  StatusDisplayPort& statusDisplay;
};

}  // namespace zm
