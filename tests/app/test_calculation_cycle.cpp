// The calculation cycle: the main satellite every cycle and the others in turn, the refresh throttle,
// the coalescing of cycles while one waits, the status text, and the Sun and the Moon.

#include "tests/app/ShellFixture.h"

#include <atomic>
#include <future>

using namespace zm;
using zm::test::satWithChannel;

namespace {

// Runs real calculation cycles from the shell against a pass search that computes nothing and only
// logs its calls, so the tests read from one call log which satellites were worked on, in what
// order and with what look-ahead.
class CalculationCycleTest : public test::ShellTest {
 protected:
  void SetUp() override {
    // Logs "calc:name:days". The look-ahead is a double, which std::to_string prints with six
    // decimals, so an expected string must also be built from a floating-point constant; an int
    // would print without them and never match.
    fakeCatalogue.passSearch = [this](SatelliteObject& sat, double lookAhead, double, SiteRec&) {
      calls.add("calc:" + sat.name().toStdString() + ":" + std::to_string(lookAhead));
    };
  }
  // The flags are set before the catalogue and the tracked array are rebuilt from it. They are
  // never cleared here: a satellite leaves the list only because the new catalogue omits it.
  void setTracked(const std::vector<SatellitePtr>& sats) {
    for (const auto& s : sats) s->tracked = true;
    ASSERT_TRUE(shell->state.setCatalogue(sats));
    shell->selection.updateTrackedArray();
  }
  // Tells the satellites that take turns from the main one by look-ahead alone, so it needs
  // kCycledLookAheadDays to differ from kMainLookAheadDays.
  std::vector<std::string> cycled() {
    std::vector<std::string> names;
    std::string days(":");
    days += std::to_string(kCycledLookAheadDays);
    // The name starts after the five characters of "calc:". For "calc:B:..." the next colon is at
    // 6, so 6 - 5 = 1 character is taken, "B". A name holding a colon would be cut short.
    for (const auto& c : calls.calls())
      if (c.find(days) != std::string::npos) names.push_back(c.substr(5, c.find(':', 5) - 5));
    return names;
  }
};

}  // namespace

TEST_F(CalculationCycleTest, OtherSatellitesTakeTurnsAndSunAndMoonAreLeftOut) {
  auto main = satWithChannel("MAIN");
  auto a = satWithChannel("A");
  auto b = satWithChannel("B");
  auto sun = satWithChannel("Sun");
  // Lower case on purpose: leaving out the Moon must not depend on the case of its name.
  auto moon = satWithChannel("moon");
  shell->state.setMainSatObj(main);

  setTracked({main});
  EXPECT_EQ(shell->cycle.getNextCycleSat(), nullptr);
  setTracked({main, sun, moon});
  EXPECT_EQ(shell->cycle.getNextCycleSat(), nullptr);

  // The position survives the change of the list: the last look ended at position 3.
  setTracked({main, a, sun, b, moon});
  // Settling after each call lets that cycle finish; otherwise the next call would be merged into
  // the waiting one and the turns would not advance.
  for (int i = 0; i < 4; ++i) {
    shell->cycle.satCalcTask(true);
    settle();
  }
  // Counted from 0, position 3 is B. Moon and MAIN are then passed over to reach A, and Sun to
  // reach B again.
  EXPECT_EQ(cycled(), (std::vector<std::string>{"B", "A", "B", "A"}));
  EXPECT_EQ(calls.count("calc:MAIN:" + std::to_string(kMainLookAheadDays)), 4);
}

TEST_F(CalculationCycleTest, RefreshAtMostOnceASecondUnlessTheSliderAsks) {
  shell->state.setMainSatObj(satWithChannel("MAIN"));
  for (int i = 0; i < 10; ++i) {  // one second of 0.1 s ticks
    shell->cycle.satCalcTask(true);
    settle();
    clock.advance(0.1);
  }
  EXPECT_EQ(calls.count("updateTrackList"), 1);
  EXPECT_EQ(calls.count("updateHorizonView"), 1);
  shell->cycle.satCalcTask(false);  // the time slider
  settle();
  EXPECT_EQ(calls.count("updateTrackList"), 2);
  // The forced refresh came at 1.0 s, so at 1.5 s only half a second has passed and the count
  // stays 2. Measured from the first refresh at 0 s, it would already be due. At 2.0 s it is.
  clock.advance(0.5);
  shell->cycle.satCalcTask(true);
  settle();
  EXPECT_EQ(calls.count("updateTrackList"), 2);  // the forced refresh counts
  clock.advance(0.5);
  shell->cycle.satCalcTask(true);
  settle();
  EXPECT_EQ(calls.count("updateTrackList"), 3);
}

TEST_F(CalculationCycleTest, NoNewCycleIsQueuedWhileOneWaits) {
  shell->state.setMainSatObj(satWithChannel("MAIN"));
  // Hold the calculation queue so that cycles wait there.
  std::promise<void> release;
  // A shared future can be copied into the posted job, which a plain future cannot.
  std::shared_future<void> gate = release.get_future().share();
  shell->app.queue(AppController::Queue::satCalculations).post([gate] { gate.wait(); });
  shell->state.setVirtualTimeOffsetSeconds(0);
  for (int i = 0; i < 5; ++i) shell->cycle.satCalcTask(true);
  shell->state.setVirtualTimeOffsetSeconds(3600);
  shell->cycle.satCalcTask(true);  // still merged, but its time counts
  // Nothing queued behind the gate runs until this, so it must come before settling.
  release.set_value();
  settle();
  EXPECT_EQ(shell->cycle.cyclesRun(), 1);
  // Six calls were made: the first queued a cycle and the other five merged into it. That one
  // cycle uses the offset of the last call, 3600 s, not the 0 s in force when it was queued.
  EXPECT_EQ(shell->cycle.cyclesCoalesced(), 5);
  EXPECT_NEAR(shell->state.timeBaseSecs(), timeBase() + 3600, 1e-6);
  EXPECT_NEAR(shell->state.currentTime(), epochTime(timeBase() + 3600), 1e-9);
}

TEST_F(CalculationCycleTest, NothingWhileQuittingOrReloading) {
  shell->state.setMainSatObj(satWithChannel("MAIN"));
  shell->state.setProgramReloading(true);
  shell->cycle.satCalcTask(false);
  shell->cycle.sunCalcTask(true);
  // Reloading is cleared before quitting is raised, so each flag has to stop the cycle by itself.
  shell->state.setProgramReloading(false);
  shell->state.setProgramQuitting(true);
  shell->cycle.satCalcTask(false);
  settle();
  EXPECT_EQ(shell->cycle.cyclesRun(), 0);
  EXPECT_TRUE(calls.calls().empty());
}

TEST_F(CalculationCycleTest, SunFirstAloneThenWithTheMoon) {
  auto sun = satWithChannel("Sun");
  auto moon = satWithChannel("Moon");
  moon->tracked = true;
  ASSERT_TRUE(shell->state.setCatalogue({sun, moon}));
  shell->cycle.sunCalcTask(false);
  settle();
  // Comparing the whole log shows that the Moon was not calculated, though it is tracked, and that
  // the Sun's search came before the notice.
  EXPECT_EQ(calls.calls(), (std::vector<std::string>{"calc:Sun:" + std::to_string(kSunMoonLookAheadDays), "sunCalculated"}));
  calls.clear();
  shell->cycle.sunCalcTask(true);
  settle();
  EXPECT_TRUE(calls.has("calc:Moon:" + std::to_string(kSunMoonTrackedLookAheadDays)));
  EXPECT_TRUE(calls.has("sunCalculated"));
}

// The loader fills the catalogue, so the second task finds both bodies there. Two notices for one
// load show that the first task goes on to calculate after loading instead of leaving that to the
// next.
TEST_F(CalculationCycleTest, MissingSunAndMoonAreLoadedOnce) {
  int loads = 0;
  fakeCatalogue.sunAndMoonLoader = [&] {
    ++loads;
    shell->state.setCatalogue({satWithChannel("Sun"), satWithChannel("Moon")});
  };
  shell->cycle.sunCalcTask(true);
  settle();
  shell->cycle.sunCalcTask(true);
  settle();
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(calls.count("sunCalculated"), 2);
}

TEST(CalculationCycleText, StatusTextForEachState) {
  auto sat = satWithChannel("AO-91");
  sat->passLength = 600;
  // 3725 s is 1 h, 2 min and 5 s, shown as 01:02:05; the pass length of 600 s is shown as
  // 00:10:00.
  sat->secondsToAOS = 3725;
  sat->elevationDegs = 12.34;
  sat->maxElevation = 45.0;
  struct Case {
    bool aos, rising;
    double elevation;
    const char* expected;
  };
  const Case cases[] = {
      {true, true, 12.34, "AO-91 \u2B06\uFE0E Remaining: 00:10:00 Elevation: 12.3\u00B0/45.0\u00B0"},
      {true, false, 12.34, "AO-91 \u2B07\uFE0E Remaining: 00:10:00 Elevation: 12.3\u00B0"},
      {false, true, -3.0, "AO-91 \u2B06\uFE0E Next: 01:02:05 Elevation: -3.0\u00B0"},
      {false, false, -20.0, "AO-91 Next: 01:02:05 Length: 00:10:00 Elevation: -20.0\u00B0/45.0\u00B0"},
  };
  // One satellite serves all cases, so each sets every field that varies; the pass length, time to
  // AOS and maximum elevation stay as set above.
  for (const Case& c : cases) {
    sat->aos = c.aos;
    sat->elevationRising = c.rising;
    sat->elevationDegs = c.elevation;
    EXPECT_EQ(CalculationCycle::statusText(sat.get(), -5.0).toStdString(), c.expected);
  }
  EXPECT_EQ(CalculationCycle::statusText(nullptr, -5.0), "Sat?");
}
