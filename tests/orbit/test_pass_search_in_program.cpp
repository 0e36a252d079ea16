// The program's pass search (the satellite cycle's satelliteCalculations in the composition main
// builds) stores, for a geostationary main satellite in view, exactly what the plain one-second walk
// finds, while computing only a small share of the steps.

#include "app/Composition.h"
#include "orbit/control/OrbitController.h"
#include "orbit/catalogue/ElementSets.h"
#include "orbit/model/ProgramTime.h"
#include "tests/orbit/reference/OneSecondWalk.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cmath>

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

TEST(PassSearchInProgram, GeostationaryMainSatelliteAsTheOneSecondWalkFindsIt) {
  test::TempHome home;
  Composition program;
  AppShell& shell = program.shell();
  const QString path = home.path() + "/geo.dat";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(geostationarySet());
  file.close();
  ASSERT_GT(program.orbit().loadKeps(path, true), 0);
  const SatellitePtr geo = shell.state.findSatellite("GEO 75W");
  ASSERT_TRUE(geo);
  geo->setTrackHours(QString(24, QLatin1Char('1')));
  shell.state.setMainSatObj(geo);
  geo->mainSatellite = true;
  SiteRec& site = shell.state.getSiteRec();
  site.setPosition(45, 75, 100);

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

}  // namespace
}  // namespace zm
