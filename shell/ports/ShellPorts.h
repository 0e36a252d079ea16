#pragma once
// The ports the shell calls its providers through, one reference each, handed to AppShell at its
// construction: a provider the composition does not hand over is a compile error, not a log line.
//
// Adding a port: declare it in its own header here (a pure abstract class named for what it offers,
// methods named as the shell calls them, only model and Qt value types in its signatures, no data);
// add a reference below; have the provider implement it (or a small adapter beside the provider);
// hand it over in app/Composition.cpp; pass it by reference to the shell classes that call it and
// call it directly (no empty check); give tests/support/FakePorts.h a recorder for it and add it to
// fakePorts() there; then delete the ShellHooks members it replaces, their recordHooks lines and
// their entries in app/CompositionCheck.cpp.

#include "shell/ports/RadioPort.h"
#include "shell/ports/RotorPort.h"

namespace zm {

struct ShellPorts {
  RadioPort& radio;
  RotorPort& rotor;
};

}  // namespace zm
