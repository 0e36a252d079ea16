#pragma once
// Skips a test with a clear reason when the environment lacks what it needs; under scripts/test
// (dbus-run-session, xvfb-run) everything is there and the tests run for real.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace zm::test {

inline bool haveSessionBus() {
  const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return a && *a;
}

inline bool haveDisplay() {
  const char* d = std::getenv("DISPLAY");
  return d && *d;
}

// Path of a built program (zelmora, selenar, harkbox).
inline std::string programPath(const std::string& name) { return std::string(ZM_BINARY_DIR) + "/bin/" + name; }

}  // namespace zm::test

#define ZM_REQUIRE_SESSION_BUS()                                                              \
  do {                                                                                        \
    if (!::zm::test::haveSessionBus())                                                        \
      GTEST_SKIP() << "needs a D-Bus session bus (run under scripts/test or dbus-run-session)"; \
  } while (0)
