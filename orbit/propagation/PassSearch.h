#pragma once
// The pass search: a satellite's present position, look angles, range rate, path loss, eclipse
// state and squint, then steps through time to its next pass over the station (rise, culmination,
// set), the next change of eclipse state, the next apogee and, for the main satellite, whether the
// ground track crosses the station's meridian on the rotor's dead side.
//
// searchPass() only computes; storePassSearch() writes the results into the satellite in its three
// lock sections and sets the site's deadSpotCrossed.

#include "orbit/model/SatelliteObject.h"
#include "orbit/model/SiteRec.h"
#include "orbit/propagation/Propagation.h"
#include "orbit/propagation/Squint.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace zm::orbit {

// What a search saw on its way, kept so that a later search of its window can be guided by it (see
// PassGuide). Times are day numbers.
struct PassTrace {
  struct Step {
    double t;
    double elDeg;
    bool rising;  // as the walk took it (after a jump: the course the bounds proved)
  };
  struct ProfileEntry {
    double t;
    double elDeg;  // before rounding
  };
  // Two evaluated steps of the main satellite's ground track on either side of the site's meridian.
  struct Crossing {
    double before, at;
  };
  std::vector<Step> steps;            // every step computed after the first, in time order
  std::vector<ProfileEntry> profile;  // every profile entry, past the profile's own limit too
  std::vector<Crossing> meridianCrossings;
  double shadowChange = 0;            // the step at which the shadow state first changed; 0: none
  double shadowBefore = 0;            // the evaluated step before it
  double deadSpotUnwatchedAfter = 0;  // the last step at which the dead spot was still watched; 0: always
  bool stopped = false;               // the walk ended after a pass, before the window's end
};

class PassGuide;

struct PassSearchContext {
  double t0 = 0;                 // day number of the search start (mCurrentTime)
  bool isMainSatellite = false;
  bool chaseView = false;        // main satellite drawn on the globe from behind: old sub-point wanted
  std::optional<SunState> sun;   // the catalogue's Sun, when there is one
  bool deadSpotAlreadyCrossed = false;
  // Local hour (0..23) of program seconds; the system's local time zone when empty.
  std::function<int(double programSeconds)> hourOfDayLocal;
  // When set, the search keeps its way there.
  PassTrace* trace = nullptr;
  // When set, the search jumps where the guide's kept search shows nothing can happen, instead of
  // where its own bounds prove it.
  PassGuide* guide = nullptr;
};

struct PassSearchResult {
  bool computedPresent = false;  // false: look-ahead <= 0, nothing of the present was computed
  bool isMainSatellite = false;

  // The present position (step 1).
  double satVelocity = 0, satRange = 0, satOrbitRadius = 0, trueAnomaly = 0, meanAnomaly = 0, satAltitude = 0;
  double subSatPtLatitudeRads = 0, subSatPtLatitudeDegs = 0, subSatPtLongitudeRads = 0, subSatPtLongitudeDegs = 0;
  double elevationRads = 0, elevationDegs = 0, azimuthDegs = 0;
  Vec3 position, velocity;
  int currentOrbit = 0;
  bool eclipsed = false;
  double pathLoss = 0;
  bool pathLossComputed = false;
  bool oldSubPointComputed = false;
  double oldSubSatPtLatitudeRads = 0, oldSubSatPtLongitudeRads = 0;

  // Between one and two seconds after the start (step 3); valid when the search reached step 3.
  bool reachedStep3 = false;
  bool elevationRising = false, altitudeAscending = false;

  // The pass.
  bool satActivePass = false;
  double maxElevation = kNoPassElevation;
  double secondsToMAXE = 0, maxETime = 0;
  double secondsToAOS = kNoPassSeconds, aosTime = 0;
  double losTime = 0;
  unsigned passLength = 0;
  double secondsToECL = 0;
  double apogeeTime = 0;
  ElevationProfile passElevs;
  bool deadSpotCrossed = false;
  int steps = 0;        // steps of the walk
  int evaluations = 0;  // of them computed (the others were jumped over)
  int jumps = 0;

  // Filled by the caller for a satellite with an antenna attitude; stored with the present position.
  std::optional<SquintResult> squint;
};

// Free-space path loss in dB for a downlink in MHz and a range in km.
double calcPathLoss(double downlinkMHz, double rangeKm);

// A pass profile entry of an elevation in degrees: rounded, halves away from zero, none below 0.
double roundedProfileValue(double elDeg);

PassSearchResult searchPass(const SatelliteObject& sat, double lookAhead, double utc, const SiteRec& site,
                            const PassSearchContext& context);

// Writes the results into the satellite under its lock, in the three sections of the search
// ("satelliteCalculations 1", "2", "3"); a section whose lock is not had ends the writing. Sets the
// site's deadSpotCrossed when the search found a crossing. Returns false when a lock was missed.
bool storePassSearch(SatelliteObject& sat, const PassSearchResult& r, SiteRec& site, double lookAhead,
                     double elapsedMs);

}  // namespace zm::orbit
