#include "tests/maps/SceneFaults.h"

#include <set>
#include <string>

namespace {
std::set<std::string>& failing() {
  static std::set<std::string> names;
  return names;
}
}  // namespace

namespace zm {

// Asked by the scene library as this test binary compiles it (ZM_SCENE_FAULTS).
bool q3CallFails(const char* name) { return !failing().empty() && failing().count(name) > 0; }

namespace test {
void q3FailCallsNamed(const char* name) {
  if (!name)
    failing().clear();
  else
    failing().insert(name);
}
}  // namespace test

}  // namespace zm
