#pragma once
// What one test process owns alone, so that any number of test processes run side by side: a private
// session bus daemon (well-known bus names, the programs the tests start) and a home with its own XDG
// folders (settings, logs, the runtime folder). ctest runs each test case as a process of its own, so
// each test case gets its own. Children inherit both: programs a test starts and the test binary run
// again as a child (SelfProcess.h), which keeps its parent's (also when the parent removed the bus
// address on purpose).

#include <string>
#include <sys/types.h>

namespace zm::test {

class ProcessSession {
 public:
  // Sets up before any Qt object exists; with listOnly (test discovery) sets up nothing.
  explicit ProcessSession(bool listOnly);
  ~ProcessSession();
  ProcessSession(const ProcessSession&) = delete;
  ProcessSession& operator=(const ProcessSession&) = delete;

  // Both empty when this process inherited its parent's session or set up none.
  const std::string& busAddress() const { return busAddress_; }
  const std::string& home() const { return home_; }

 private:
  bool startBus();

  pid_t busPid_ = -1;
  std::string busAddress_;
  std::string home_;
};

}  // namespace zm::test
