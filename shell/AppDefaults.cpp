#include "shell/AppDefaults.h"

#include <memory>
#include <mutex>
#include <vector>

namespace zm {
namespace {
std::mutex gMutex;
std::unique_ptr<Defaults> gDefaults;
}  // namespace

Defaults& appDefaults() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (!gDefaults) gDefaults = std::make_unique<Defaults>(kZelmoraDomain);
  return *gDefaults;
}

void reopenAppDefaults() {
  std::lock_guard<std::mutex> lock(gMutex);
  // The old object is kept alive: callers may still hold a reference during a test's tear-down.
  static std::vector<std::unique_ptr<Defaults>> retired;
  if (gDefaults) retired.push_back(std::move(gDefaults));
  gDefaults = std::make_unique<Defaults>(kZelmoraDomain);
}

}  // namespace zm
