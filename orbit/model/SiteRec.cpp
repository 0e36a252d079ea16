/*
 * Keeps the station's position in two forms, single fields and an immutable snapshot, and derives
 * radians, sines and geocentric radius from the degrees and metres given. setPosition computes
 * everything first and then publishes both forms under geometryMutex_. The globe point is
 * separate: it keeps its old value after a move until setSitePosition supplies the new one.
 */
#include "orbit/model/SiteRec.h"

#include <cmath>

namespace zm {

namespace {
constexpr double kRadsPerDegree = 0.017453292519943295;
}

double siteGeocentricRadius(double latRads, double altitudeKm) {
  // An ellipsoid approximated by its first cosine term: 6378.16 km at the equator, where the two
  // factors add up to 1, and about 6356.77 km at the poles.
  return 6378.16 * (0.9983235540653814 + 0.0016764459346186086 * std::cos(2 * latRads)) + altitudeKm;
}

SiteRec::SiteRec()
    : call_sign(QStringLiteral("N0CALL")),
      rotor_filter(2.5),
      rotor_readback_interval(1.0),
      warningMinutes(1.0),
      check_for_updates(true),
      displayUTC(true),
      displayKM(true),
      icomEcho(true),
      checkTX(true),
      uplinkFilter(2.0),
      deadSpotState(1),
      displayTrackList(true),
      drawRateFPS(10.0),
      numOrbitsToTrack(1.0),
      orbitsIndex(1),
      label2DFontSize(9.0),
      overHorizonDegrees(-5.0) {
  // Creates the first snapshot, which setSitePosition dereferences without a null check; the
  // height is 200 metres.
  setPosition(0, 0, 200);
  setMinimumElevation(0);
}

void SiteRec::setPosition(double latDegs, double longDegsWest, double altitudeM) {
  auto g = std::make_shared<SiteGeometry>();
  {
    std::lock_guard<std::mutex> lock(geometryMutex_);
    // Starting from the current snapshot carries sitePosition over; the first call, from the
    // constructor, finds none and keeps the defaults.
    if (geometry_) *g = *geometry_;
  }
  g->siteLatDegs = latDegs;
  g->siteLongDegs = longDegsWest;
  g->siteAltitude_M = altitudeM;
  g->siteLatRads = latDegs * kRadsPerDegree;
  g->siteLongRads = longDegsWest * kRadsPerDegree;
  g->siteAltitude_kM = altitudeM / 1000.0;
  g->SinSiteLat = std::sin(g->siteLatRads);
  g->CosSiteLat = std::cos(g->siteLatRads);
  g->siteAltitudeGEOC = siteGeocentricRadius(g->siteLatRads, g->siteAltitude_kM);

  // The fields are stored one after another, so a reader without the lock can see new and old ones
  // mixed; geometry() cannot.
  std::lock_guard<std::mutex> lock(geometryMutex_);
  siteLatDegs.store(g->siteLatDegs);
  siteLongDegs.store(g->siteLongDegs);
  siteAltitude_M.store(g->siteAltitude_M);
  siteLatRads.store(g->siteLatRads);
  siteLongRads.store(g->siteLongRads);
  siteAltitude_kM.store(g->siteAltitude_kM);
  SinSiteLat.store(g->SinSiteLat);
  CosSiteLat.store(g->CosSiteLat);
  siteAltitudeGEOC.store(g->siteAltitudeGEOC);
  geometry_ = std::move(g);
}

void SiteRec::setMinimumElevation(double degs) {
  siteMinElevDegs.store(degs);
  siteMinElevRads.store(degs * kRadsPerDegree);
}

void SiteRec::setSitePosition(float x, float y, float z) {
  std::lock_guard<std::mutex> lock(geometryMutex_);
  // Changes a clone, because readers may still hold the current snapshot.
  auto g = std::make_shared<SiteGeometry>(*geometry_);
  g->sitePosition[0] = x;
  g->sitePosition[1] = y;
  g->sitePosition[2] = z;
  geometry_ = std::move(g);
}

std::shared_ptr<const SiteGeometry> SiteRec::geometry() const {
  std::lock_guard<std::mutex> lock(geometryMutex_);
  return geometry_;
}

double numOrbitsForIndex(int orbitsIndex, double meanMotion) {
  switch (orbitsIndex) {
    case 0: return 0.5;
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4: return 5;
    // One day's worth of orbits: a mean motion of 15.5 gives 15.5. Without a main satellite it
    // falls back to one orbit.
    case 5: return 10;
    case 6: return meanMotion > 0 ? meanMotion : 1;
    default: return 1;
  }
}

}  // namespace zm
