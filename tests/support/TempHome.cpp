#include "tests/support/TempHome.h"

#include <QDir>

#include <cstdlib>

namespace zm::test {
namespace {
const char* const kVars[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                             "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "XDG_DOCUMENTS_DIR"};
}

TempHome::TempHome() {
  for (const char* v : kVars) {
    const char* old = std::getenv(v);
    wasSet_[v] = old != nullptr;
    if (old) saved_[v] = old;
  }
  const QString home = dir_.path();
  const auto set = [](const char* name, const QString& value) {
    QDir().mkpath(value);
    setenv(name, value.toLocal8Bit().constData(), 1);
  };
  set("HOME", home);
  set("XDG_CONFIG_HOME", home + "/.config");
  set("XDG_DATA_HOME", home + "/.local/share");
  set("XDG_STATE_HOME", home + "/.local/state");
  set("XDG_CACHE_HOME", home + "/.cache");
  set("XDG_DOCUMENTS_DIR", home + "/Documents");
  unsetenv("XDG_RUNTIME_DIR");
}

TempHome::~TempHome() {
  for (const char* v : kVars) {
    if (wasSet_[v]) {
      setenv(v, saved_[v].c_str(), 1);
    } else {
      unsetenv(v);
    }
  }
}

}  // namespace zm::test
