// The map timer runs only with a map: the task registered before the loop starts runs from the start,
// one registered later starts its timer at once, and neither does work before start-up completes or
// while the program quits; a null task stops the timer.

#include "tests/app/ShellFixture.h"

#include <atomic>

namespace zm::test {
namespace {

class MapTimerTest : public ShellTest {
 protected:
  MapTimerTest() {
    shell->hooks.mapTask = nullptr;
    shell->state.setProgramRunning(true);
  }
  std::function<void()> counter() {
    return [this] { ++runs; };
  }
  std::atomic<int> runs{0};
};

TEST_F(MapTimerTest, NoMapNoTimer) {
  shell->loop.startTimers(0.1, 0.1);
  clock.advance(1.0);
  EXPECT_FALSE(shell->loop.mapTimerRunning());
}

TEST_F(MapTimerTest, RegisteredBeforeTheStartItRunsAtTheDrawRateOnceStartUpIsComplete) {
  shell->loop.registerMapTask(counter());
  EXPECT_FALSE(shell->loop.mapTimerRunning());  // the loop has not started
  shell->loop.startTimers(0.5, 0.1);
  EXPECT_TRUE(shell->loop.mapTimerRunning());
  clock.advance(2.0);
  EXPECT_EQ(runs, 0);  // start-up not complete
  shell->state.setStartUpComplete(true);
  clock.advance(2.0);
  EXPECT_EQ(runs, 4);  // every 0.5 s

  // A new draw rate re-arms it.
  shell->loop.changeDrawRate(10.0);
  runs = 0;
  clock.advance(1.0);
  EXPECT_GE(runs, 10);
  EXPECT_LE(runs, 11);

  shell->state.setProgramQuitting(true);
  runs = 0;
  clock.advance(1.0);
  EXPECT_EQ(runs, 0);
}

TEST_F(MapTimerTest, RegisteredAfterTheStartTheTimerStartsAtOnceAndANullTaskStopsIt) {
  shell->state.setStartUpComplete(true);
  shell->loop.startTimers(0.25, 0.1);
  EXPECT_FALSE(shell->loop.mapTimerRunning());
  shell->loop.registerMapTask(counter());
  EXPECT_TRUE(shell->loop.mapTimerRunning());
  clock.advance(1.0);
  EXPECT_EQ(runs, 5);  // at once, then every 0.25 s

  // Replacing the task keeps one timer.
  std::atomic<int> other{0};
  shell->loop.registerMapTask([&other] { ++other; });
  runs = 0;
  clock.advance(1.0);
  EXPECT_EQ(runs, 0);
  EXPECT_GE(other, 4);

  shell->loop.registerMapTask(nullptr);
  EXPECT_FALSE(shell->loop.mapTimerRunning());
  EXPECT_FALSE(static_cast<bool>(shell->hooks.mapTask));
  other = 0;
  clock.advance(1.0);
  EXPECT_EQ(other, 0);
}

}  // namespace
}  // namespace zm::test
