#pragma once
// The station's site and the working settings that the numeric code, the devices and the periodic
// tasks read. One instance lives in the application controller for the life of the program; holders
// keep its address and it is never copied.
//
// Threads: settings are written on the main queue and read from every queue one field at a time,
// so every field loads and stores whole. The position and the values derived from it change
// together through setPosition(); a reader that needs several of them at once takes geometry(),
// an immutable snapshot in which they always agree.

#include "orbit/model/AtomicField.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>

namespace zm {

// The site position and everything derived from it, consistent with one another.
struct SiteGeometry {
  double siteLatDegs = 0;
  double siteLongDegs = 0;   // West positive
  double siteAltitude_M = 0;
  double siteLatRads = 0;
  double siteLongRads = 0;   // West positive
  double siteAltitude_kM = 0;
  double SinSiteLat = 0;
  double CosSiteLat = 1;
  double siteAltitudeGEOC = 0;  // km from the Earth's centre
  float sitePosition[3] = {0, 0, 0};  // the site on the unit globe, Earth radii
};

struct SiteRec {
  SiteRec();  // the values of a newly created controller
  SiteRec(const SiteRec&) = delete;
  SiteRec& operator=(const SiteRec&) = delete;

  // Sets latitude (degrees North), longitude (degrees West) and height (metres) and recomputes
  // the derived values together.
  void setPosition(double latDegs, double longDegsWest, double altitudeM);
  void setMinimumElevation(double degs);
  // The site's point on the unit globe (set by siteCalculations).
  void setSitePosition(float x, float y, float z);
  std::shared_ptr<const SiteGeometry> geometry() const;

  LockedText call_sign;          // upper case
  LockedText ns_location_name;
  OwnedAtomic<double, SiteRec> siteLatRads;
  OwnedAtomic<double, SiteRec> siteLatDegs;
  OwnedAtomic<double, SiteRec> siteLongRads;   // West positive
  OwnedAtomic<double, SiteRec> siteLongDegs;   // West positive
  OwnedAtomic<double, SiteRec> siteAltitude_M;
  OwnedAtomic<double, SiteRec> siteAltitude_kM;
  OwnedAtomic<double, SiteRec> siteMinElevRads;
  OwnedAtomic<double, SiteRec> siteMinElevDegs;
  Atomic<double> siteAzOffset;
  Atomic<double> siteElOffset;
  Atomic<double> rotorPassAdvance;
  Atomic<double> rotor_filter;
  Atomic<double> rotor_readback_interval;
  Atomic<bool> park;
  Atomic<double> siteParkAz;
  Atomic<double> siteParkEl;
  Atomic<double> warningMinutes;
  Atomic<int32_t> timeDiff;
  Atomic<bool> vfo_locked;
  Atomic<bool> wants_speech;
  Atomic<bool> wants_sounds;
  Atomic<bool> check_for_updates;
  Atomic<bool> displayUTC;
  Atomic<bool> displayKM;
  Atomic<int64_t> majorVersion;
  Atomic<int64_t> minorVersion;
  Atomic<int64_t> patchVersion;
  Atomic<bool> vfo_enabled;
  Atomic<bool> rotor_enabled;
  Atomic<bool> rotor_manual;
  Atomic<bool> gateway_enabled;
  Atomic<bool> gateway_screenshot_enabled;
  Atomic<double> rotor_az;
  Atomic<double> rotor_el;
  Atomic<double> rotor_az_read;
  Atomic<double> rotor_el_read;
  Atomic<int32_t> icomAddress;
  Atomic<bool> icomEcho;
  Atomic<bool> checkTX;
  Atomic<double> uplinkFilter;
  Atomic<int32_t> deadSpotState;   // 0 none, 1 dead side south, 2 north
  Atomic<bool> deadSpotCrossed;
  Atomic<bool> flip_manual;
  Atomic<bool> s_meter_enabled;
  Atomic<bool> dial_tracking_enabled;
  OwnedAtomic<double, SiteRec> SinSiteLat;
  OwnedAtomic<double, SiteRec> CosSiteLat;
  OwnedAtomic<double, SiteRec> siteAltitudeGEOC;
  Atomic<bool> fullDopplerTuning;
  Atomic<bool> listenForBeacon;
  Atomic<bool> displayTrackList;
  Atomic<double> drawRateFPS;
  Atomic<double> numOrbitsToTrack;
  Atomic<int32_t> orbitsIndex;
  Atomic<double> label2DFontSize;
  Atomic<bool> rotorPrepWarningGiven;
  Atomic<bool> rotorParkSent;
  Atomic<bool> show2DMapBoundaries;
  Atomic<double> overHorizonDegrees;

 private:
  mutable std::mutex geometryMutex_;
  std::shared_ptr<const SiteGeometry> geometry_;
};

// Geocentric distance of a point at that geodetic latitude and height (km).
double siteGeocentricRadius(double latRads, double altitudeKm);

// Ground-track length in orbits for an index of its choice; meanMotion is the main satellite's
// (revolutions per day), or 0 when there is none.
double numOrbitsForIndex(int orbitsIndex, double meanMotion);

}  // namespace zm
