#pragma once
// The signals that end a program in order (a stop request, Ctrl-C, a closed terminal or ended session),
// and a started program that gets them with their default handling whatever this runner ignores.

#include <QProcess>

#include <signal.h>

namespace zm::test {

struct TerminationSignal {
  int number;
  const char* name;
};

inline constexpr TerminationSignal kTerminationSignals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};

// A runner started under nohup passes SIGHUP on ignored; the program would then rightly keep ignoring it.
inline void withDefaultSignals(QProcess& process) {
  process.setChildProcessModifier([] {
    for (const TerminationSignal& s : kTerminationSignals) ::signal(s.number, SIG_DFL);
  });
}

}  // namespace zm::test
