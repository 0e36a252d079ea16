// The program's pass search (the satellite cycle's satelliteCalculations in the composition main
// builds) stores, for a geostationary main satellite in view, exactly what the plain one-second walk
// finds, while computing only a small share of the steps; on the cycles after, it reuses that search
// and stores what a full search of each cycle finds.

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

SatellitePtr loadGeostationaryMain(Composition& program, const test::TempHome& home) {
  const QString path = home.path() + "/geo.dat";
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return nullptr;
  file.write(geostationarySet());
  file.close();
  if (program.orbit().loadKeps(path, true) <= 0) return nullptr;
  AppShell& shell = program.shell();
  const SatellitePtr geo = shell.state.findSatellite("GEO 75W");
  if (!geo) return nullptr;
  geo->setTrackHours(QString(24, QLatin1Char('1')));
  shell.state.setMainSatObj(geo);
  geo->mainSatellite = true;
  shell.state.getSiteRec().setPosition(45, 75, 100);
  return geo;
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

TEST(PassSearchInProgram, LaterCyclesReuseTheSearchAndStoreWhatAFullSearchFinds) {
  test::TempHome home;
  Composition program;
  AppShell& shell = program.shell();
  const SatellitePtr geo = loadGeostationaryMain(program, home);
  ASSERT_TRUE(geo);
  SiteRec& site = shell.state.getSiteRec();
  const long fullBefore = program.orbit().mainFullSearches();

  // Ten seconds of the satellite timer's cycles, a tenth of a second apart.
  const double start = geo->satKep.epochDay + 0.3;
  for (int cycle = 0; cycle < 100; ++cycle) {
    const double t0 = start + cycle * 0.1 / 86400.0;
    const double utc = (t0 + 27393.0) * 86400.0;
    shell.app.mCurrentTime = t0;
    program.orbit().satelliteCalculations(*geo, 1.6666666666666667, utc, site);

    orbit::PassSearchContext ctx;
    ctx.t0 = t0;
    ctx.isMainSatellite = true;
    if (const SatellitePtr sun = shell.state.findSatellite("Sun"); sun && sun->satOrbitRadius > 0)
      ctx.sun = orbit::sunStateOf(*sun);
    const orbit::PassSearchResult fresh = orbit::searchPass(*geo, 1.6666666666666667, utc, site, ctx);
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    EXPECT_EQ(geo->elevationDegs, fresh.elevationDegs);
    EXPECT_EQ(geo->azimuthDegs, fresh.azimuthDegs);
    EXPECT_EQ(geo->satRange, fresh.satRange);
    EXPECT_EQ(geo->elevationRising, fresh.elevationRising);
    EXPECT_EQ(geo->secondsToAOS, 0);
    EXPECT_EQ(geo->aosTime, utc);
    EXPECT_EQ(geo->losTime, 0);
    EXPECT_NEAR(geo->maxElevation, fresh.maxElevation, 1e-6);
    EXPECT_NEAR(geo->secondsToMAXE, fresh.secondsToMAXE, 2.0);
    EXPECT_NEAR(geo->maxETime, fresh.maxETime, 2.0);
    EXPECT_EQ(*geo->passElevs(), fresh.passElevs);
  }
  EXPECT_EQ(program.orbit().mainFullSearches(), fullBefore + 1);
  EXPECT_EQ(program.orbit().mainSearchesReused(), 99);
}

}  // namespace
}  // namespace zm
