#pragma once
// Runs this test binary again as a child with a gtest filter and extra environment, so that one test
// can check what another process sees (a second writer, a process without a session bus).

#include "platform/process.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace zm::test {

inline std::string selfPath() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  buf[n] = '\0';
  return buf;
}

// Environment values set to the empty string are removed for the child.
inline ProcessResult runSelf(const std::string& filter, const std::map<std::string, std::string>& env,
                             double timeoutSeconds = 30) {
  std::map<std::string, std::pair<bool, std::string>> saved;
  for (const auto& [k, v] : env) {
    const char* old = std::getenv(k.c_str());
    saved[k] = {old != nullptr, old ? old : ""};
    if (v.empty()) {
      unsetenv(k.c_str());
    } else {
      setenv(k.c_str(), v.c_str(), 1);
    }
  }
  ProcessResult r = runProcess({selfPath(), "--gtest_filter=" + filter}, timeoutSeconds);
  for (const auto& [k, s] : saved) {
    if (s.first) {
      setenv(k.c_str(), s.second.c_str(), 1);
    } else {
      unsetenv(k.c_str());
    }
  }
  return r;
}

}  // namespace zm::test
