#pragma once
// A shell of its own on fake ports, built as the composition builds the real one: the shared core
// first, then the ports, then the shell. Its calls into the ports go to the log when one is given.

#include "shell/AppShell.h"
#include "tests/support/FakePorts.h"

namespace zm::test {

struct FakeShell {
  explicit FakeShell(CallLog* log = nullptr, AppPaths paths = AppPaths::standard())
      : core(std::move(paths)), radio(log), rotor(log), shell(core, ShellPorts{radio, rotor}) {}

  ShellCore core;
  FakeRadioPort radio;
  FakeRotorPort rotor;
  AppShell shell;
};

}  // namespace zm::test
