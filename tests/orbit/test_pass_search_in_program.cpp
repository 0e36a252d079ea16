// The program's pass search (the satellite cycle's satelliteCalculations in the composition main
// builds) stores, for a geostationary main satellite in view, exactly what the plain one-second walk
// finds, while computing only a small share of the steps; on the cycles after, it reuses that search
// and stores exactly what a full search of each cycle finds, as it does for a low satellite's pass.

#include "app/Composition.h"
#include "orbit/control/OrbitController.h"
#include "orbit/catalogue/ElementSets.h"
#include "orbit/model/ProgramTime.h"
#include "tests/orbit/reference/OneSecondWalk.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace zm {
namespace {

// A geostationary set over 75 degrees West at 2022 February 22, 12h UT.
QByteArray geostationarySet() {
  KepObject k;
  k.catalogNumber = 99001;
  k.designator = QStringLiteral("22001A");
  k.epochYear = 22;
  k.kepsEpochDay = 53.5;
  const double gmst = 360.0 * (0.27518504 + 1.0027379093 * getEpochDay(22, 1, 53.5));
  k.inclination = 0.05 * orbit::kRadsPerDegree;
  k.eccentricity = 0.0002;
  k.epochMeanAnomaly = std::fmod(-75.0 + gmst + 3600.0, 360.0) * orbit::kRadsPerDegree;
  k.epochMeanMotion = 1.0027;
  k.orbitNum = 100;
  return "GEO 75W\n" + QByteArray::fromStdString(tleLine1(k)) + "\n" + QByteArray::fromStdString(tleLine2(k)) + "\n";
}

// Loads the set and makes the satellite of that name (as the catalogue keeps it) the main one.
SatellitePtr loadMain(Composition& program, const test::TempHome& home, const QByteArray& set, const QString& name) {
  const QString path = home.path() + "/main.dat";
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return nullptr;
  file.write(set);
  file.close();
  if (program.orbit().loadKeps(path, true) <= 0) return nullptr;
  AppShell& shell = program.shell();
  const SatellitePtr sat = shell.state.findSatellite(program.orbit().translateSatName(name));
  if (!sat) return nullptr;
  sat->setTrackHours(QString(24, QLatin1Char('1')));
  shell.state.setMainSatObj(sat);
  sat->mainSatellite = true;
  shell.state.getSiteRec().setPosition(45, 75, 100);
  return sat;
}

SatellitePtr loadGeostationaryMain(Composition& program, const test::TempHome& home) {
  return loadMain(program, home, geostationarySet(), QStringLiteral("GEO 75W"));
}

TEST(PassSearchInProgram, GeostationaryMainSatelliteAsTheOneSecondWalkFindsIt) {
  test::TempHome home;
  Composition program;
  AppShell& shell = program.shell();
  const SatellitePtr geo = loadGeostationaryMain(program, home);
  ASSERT_TRUE(geo);
  SiteRec& site = shell.state.getSiteRec();

  const double t0 = geo->satKep.epochDay + 0.3;
  const double utc = (t0 + 27393.0) * 86400.0;
  shell.app.mCurrentTime = t0;
  program.orbit().satelliteCalculations(*geo, 1.6666666666666667, utc, site);

  orbit::PassSearchContext ctx;
  ctx.t0 = t0;
  ctx.isMainSatellite = true;
  const orbit::PassSearchResult walk = orbit::searchPassOneSecondWalk(*geo, 1.6666666666666667, utc, site, ctx);
  EXPECT_EQ(geo->secondsToAOS, 0);
  EXPECT_EQ(geo->maxElevation, walk.maxElevation);
  EXPECT_EQ(geo->secondsToMAXE, walk.secondsToMAXE);
  EXPECT_EQ(geo->maxETime, walk.maxETime);
  EXPECT_EQ(geo->losTime, 0);
  EXPECT_EQ(geo->apogeeTime, walk.apogeeTime);
  EXPECT_EQ(*geo->passElevs(), walk.passElevs);
  EXPECT_EQ(geo->passElevs()->size(), 1200u);
  EXPECT_EQ(geo->elevationDegs, walk.elevationDegs);

  // The same search as the cycle runs it computes few of the 144,000 seconds it covers.
  const orbit::PassSearchResult fast = orbit::searchPass(*geo, 1.6666666666666667, utc, site, ctx);
  EXPECT_EQ(fast.steps, walk.steps);
  EXPECT_LT(fast.evaluations * 10, fast.steps);
}

// Runs the satellite cycle's search of the main satellite at t0 and checks that it stored what a
// full search of that cycle finds.
void expectCycleStoresAFullSearch(Composition& program, SatelliteObject& sat, double t0) {
  AppShell& shell = program.shell();
  SiteRec& site = shell.state.getSiteRec();
  const double utc = (t0 + 27393.0) * 86400.0;
  shell.app.mCurrentTime = t0;
  program.orbit().satelliteCalculations(sat, 1.6666666666666667, utc, site);

  orbit::PassSearchContext ctx;
  ctx.t0 = t0;
  ctx.isMainSatellite = true;
  if (const SatellitePtr sun = shell.state.findSatellite("Sun"); sun && sun->satOrbitRadius > 0)
    ctx.sun = orbit::sunStateOf(*sun);
  const orbit::PassSearchResult fresh = orbit::searchPass(sat, 1.6666666666666667, utc, site, ctx);
  EXPECT_EQ(sat.elevationDegs, fresh.elevationDegs);
  EXPECT_EQ(sat.azimuthDegs, fresh.azimuthDegs);
  EXPECT_EQ(sat.satRange, fresh.satRange);
  EXPECT_EQ(sat.elevationRising, fresh.elevationRising);
  EXPECT_EQ(sat.satActivePass, fresh.satActivePass);
  EXPECT_EQ(sat.secondsToAOS, fresh.secondsToAOS);
  EXPECT_EQ(sat.aosTime, fresh.aosTime);
  EXPECT_EQ(sat.losTime, fresh.losTime);
  EXPECT_EQ(sat.passLength, fresh.passLength);
  EXPECT_EQ(sat.maxElevation, fresh.maxElevation);
  EXPECT_EQ(sat.secondsToMAXE, fresh.secondsToMAXE);
  EXPECT_EQ(sat.maxETime, fresh.maxETime);
  EXPECT_EQ(sat.secondsToECL, fresh.secondsToECL);
  EXPECT_EQ(sat.apogeeTime, fresh.apogeeTime);
  EXPECT_EQ(*sat.passElevs(), fresh.passElevs);
}

TEST(PassSearchInProgram, LaterCyclesReuseTheSearchAndStoreWhatAFullSearchFinds) {
  test::TempHome home;
  Composition program;
  const SatellitePtr geo = loadGeostationaryMain(program, home);
  ASSERT_TRUE(geo);
  const long fullBefore = program.orbit().mainFullSearches();

  // Ten seconds of the satellite timer's cycles, a tenth of a second apart.
  const double start = geo->satKep.epochDay + 0.3;
  for (int cycle = 0; cycle < 100; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    expectCycleStoresAFullSearch(program, *geo, start + cycle * 0.1 / 86400.0);
    EXPECT_EQ(geo->secondsToAOS, 0);
    EXPECT_EQ(geo->losTime, 0);
  }
  EXPECT_EQ(program.orbit().mainFullSearches(), fullBefore + 1);
  EXPECT_EQ(program.orbit().mainSearchesReused(), 99);
}

// A low satellite's pass, from before its rise to after its set, at the cycle's odd fractions of a
// second: every cycle stores what a full search of it finds, and most reuse the kept search.
TEST(PassSearchInProgram, LowMainSatelliteCyclesAcrossAPassStoreWhatAFullSearchFinds) {
  test::TempHome home;
  Composition program;
  const QByteArray iss = "ISS (ZARYA)\n"
                         "1 25544U 98067A   22053.88147859  .00006978  00000-0  13056-3 0  9990\n"
                         "2 25544  51.6423 173.3622 0005271 256.9349 200.9542 15.49827003327254\n";
  const SatellitePtr sat = loadMain(program, home, iss, QStringLiteral("ISS (ZARYA)"));
  ASSERT_TRUE(sat);
  orbit::PassSearchContext ctx;
  ctx.t0 = sat->satKep.epochDay + 0.2;
  ctx.isMainSatellite = true;
  const orbit::PassSearchResult next =
      orbit::searchPass(*sat, 1.6666666666666667, 0, program.shell().state.getSiteRec(), ctx);
  ASSERT_NE(next.losTime, 0);
  const double aos = ctx.t0 + next.secondsToAOS / 86400.0;
  const long fullBefore = program.orbit().mainFullSearches(), reusedBefore = program.orbit().mainSearchesReused();
  int cycles = 0;
  for (double s = -60; s < next.passLength + 60.0; s += 1.7, ++cycles) {
    SCOPED_TRACE("at " + std::to_string(s) + " s from the rise");
    expectCycleStoresAFullSearch(program, *sat, aos + s / 86400.0);
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(program.orbit().mainSearchesReused() - reusedBefore, cycles * 9 / 10);
  EXPECT_GE(program.orbit().mainFullSearches() - fullBefore, 2);  // the kept walk ends with its pass
}

}  // namespace
}  // namespace zm
