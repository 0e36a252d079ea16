// Choosing the main satellite: the Track List's next rising satellite with its tie rules, the choice
// by name, the tracked list, and the rotor park after a pass.

#include "tests/app/ShellFixture.h"

using namespace zm;
using zm::test::satWithChannel;

namespace {

// Fixture for choosing the main satellite. A test builds candidates, hands them over with track(),
// runs a step of shell->selection, then reads the outcome from shell->state and the recorded
// calls. Timed steps run on the fixture's clock, so no test waits in real time.
class SelectionTest : public test::ShellTest {
 protected:
  // The defaults make a satellite that can be chosen: tracked, enabled, with an active pass and a
  // maximum elevation of 30. A test then spoils or varies just the property it is about.
  SatellitePtr candidate(const QString& name, double secondsToAOS, short priority = 5, bool ascending = false,
                         double maxElevation = 30) {
    auto sat = satWithChannel(name);
    sat->tracked = true;
    sat->enabled = 1;
    sat->satActivePass = true;
    sat->secondsToAOS = secondsToAOS;
    sat->priority = priority;
    sat->altitudeAscending = ascending;
    sat->maxElevation = maxElevation;
    return sat;
  }
  // Makes the satellites the catalogue and the tracked list, in this order.
  void track(const std::vector<SatellitePtr>& sats) {
    // The catalogue goes in first because the tracked list is rebuilt from it, keeping its order.
    ASSERT_TRUE(shell->state.setCatalogue(sats));
    shell->selection.updateTrackedArray();
  }
  // Reads the choice from the state, not from the search's return value, which tells only whether
  // the main satellite changed. No main satellite gives an empty name.
  QString chosen() {
    shell->selection.findNextSatInList();
    const SatellitePtr main = shell->state.mainSatObj();
    return main ? main->name() : QString();
  }
};

}  // namespace

// Where a rule other than list order decides, the loser stands first, so simply keeping the first
// entry would fail. In the whole-second case the best time 600.7 is kept as 600, and 600.2 is not
// below that.
TEST_F(SelectionTest, NextSatelliteTiesAndExclusions) {
  struct Case {
    const char* what;
    std::vector<SatellitePtr> sats;
    QString expected;
  };
  std::vector<Case> cases;
  cases.push_back({"soonest wins", {candidate("A", 900), candidate("B", 600)}, "B"});
  cases.push_back({"equal AOS: the lower priority number", {candidate("P2", 600, 2), candidate("P1", 600, 1)}, "P1"});
  cases.push_back({"equal priority: falling beats climbing",
                   {candidate("CLIMB", 600, 5, true), candidate("FALL", 600, 5, false)}, "FALL"});
  cases.push_back({"any other tie keeps the earlier", {candidate("FIRST", 600), candidate("SECOND", 600)}, "FIRST"});
  // The best time keeps whole seconds: a later candidate within the same second does not beat it.
  cases.push_back({"within the best's second the earlier stays",
                   {candidate("EARLIER", 600.7), candidate("LATER", 600.2)}, "EARLIER"});
  // The three excluded satellites rise at 10, 20 and 30 s, far ahead of OK at 5000 s, so any one
  // that slipped through would win.
  auto atMask = candidate("MASK", 10, 5, false, 0.0);  // max elevation equal to the site's minimum
  auto disabled = candidate("OFF", 20);
  disabled->enabled = 0;
  auto noPass = candidate("NOPASS", 30);
  noPass->satActivePass = false;
  cases.push_back({"masked, disabled and passless never", {atMask, disabled, noPass, candidate("OK", 5000)}, "OK"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, a search that found nothing would leave the previous case's satellite in
    // place.
    shell->state.setMainSatObj(nullptr);
    track(c.sats);
    EXPECT_EQ(chosen(), c.expected);
    EXPECT_TRUE(shell->state.mainSatObj()->mainSatellite);
  }
}

TEST_F(SelectionTest, CurrentMainAsBestChangesNothing) {
  auto a = candidate("A", 100);
  auto b = candidate("B", 200);
  track({a, b});
  EXPECT_TRUE(shell->selection.findNextSatInList());
  EXPECT_EQ(shell->state.mainSatObj(), a);
  calls.clear();
  EXPECT_FALSE(shell->selection.findNextSatInList());
  EXPECT_TRUE(calls.calls().empty());
  // A change stores the old satellite's tuning offsets and moves the flag.
  b->secondsToAOS = 50;
  // The tracked list shares the satellite objects, so b's new time of 50 s against a's 100 s
  // counts without another track().
  EXPECT_TRUE(shell->selection.findNextSatInList());
  EXPECT_TRUE(calls.has("saveTweaksForSat:A"));
  EXPECT_FALSE(a->mainSatellite);
  EXPECT_TRUE(b->mainSatellite);
}

TEST_F(SelectionTest, TrackedListFollowsTheCatalogueOrderAndFlags) {
  auto a = candidate("A", 1);
  auto b = candidate("B", 2);
  auto c = candidate("C", 3);
  b->tracked = false;
  shell->state.setMainSatObj(c);
  track({a, b, c});
  const Lock* lock = shell->state.trackedSatsArrayLock();
  ASSERT_NE(lock, nullptr);
  const auto& tracked = shell->state.trackedSatsArray();
  ASSERT_EQ(tracked.size(), 2u);
  EXPECT_EQ(tracked[0], a);
  EXPECT_EQ(tracked[1], c);
  // The index counts tracked satellites only: c is third in the catalogue but second here, since b
  // is left out.
  EXPECT_EQ(c->trackIndex, 1);
  EXPECT_TRUE(c->mainSatellite);
  EXPECT_FALSE(a->mainSatellite);
}

TEST_F(SelectionTest, SelectByNameOnlyForCatalogueNames) {
  auto a = candidate("AO-91", 0);
  track({a});
  shell->selection.selectSatelliteWithName("XX-1");
  EXPECT_EQ(shell->state.mainSatObj(), nullptr);
  EXPECT_TRUE(calls.calls().empty());
  // The name matches whatever its letter case.
  shell->selection.selectSatelliteWithName("ao-91");
  EXPECT_EQ(shell->state.mainSatObj(), a);
  EXPECT_TRUE(calls.has("satChanged:AO-91:FM"));  // handed over
}

TEST_F(SelectionTest, EndOfPassParksAfterTheDelay) {
  SiteRec& site = shell->state.getSiteRec();
  site.park = true;
  site.overHorizonDegrees = -5.0;
  auto ended = candidate("ENDED", 0);
  struct Case {
    bool trackList;
    double delay;
  };
  for (const Case c : {Case{false, 135.0}, Case{true, 5.0}}) {
    SCOPED_TRACE(c.trackList);
    calls.clear();
    // The site record outlives the round, so the flag is cleared by hand to begin a new cycle.
    site.rotorParkSent = false;
    shell->state.setUseTrackList(c.trackList);
    shell->selection.endSat(ended, nullptr, false);
    EXPECT_TRUE(calls.has("noLongerVisibleWarning:ENDED"));
    EXPECT_TRUE(calls.has("radioUpdateStats:YES"));
    // Stops 0.1 s short, at 134.9 s or 4.9 s, to pin the delay from both sides. The second end of
    // pass comes at that moment, so a restarted timer would miss the check at the full delay.
    clock.advance(c.delay - 0.1);
    EXPECT_FALSE(calls.has("parkRotorTask:NO"));
    // A second end of pass before a new cycle schedules nothing more.
    shell->selection.endSat(ended, nullptr, false);
    clock.advance(0.1);
    EXPECT_EQ(calls.count("parkRotorTask:NO"), 1);
    // Long enough to catch a park scheduled by the second call, which would fall due at 269.8 s or
    // 9.9 s.
    clock.advance(200);
    EXPECT_EQ(calls.count("parkRotorTask:NO"), 1);
  }

  // A Track List change to a satellite already up: no park.
  calls.clear();
  site.rotorParkSent = false;
  auto next = candidate("NEXT", 0);
  next->elevationDegs = 0.1;
  shell->selection.endSat(ended, next, true);
  clock.advance(200);
  EXPECT_FALSE(calls.has("parkRotorTask:NO"));
  EXPECT_FALSE(site.rotorParkSent);
}

TEST_F(SelectionTest, TrackListSwitchAnnouncesWhenSpeaking) {
  shell->state.getSiteRec().wants_speech = true;
  shell->selection.setTrackList(true);
  EXPECT_TRUE(shell->state.useTrackList());
  // Comparing the whole list also fixes the order: pending speech is dropped before the
  // announcement, and nothing else is called.
  EXPECT_EQ(calls.calls(), (std::vector<std::string>{"dumpSpeechBuffer", "announce:track list enabled"}));
}
