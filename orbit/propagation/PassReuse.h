#pragma once
// The pass search of a satellite computed on every cycle, reused between cycles.
//
// A pass found, or the certainty that none starts within the look-ahead, stays true as time goes on,
// until the elements, the site or a jump of time change it. So the search is run in full only now and
// then, over a window longer than the look-ahead by the reuse span, and keeps what it saw on its way
// (its steps, apogee steps, profile entries and the first change of the shadow). In between, every
// cycle computes the present position afresh (the first three steps of the search) and reads the
// rest from what was kept, for its own window: seconds from now are recomputed each cycle from the
// kept times. The events land on the kept search's steps, so they may differ from those of a full
// search of this cycle by the step of the walk that found them (one second in a pass).
//
// A full search is run again when: the elements, the site's position, minimum elevation,
// overHorizonDegrees or dead-spot side, the look-ahead, the Sun's presence or the satellite's role
// change; time went back or jumped ahead; the reuse span ran out; the pass kept has ended; the shadow
// state changed. Every crossing of the dead spot is kept, since the site's flag may be reset between
// cycles.

#include "orbit/propagation/PassSearch.h"

#include <QString>

#include <optional>
#include <vector>

namespace zm::orbit {

class PassReuse {
 public:
  // spanSeconds: how long one full search serves; the window it searches is longer by as much.
  explicit PassReuse(double spanSeconds = 900.0);

  // The results of searchPass() for this cycle: a full search, or the present computed afresh with
  // the rest read from the last full search while that still holds.
  PassSearchResult search(const SatelliteObject& sat, double lookAhead, double utc, const SiteRec& site,
                          const PassSearchContext& context);

  // Forgets the kept search: the next call searches in full.
  void clear();

  long fullSearches() const { return fullSearches_; }
  long reuses() const { return reuses_; }

 private:
  // What a kept search depends on besides time.
  struct Key {
    QString name;
    double epochDay, meanMotion, eccentricity, inclination, raan, argPerigee, meanAnomaly, decay, referenceOrbit;
    double raanPrecession, perigeePrecession;
    double latRads, longRads, altitudeKm, minElevation, overHorizon;
    int deadSpotState;
    double lookAhead;
    bool main, withSun;
    bool operator==(const Key&) const = default;
  };
  // Consecutive kept steps on the same side of the horizon and of overHorizonDegrees, rising or
  // falling alike: what a walk over them finds is decided by their ends.
  struct Run {
    double first, last;      // day numbers of the first and last step
    double elFirst, elLast;  // degrees
    bool above, rising, belowOverHorizon;
  };
  static std::vector<Run> runsOf(const std::vector<PassTrace::Step>& steps, double overHorizon);

  struct Kept {
    Key key;
    double t0 = 0;       // day number of the full search's start
    double validUntil = 0;
    double windowEnd = 0;
    bool eclipsedAtStart = false;
    PassTrace trace;  // its steps replaced by runs
    std::vector<Run> runs;
  };

  static Key keyOf(const SatelliteObject& sat, double lookAhead, const SiteRec& site, const PassSearchContext& ctx);
  PassSearchResult fullSearch(const SatelliteObject& sat, double lookAhead, double utc, const SiteRec& site,
                              const PassSearchContext& ctx, const Key& key);
  // Completes `present` (a search stopped after its third step) from the kept search; false when the
  // kept search does not cover this cycle's window.
  bool fromKept(const SatelliteObject& sat, double lookAhead, double utc, const SiteRec& site,
                const PassSearchContext& ctx, PassSearchResult& present) const;

  double span_;  // days
  std::optional<Kept> kept_;
  double lastT0_ = 0;
  long fullSearches_ = 0;
  long reuses_ = 0;
};

}  // namespace zm::orbit
