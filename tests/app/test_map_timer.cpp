// The map timer runs only with the maps placed: placed before the loop starts it runs from the start,
// placed later its timer starts at once, and neither does work before start-up completes or while the
// program quits; once the maps are going the timer stops.

#include "tests/app/ShellFixture.h"

namespace zm::test {
namespace {

class MapTimerTest : public ShellTest {
 protected:
  MapTimerTest() { shell->state.setProgramRunning(true); }
  std::atomic<int>& runs = fakeMaps.mapTasks;
};

TEST_F(MapTimerTest, NoMapNoTimer) {
  shell->loop.startTimers(0.1, 0.1);
  clock.advance(1.0);
  EXPECT_FALSE(shell->loop.mapTimerRunning());
  EXPECT_EQ(runs, 0);
}

TEST_F(MapTimerTest, PlacedBeforeTheStartItRunsAtTheDrawRateOnceStartUpIsComplete) {
  shell->loop.mapsPlaced(true);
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

TEST_F(MapTimerTest, PlacedAfterTheStartTheTimerStartsAtOnceAndStopsWhenTheMapsGo) {
  shell->state.setStartUpComplete(true);
  shell->loop.startTimers(0.25, 0.1);
  EXPECT_FALSE(shell->loop.mapTimerRunning());
  shell->loop.mapsPlaced(true);
  EXPECT_TRUE(shell->loop.mapTimerRunning());
  clock.advance(1.0);
  EXPECT_EQ(runs, 5);  // at once, then every 0.25 s

  // Placed again, one timer still.
  shell->loop.mapsPlaced(true);
  runs = 0;
  clock.advance(1.0);
  EXPECT_GE(runs, 4);
  EXPECT_LE(runs, 5);

  shell->loop.mapsPlaced(false);
  EXPECT_FALSE(shell->loop.mapTimerRunning());
  runs = 0;
  clock.advance(1.0);
  EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace zm::test
