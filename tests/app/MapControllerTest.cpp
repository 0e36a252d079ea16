// The map controller over a real shell on virtual time: the map task's tab choice and 0.5 s rule, the
// 3D step without a scene library, the map options and their settings keys, zoom limits, the label
// scale, the follow view's timing and settings, and the Track List snapshot the views read.

#include "maps/control/MapController.h"

#include "maps/globe/GlobeRecord.h"
#include "maps/ui/Quesa3DView.h"
#include "tests/app/ShellFixture.h"
#include "tests/support/FakeMapViews.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zm;

namespace {

// Fixture and tests that drive MapController by calling its map task directly, moving a fake clock
// by hand and pumping the main queue when queued work should run. Results are read from the
// controller's counters, the shell's app state, the stored settings and the calls recorded by the
// fake views. State such as the tab, the quitting flags and the last 2D redraw time lives in the
// shared app rather than the controller, so tests set it before calling the task. FollowTest adds
// a satellite and captures follow scripts instead of running them.
class MapControllerTest : public test::ShellTest {
 protected:
  void SetUp() override {
    ctl = std::make_unique<MapController>(*shell, views);
    shell->app._startUpComplete = true;
    shell->app._mapTab = 0;
    // Zero puts the last redraw far in the past, so the first map task of a test is due at once.
    shell->app._last2DMapUpdate = 0;
  }
  void TearDown() override {
    // Queued work may still refer to the controller, so it runs before the controller is
    // destroyed.
    mainQueue().pump();
    ctl.reset();
  }
  // Declared before the controller, which is given a reference to it, so it is destroyed later.
  test::RecordingMapViews views;
  std::unique_ptr<MapController> ctl;
};

TEST_F(MapControllerTest, TwoDRedrawsAtMostEveryHalfSecondUnlessTheSliderMoves) {
  ctl->mapTask();
  EXPECT_EQ(ctl->displays2DQueued(), 1);
  ctl->mapTask();
  clock.advance(0.3);
  ctl->mapTask();
  EXPECT_EQ(ctl->displays2DQueued(), 1);
  clock.advance(0.19);
  ctl->mapTask();
  EXPECT_EQ(ctl->displays2DQueued(), 1);
  // 0.3 + 0.19 + 0.01 s reaches the interval exactly, and that already counts as due.
  clock.advance(0.01);  // 0.5 s since the last redraw
  ctl->mapTask();
  EXPECT_EQ(ctl->displays2DQueued(), 2);

  shell->app._timeSliding = true;
  for (int i = 0; i < 3; ++i) ctl->mapTask();
  // The clock stands still here, yet three calls add three redraws to the earlier two. Nothing has
  // been pumped either, so 2D redraws are counted when queued and don't wait for one another.
  EXPECT_EQ(ctl->displays2DQueued(), 5);
  EXPECT_EQ(ctl->steps3DQueued(), 0);
}

TEST_F(MapControllerTest, TaskFollowsTheTabAndTheLifeCycle) {
  struct Case {
    const char* what;
    long tab;
    bool complete, quitting, reloading;
    long displays, steps;
  };
  const Case cases[] = {
      {"2D tab", 0, true, false, false, 1, 0},  {"3D tab", 1, true, false, false, 0, 1},
      {"other tab", 2, true, false, false, 0, 0}, {"before start-up", 0, false, false, false, 0, 0},
      {"quitting", 1, true, true, false, 0, 0},   {"reloading", 0, true, false, true, 0, 0},
  };
  for (const Case& c : cases) {
    // A fresh controller starts the counters at zero, so the expected numbers hold per case rather
    // than adding up.
    ctl = std::make_unique<MapController>(*shell, views);
    shell->app._mapTab = c.tab;
    shell->app._startUpComplete = c.complete;
    shell->app.program_quitting = c.quitting;
    shell->app.program_reloading = c.reloading;
    // The first case has just redrawn and the clock doesn't move. Without this reset the later
    // 2D-tab cases could show zero because of the half-second rule instead of the flag they test.
    shell->app._last2DMapUpdate = 0;
    ctl->mapTask();
    EXPECT_EQ(ctl->displays2DQueued(), c.displays) << c.what;
    EXPECT_EQ(ctl->steps3DQueued(), c.steps) << c.what;
    // Runs what this case queued before the next pass replaces the controller.
    mainQueue().pump();
  }
  shell->app.program_quitting = false;
  shell->app.program_reloading = false;
}

TEST_F(MapControllerTest, OneThreeDStepWaitsAtATimeAndWithoutTheLibraryShowsNotAvailable) {
  Quesa3DView view;
  view.setQuesaAvailable(false);
  ctl->setViews(nullptr, &view, nullptr);
  shell->app._mapTab = 1;
  ctl->mapTask();
  ctl->mapTask();
  EXPECT_EQ(ctl->steps3DQueued(), 1);  // the first is still waiting on the main queue
  mainQueue().pump();
  EXPECT_EQ(ctl->preCalcText(), "3D Not Available");
  // The step without the library leaves the globe record uninitialised, so a later step starts
  // from the same state.
  EXPECT_FALSE(ctl->globeScene().record().inited);
  ctl->mapTask();
  mainQueue().pump();
  EXPECT_EQ(ctl->steps3DQueued(), 2);
  EXPECT_EQ(ctl->preCalcText(), "3D Not Available");
  EXPECT_EQ(views.calls.calls(), std::vector<std::string>{"preCalcText:3D Not Available"});  // shown once, kept
  // A 2D frame empties it.
  ctl->clearPreCalcText();
  EXPECT_EQ(ctl->preCalcText(), "");
}

TEST_F(MapControllerTest, OrbitsToDrawByIndex) {
  auto sat = test::satWithChannel("AO-91");
  sat->satKep.epochMeanMotion = 15.25;
  // Pairs of pop-up index and orbits to draw. Index 6 takes its number from the main satellite, so
  // it gives 0 while there is none; the out-of-range 7 and -1 fall back to one orbit.
  const std::pair<int, double> noSat[] = {{0, 0.5}, {1, 1}, {2, 2}, {3, 3}, {4, 5}, {5, 10}, {6, 0}, {7, 1}, {-1, 1}};
  for (auto [index, orbits] : noSat) {
    ctl->siteMapsChanged(index);
    EXPECT_DOUBLE_EQ(shell->app.getSiteRec().numOrbitsToTrack, orbits) << index;
    EXPECT_DOUBLE_EQ(ctl->globeScene().record().numOrbitsToTrack, orbits) << index;
    // The index is kept as given, even when it is out of range.
    EXPECT_EQ(shell->app.getSiteRec().orbitsIndex, index);
  }
  shell->app.setMainSatObj(sat);
  // With a satellite selected, index 6 gives its mean motion, 15.25.
  ctl->siteMapsChanged(6);
  EXPECT_DOUBLE_EQ(shell->app.getSiteRec().numOrbitsToTrack, 15.25);
}

TEST_F(MapControllerTest, OptionActionsWriteTheirKeysAndAFreshControllerReadsThemBack) {
  ctl->displayTrackListChanged(false);
  ctl->fontSize2DChanged(3);
  ctl->boundaries2DChanged(true);
  ctl->resolutionChanged2D(2);
  // Cleared first, so that finding it true below proves an option change set it again.
  shell->app.newSatellite = false;
  ctl->mapOptionsChanged(false, "1.5");
  ctl->mipMapsChanged(true);

  SiteRec& site = shell->app.getSiteRec();
  EXPECT_FALSE(site.displayTrackList);
  // The setting stores the pop-up index 3, while the site record holds the font size it stands
  // for, 12.
  EXPECT_DOUBLE_EQ(site.label2DFontSize, 12.0);
  EXPECT_TRUE(site.show2DMapBoundaries);
  EXPECT_TRUE(shell->app.newSatellite);
  EXPECT_FALSE(ctl->globeScene().record().showTermAndGrey);
  EXPECT_FALSE(ctl->showSun());

  const std::pair<const char*, QVariant> keys[] = {
      {"display2DTrackList", false}, {"labelfont2d", 3}, {"map_2D_boundaries", true}, {"mapSet", 2},
      {"want_3D_sun", false},        {"font_scaling", "1.5"}, {"want_mip_maps", true}};
  for (const auto& [key, value] : keys) {
    ASSERT_TRUE(defaults->contains(key)) << key;
    // Compared as text, so a bool or number that comes back from the store as another type still
    // matches.
    EXPECT_EQ(defaults->value(key).toString(), value.toString()) << key;
  }

  // Both values are turned against the stored ones, so the checks below pass only if loading
  // really overwrites the site record.
  site.displayTrackList = true;
  site.show2DMapBoundaries = false;
  MapController fresh(*shell, views);
  fresh.loadMapPrefs();
  EXPECT_FALSE(site.displayTrackList);
  EXPECT_TRUE(site.show2DMapBoundaries);
  EXPECT_EQ(fresh.labelSizeIndex(), 3);
  EXPECT_EQ(fresh.mapSetIndex(), 1) << "the stored set's pictures are Blue Marble's, which the pop-up offers";
  EXPECT_FALSE(fresh.showSun());
  EXPECT_TRUE(fresh.wantMipMaps());
  EXPECT_EQ(fresh.fontScalingSelection(), "1.5");
}

TEST_F(MapControllerTest, ZoomStaysBetween1024And8192AndFlashesTheProgress) {
  // The last zoom limits shown, and the progress flashes in order.
  auto limits = [this] {
    std::string last;
    for (const std::string& call : views.calls.calls())
      if (call.rfind("zoomLimits:", 0) == 0) last = call;
    return last;
  };
  auto progress = [this] {
    std::vector<std::string> shown;
    for (const std::string& call : views.calls.calls())
      if (call.rfind("mapProgress:", 0) == 0) shown.push_back(call);
    return shown;
  };
  ctl->checkZoomLimits();
  // The first flag allows zooming in, the second zooming out; at 1024 there is only inwards to go.
  ASSERT_EQ(limits(), "zoomLimits:YES:NO");
  ctl->zoomedout();  // impossible from 1024
  EXPECT_EQ(ctl->m2DMapFrameWidth(), 1024);
  for (int w : {2048, 4096, 8192}) {
    ctl->zoomedin();
    EXPECT_EQ(ctl->m2DMapFrameWidth(), w);
  }
  EXPECT_EQ(limits(), "zoomLimits:NO:YES");
  // Already at the upper limit, so the width stays at 8192 instead of doubling.
  ctl->zoomedin();
  EXPECT_EQ(ctl->m2DMapFrameWidth(), 8192);
  ctl->zoomedout();
  EXPECT_EQ(ctl->m2DMapFrameWidth(), 4096);
  EXPECT_EQ(limits(), "zoomLimits:YES:YES");

  mainQueue().pump();
  ASSERT_FALSE(progress().empty());
  EXPECT_EQ(progress().front(), "mapProgress:YES");
  // The progress is taken down by a delayed action, which needs both the clock moved on and the
  // queue pumped.
  clock.advance(4.0);
  mainQueue().pump();
  EXPECT_EQ(progress().back(), "mapProgress:NO");

  ctl->saveMapPrefs();
  EXPECT_EQ(defaults->integerForKey("map_2d_width"), 4096);
}

TEST_F(MapControllerTest, LabelScaleIsTheChosenNumberElseTheScreensFactor) {
  views.scale = 2.0;
  // Text that isn't a number, zero and negative numbers count as no choice and give the screen's
  // factor, here 2.0.
  const std::pair<const char*, double> cases[] = {{"Default", 2.0}, {"", 2.0}, {"1.5", 1.5}, {"3.0", 3.0},
                                                  {"abc", 2.0},     {"0", 2.0}, {"-1", 2.0}};
  for (auto [title, scale] : cases) {
    ctl->mapOptionsChanged(true, title);
    EXPECT_DOUBLE_EQ(ctl->getScalingFactor(), scale) << title;
  }
}

class FollowTest : public MapControllerTest {
 protected:
  void SetUp() override {
    MapControllerTest::SetUp();
    // Stands in for the program that runs the script, and answers with an empty result.
    ctl->runFollowScript = [this](const QString& script) {
      scripts.push_back(script);
      return QString();
    };
    sat = test::satWithChannel("AO-91");
    sat->subSatPtLatitudeDegs = 10;
    sat->subSatPtLongitudeDegs = 350;  // West
    shell->app.setMainSatObj(sat);
  }
  std::vector<QString> scripts;
  SatellitePtr sat;
};

TEST_F(FollowTest, IntervalIsAtLeastTwoSecondsAndIsStored) {
  EXPECT_DOUBLE_EQ(ctl->gePrefsChanged(true, 1500, 30, 0.5), 2.0);
  EXPECT_TRUE(defaults->boolForKey("wants_GoogleEarth"));
  EXPECT_DOUBLE_EQ(defaults->doubleForKey("ge_distance"), 1500);
  EXPECT_DOUBLE_EQ(defaults->doubleForKey("ge_tilt"), 30);
  EXPECT_DOUBLE_EQ(defaults->doubleForKey("ge_update_seconds"), 2.0);
  EXPECT_DOUBLE_EQ(ctl->gePrefsChanged(true, 1500, 30, 7.5), 7.5);
  // NaN compares false with everything, so it needs its own check that it ends at the minimum too.
  EXPECT_DOUBLE_EQ(ctl->gePrefsChanged(true, 1500, 30, std::nan("")), 2.0);
  MapController fresh(*shell, views);
  fresh.loadMapPrefs();
  EXPECT_TRUE(fresh.geEnabled());
  // The last call stored 2.0 over the earlier 7.5, and that is what a new controller loads.
  EXPECT_DOUBLE_EQ(fresh.geUpdateSeconds(), 2.0);
}

TEST_F(FollowTest, StepSendsTheSubSatellitePointEastPositiveOncePerInterval) {
  ctl->gePrefsChanged(true, 1500, 30, 2.0);
  ctl->mapTask();
  ASSERT_EQ(scripts.size(), 1u);
  // Longitude is held west-positive, so 350 West becomes 10 East. The distance setting of 1500 is
  // sent multiplied by 1000.
  EXPECT_EQ(scripts[0].toStdString(),
            "Tell application \"Google Earth Pro\"\nSetViewInfo{latitude:10.000000,longitude:10.000000,"
            "distance:1500000.000000,tilt:30.000000,azimuth:0.0} speed 0.125\nend tell\n");
  ctl->mapTask();
  // Unlike the 2D redraw, a follow step at exactly the interval is not yet due; it goes out at 2.1
  // s.
  clock.advance(2.0);  // not more than the interval yet
  ctl->mapTask();
  EXPECT_EQ(scripts.size(), 1u);
  clock.advance(0.1);
  sat->subSatPtLongitudeDegs = 10;  // West 10 is East -10
  ctl->mapTask();
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_TRUE(scripts[1].contains("longitude:-10.000000,")) << scripts[1].toStdString();
}

TEST_F(FollowTest, NothingIsSentWhenOffWithoutSatelliteOrAtTheOrigin) {
  ctl->gePrefsChanged(false, 1500, 30, 2.0);
  ctl->mapTask();
  ctl->gePrefsChanged(true, 1500, 30, 2.0);
  shell->app.setMainSatObj(nullptr);
  clock.advance(3);
  ctl->mapTask();
  EXPECT_TRUE(scripts.empty());
  // A position of exactly 0, 0 is taken as no position, even when the call is made directly and
  // skips the interval.
  ctl->googleEarth(0, 0);  // a beep instead
  EXPECT_TRUE(scripts.empty());
  mainQueue().pump();

  // Without a program to drive, the step says so once.
  shell->app.setMainSatObj(sat);
  ctl->runFollowScript = nullptr;
  test::LogCapture log;
  for (int i = 0; i < 3; ++i) {
    // Three seconds exceed the two-second interval, so all three steps are due and the single log
    // line isn't a result of the timing.
    clock.advance(3);
    ctl->mapTask();
  }
  EXPECT_EQ(log.count("googleEarth:no follow program available"), 1);
}

TEST_F(MapControllerTest, ViewsReadTheTrackListAsCopiedUnderItsLock) {
  auto a = test::satWithChannel("AO-91"), b = test::satWithChannel("SO-50");
  {
    std::lock_guard<Lock> lock(*shell->app.trackedSatsArrayLock());
    shell->app.trackedSatsArray() = {a, b};
  }
  EXPECT_TRUE(ctl->trackedSatsArray()->empty());  // not copied yet
  ctl->mapTask();
  mainQueue().pump();
  ASSERT_EQ(ctl->trackedSatsArray()->size(), 2u);
  EXPECT_EQ(ctl->trackedSatsArray()->at(1), b);
  // Taken while the lock is held elsewhere: the last copy stands.
  {
    std::lock_guard<Lock> lock(*shell->app.trackedSatsArrayLock());
    shell->app.trackedSatsArray() = {a};
    // The refresh must come from another thread to find the lock taken. It may not block on it
    // either: this thread holds the lock while joining, so a waiting refresh would hang the test.
    std::thread other([&] { ctl->refreshTrackedSnapshot("test"); });
    other.join();
  }
  EXPECT_EQ(ctl->trackedSatsArray()->size(), 2u);
  // With the lock free again, the same call picks up the shortened list.
  ctl->refreshTrackedSnapshot("test");
  EXPECT_EQ(ctl->trackedSatsArray()->size(), 1u);
}

}  // namespace
