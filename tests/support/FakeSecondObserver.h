#pragma once
// A recorder of where the predictions' second observer goes besides them (the maps' marker), shared
// by the tests: each change is kept in order and written into a CallLog when one is given.

#include "orbit/control/SecondObserverListener.h"
#include "tests/support/FakePorts.h"

#include <utility>
#include <vector>

namespace zm::test {

class FakeSecondObserverListener : public SecondObserverListener, FakePortLog {
 public:
  explicit FakeSecondObserverListener(CallLog* log = nullptr) : FakePortLog(log) {}

  std::vector<std::pair<bool, int>> marker;  // show, index of each change

  void secondaryObserverChanged(bool show, int index) override {
    marker.push_back({show, index});
    add("secondaryObserverChanged:" + recordedYesNo(show) + ":" + std::to_string(index));
  }
};

}  // namespace zm::test
