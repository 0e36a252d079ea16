#pragma once
// Satellites, the Sun and result comparison for the pass search tests: written orbits, the low-orbit
// catalogue fixture, the Sun as the program computes it, and a field-by-field comparison of two
// searches' results.

#include "orbit/catalogue/ElementSets.h"
#include "orbit/catalogue/SunMoon.h"
#include "orbit/propagation/PassSearch.h"

#include <QFile>
#include <QList>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zm::orbit::passtest {

constexpr double kDaysFrom1904 = 27393.0;
constexpr double kSecondDays = 1.0 / 86400.0;
constexpr double kMainLookAhead = 1.6666666666666667;
constexpr double kEpochDay = 15755.5;  // 2022 February 22, 12h UT

inline double programSecondsOf(double dayNumber) { return (dayNumber + kDaysFrom1904) * 86400.0; }

struct Orbit {
  const char* name;
  double meanMotion, eccentricity, inclinationDegs, raanDegs, perigeeDegs;
  double eastLongitudeDegs;  // for near-synchronous orbits: where the satellite is at the epoch
  double decay = 0;
};

// The satellite of those elements at kEpochDay, placed over its East longitude then.
inline SatellitePtr makeSatellite(const Orbit& o) {
  auto sat = std::make_shared<SatelliteObject>(QString::fromLatin1(o.name));
  KepObject& k = sat->satKep;
  k.epochDay = kEpochDay;
  k.epochMeanMotion = o.meanMotion;
  k.eccentricity = o.eccentricity;
  k.inclination = o.inclinationDegs * kRadsPerDegree;
  k.epochRAAN = o.raanDegs * kRadsPerDegree;
  k.epochArgPerigee = o.perigeeDegs * kRadsPerDegree;
  k.orbitalDecay = o.decay;
  // Right ascension of the satellite = its East longitude plus Greenwich sidereal time.
  const double gmst = 360.0 * (0.27518504 + 1.0027379093 * kEpochDay);
  k.epochMeanAnomaly =
      std::fmod(o.eastLongitudeDegs + gmst - o.raanDegs - o.perigeeDegs + 7200.0, 360.0) * kRadsPerDegree;
  k.orbitNum = 1;
  kepPreCalc(*sat);
  sat->setTrackHours(QString(24, QLatin1Char('1')));
  return sat;
}

// Every `every`-th set of the low-orbit catalogue fixture (3,343 sets), named as in the file.
inline std::vector<SatellitePtr> catalogueSample(int every) {
  std::vector<SatellitePtr> sats;
  QFile file(QStringLiteral(ZM_FIXTURES_DIR "/leo-catalogue-2022.txt"));
  if (!file.open(QIODevice::ReadOnly)) return sats;
  const QList<QByteArray> lines = file.readAll().split('\n');
  int n = 0;
  for (qsizetype i = 0; i + 2 < lines.size(); i += 3, ++n) {
    if (n % every != 0) continue;
    auto sat = std::make_shared<SatelliteObject>(QString::fromUtf8(lines[i]).trimmed());
    if (!decodeTLE(lines[i + 1].toStdString(), lines[i + 2].toStdString(), sat->satKep)) continue;
    KepObject& k = sat->satKep;
    k.inclination *= kRadsPerDegree;
    k.epochRAAN *= kRadsPerDegree;
    k.epochArgPerigee *= kRadsPerDegree;
    k.epochMeanAnomaly *= kRadsPerDegree;
    kepPreCalc(*sat);
    sat->setTrackHours(QString(24, QLatin1Char('1')));
    sats.push_back(sat);
  }
  return sats;
}

// The catalogue fixture's set of that name (as in the file, "0 " and all); null when none.
inline SatellitePtr catalogueSatellite(const char* name) {
  for (const SatellitePtr& sat : catalogueSample(1))
    if (sat->name() == QLatin1String(name)) return sat;
  return nullptr;
}

// The Sun's state as the program's Sun calculation at day number t leaves it for the shadow test.
inline SunState programSunAt(double t) {
  static const SatellitePtr sun = [] {
    auto s = std::make_shared<SatelliteObject>(QStringLiteral("Sun"));
    loadSunKeps(s->satKep);
    kepPreCalc(*s);
    s->setTrackHours(QString(24, QLatin1Char('1')));
    return s;
  }();
  PassSearchContext ctx;
  ctx.t0 = t;
  ctx.hourOfDayLocal = [](double) { return 12; };
  // A look-ahead shorter than a step: the present position alone.
  const PassSearchResult r = searchPass(*sun, 1e-9, 0, SiteRec{}, ctx);
  SunState state;
  state.position = r.position;
  state.orbitRadius = r.satOrbitRadius;
  state.eccentricity = sun->satKep.eccentricity;
  state.trueAnomaly = r.trueAnomaly;
  return state;
}

inline void expectSameVector(const Vec3& a, const Vec3& b, const char* what) {
  EXPECT_EQ(a.x, b.x) << what;
  EXPECT_EQ(a.y, b.y) << what;
  EXPECT_EQ(a.z, b.z) << what;
}

// Every result of the search, to the bit; only the counts of the work done (evaluations, jumps) may
// differ, since saving that work is the point.
inline void expectSamePass(const PassSearchResult& a, const PassSearchResult& b) {
  EXPECT_EQ(a.computedPresent, b.computedPresent);
  EXPECT_EQ(a.isMainSatellite, b.isMainSatellite);
  EXPECT_EQ(a.satVelocity, b.satVelocity);
  EXPECT_EQ(a.satRange, b.satRange);
  EXPECT_EQ(a.satOrbitRadius, b.satOrbitRadius);
  EXPECT_EQ(a.trueAnomaly, b.trueAnomaly);
  EXPECT_EQ(a.meanAnomaly, b.meanAnomaly);
  EXPECT_EQ(a.satAltitude, b.satAltitude);
  EXPECT_EQ(a.subSatPtLatitudeRads, b.subSatPtLatitudeRads);
  EXPECT_EQ(a.subSatPtLatitudeDegs, b.subSatPtLatitudeDegs);
  EXPECT_EQ(a.subSatPtLongitudeRads, b.subSatPtLongitudeRads);
  EXPECT_EQ(a.subSatPtLongitudeDegs, b.subSatPtLongitudeDegs);
  EXPECT_EQ(a.elevationRads, b.elevationRads);
  EXPECT_EQ(a.elevationDegs, b.elevationDegs);
  EXPECT_EQ(a.azimuthDegs, b.azimuthDegs);
  expectSameVector(a.position, b.position, "position");
  expectSameVector(a.velocity, b.velocity, "velocity");
  EXPECT_EQ(a.currentOrbit, b.currentOrbit);
  EXPECT_EQ(a.eclipsed, b.eclipsed);
  EXPECT_EQ(a.pathLoss, b.pathLoss);
  EXPECT_EQ(a.pathLossComputed, b.pathLossComputed);
  EXPECT_EQ(a.oldSubPointComputed, b.oldSubPointComputed);
  EXPECT_EQ(a.oldSubSatPtLatitudeRads, b.oldSubSatPtLatitudeRads);
  EXPECT_EQ(a.oldSubSatPtLongitudeRads, b.oldSubSatPtLongitudeRads);
  EXPECT_EQ(a.reachedStep3, b.reachedStep3);
  EXPECT_EQ(a.elevationRising, b.elevationRising);
  EXPECT_EQ(a.altitudeAscending, b.altitudeAscending);
  EXPECT_EQ(a.satActivePass, b.satActivePass);
  EXPECT_EQ(a.maxElevation, b.maxElevation) << a.maxElevation - b.maxElevation << " steps " << a.steps << " " << b.steps;
  EXPECT_EQ(a.secondsToMAXE, b.secondsToMAXE);
  EXPECT_EQ(a.maxETime, b.maxETime);
  EXPECT_EQ(a.secondsToAOS, b.secondsToAOS);
  EXPECT_EQ(a.aosTime, b.aosTime);
  EXPECT_EQ(a.losTime, b.losTime);
  EXPECT_EQ(a.passLength, b.passLength);
  EXPECT_EQ(a.secondsToECL, b.secondsToECL);
  EXPECT_EQ(a.apogeeTime, b.apogeeTime);
  EXPECT_EQ(a.passElevs, b.passElevs);
  EXPECT_EQ(a.deadSpotCrossed, b.deadSpotCrossed);
  EXPECT_EQ(a.steps, b.steps);
  EXPECT_EQ(a.squint.has_value(), b.squint.has_value());
}

}  // namespace zm::orbit::passtest
