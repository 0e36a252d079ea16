#pragma once
// The pass search of a satellite computed on every cycle, reused between cycles.
//
// A pass found, or the certainty that none starts within the look-ahead, stays true as time goes on,
// until the elements, the site or a jump of time change it. So the search is run in full only now and
// then, over a window longer than the look-ahead by the reuse span, and keeps what it saw on its way.
// In between, every cycle walks its own steps from its own start, guided by the kept search (see
// PassGuide): it evaluates them only near where something happens and jumps over the rest, so each
// cycle's results are those of a full search of it.
//
// A full search is run again when: the elements, the site's position, minimum elevation,
// overHorizonDegrees or dead-spot side, the look-ahead, the Sun's presence or the satellite's role
// change; time went back or jumped ahead; the reuse span ran out; the shadow state changed; the
// cycle's walk goes on past where the kept one stopped after its pass, or contradicts it. The Sun's
// position, which the program renews every few seconds, is not kept: each cycle's walk judges the
// shadow with its own Sun.

#include "orbit/propagation/PassGuide.h"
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
  struct Kept {
    Key key;
    double validUntil = 0;
    double windowEnd = 0;
    bool eclipsedAtStart = false;
    double shadowChange = 0;
    PassGuide guide;
  };

  static Key keyOf(const SatelliteObject& sat, double lookAhead, const SiteRec& site, const PassSearchContext& ctx);
  PassSearchResult fullSearch(const SatelliteObject& sat, double lookAhead, double utc, const SiteRec& site,
                              const PassSearchContext& ctx, const Key& key);
  // The search of this cycle guided by the kept one; empty when that does not serve this cycle.
  std::optional<PassSearchResult> guided(const SatelliteObject& sat, double lookAhead, double utc,
                                         const SiteRec& site, const PassSearchContext& ctx);

  double span_;  // days
  std::optional<Kept> kept_;
  double lastT0_ = 0;
  long fullSearches_ = 0;
  long reuses_ = 0;
};

}  // namespace zm::orbit
