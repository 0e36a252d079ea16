#pragma once
// What a kept pass search (see PassReuse) tells a later search of its window: where the elevation
// keeps its side of the horizon and of overHorizonDegrees and its course (the runs of the kept steps),
// where the shadow first changes and where the ground track crosses the site's meridian. A search
// guided by it walks its own steps from its own start, evaluates them near each of those places and
// jumps over the steps in between, so its results are those of a full search of its start.
//
// Between two kept steps of a run the elevation is taken to keep the course the run shows (no
// satellite turns twice within a step); a step whose change lies within the rounding shows no
// course. An evaluated step that contradicts a run marks the guide broken, and its search is not
// used. What the kept walk cannot show for another walk's steps the guided walk checks itself: the
// shadow with the cycle's Sun, the snap to apogee on its own steps (PassSearch).

#include "orbit/propagation/PassBounds.h"
#include "orbit/propagation/PassSearch.h"

#include <optional>
#include <vector>

namespace zm::orbit {

class PassGuide {
 public:
  PassGuide() = default;
  // From the trace of a search that started at t0 and kept its way over the window [t0, windowEnd]
  // (day numbers); rates bound the satellite's motion over that window.
  // maxLatitudeRads: the highest latitude the ground track reaches (the inclination, or its
  // supplement for a retrograde orbit).
  PassGuide(const PassTrace& trace, const OrbitRates& rates, double siteRadiusKm, double overHorizonDegrees,
            double maxLatitudeRads);

  // How far from a kept profile entry its value may prove another's, seconds.
  static constexpr double kProfileReachSeconds = 6.5;

  // One evaluated step of the guided walk and what it watches from there.
  struct At {
    double t = 0;         // the step
    double previous = 0;  // the step before it, evaluated or jumped over
    double step = 0;      // days to the next step
    double end = 0;       // the window's end
    bool above = false, rising = false, belowOverHorizon = false;
    bool watchShadow = false, watchDeadSpot = false;
    double latRads = 0;  // of the ground track at t, geocentric
  };
  // How many of the next steps may be jumped over: all of them and the one after lie within one run
  // and before the watched shadow change and meridian crossings, and, while the dead spot is watched,
  // far enough from the pole that no step there sweeps the ground track round it. Sets broken when the step itself
  // contradicts the run it lies in, or the walk went on past the kept search's stop.
  unsigned skip(const At& at);

  // The rounded profile value at t (a step within a run above the horizon) when the nearest kept
  // entry proves it: the motion cannot carry the elevation over a rounding edge between the two.
  // Asked in time order within one search.
  std::optional<int> profileValue(double t);

  // Before each search it guides.
  void start() {
    broken = false;
    profileCursor_ = 0;
  }
  bool broken = false;

  // Bounds on the satellite's motion over the kept window.
  const OrbitRates& rates() const { return rates_; }

 private:
  // Kept steps alike in side and course. A run's last step may lie past a turn (a rising step is
  // only higher than the one before), so the course is certain from its first step to the one
  // before its last.
  struct Run {
    double first, last;  // day numbers of the first and last kept step
    double sure;         // the kept step before the last; 0: a run of one step
    bool above, rising, belowOverHorizon;
    bool doubtful;  // a step whose change lies within the rounding
  };
  std::vector<Run> runs_;
  std::vector<PassTrace::ProfileEntry> profile_;
  // Each entry's rounded value and how far its elevation lies from the nearest rounding edge.
  struct Rounded {
    int value;
    double margin;
  };
  std::vector<Rounded> rounded_;
  size_t profileCursor_ = 0;  // the first entry not before the last time asked
  std::vector<PassTrace::Crossing> crossings_;
  double shadowBefore_ = 0;          // the kept step before the first shadow change; 0: none
  double deadSpotUnwatchedAfter_ = 0;  // past this the kept walk stopped watching the meridian
  bool stopped_ = false;
  OrbitRates rates_;
  double degreesPerSecond_ = 0;  // bound on the elevation's rate; 0: unbounded
  double groundRate_ = 0;        // bound on the ground track's angular rate, radians per second; 0: unbounded
  double maxLatitude_ = 0;       // radians
};

// The largest n with advanceTime(t, step, n) <= limit (strictly below with `strict`).
unsigned stepsWithin(double t, double step, double limit, bool strict);

}  // namespace zm::orbit
