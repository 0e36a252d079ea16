// The Keplerian model against python3-sgp4 (tests/tools/sgp4_reference.py) on real element sets.

#include "orbit/catalogue/ElementSets.h"
#include "orbit/model/ProgramTime.h"
#include "orbit/propagation/Propagation.h"
#include "ReferenceData.h"

#include <gtest/gtest.h>

#include <map>

namespace zm::orbit {
namespace {

struct Limits {
  double positionKm;
};

TEST(Sgp4Comparison, PositionsLookAnglesAndRangeRate) {
  const std::vector<test::CsvRow> setRows = test::readCsv(test::toolsFile("sgp4_ephemeris_sets.csv"));
  const std::vector<test::CsvRow> rows = test::readCsv(test::toolsFile("sgp4_ephemeris.csv"));
  ASSERT_EQ(setRows.size(), 11u);
  ASSERT_GT(rows.size(), 4000u);

  const std::map<QString, Limits> limits = {{"leo", {20}}, {"molniya", {80}}, {"geo", {40}}};
  std::map<int, std::shared_ptr<SatelliteObject>> sats;
  std::map<int, QString> kinds;
  for (const test::CsvRow& r : setRows) {
    auto sat = std::make_shared<SatelliteObject>(r.text("line1"));
    ASSERT_TRUE(decodeTLE(r.text("line1"), r.text("line2"), sat->satKep));
    KepObject& k = sat->satKep;
    k.inclination *= kRadsPerDegree;
    k.epochRAAN *= kRadsPerDegree;
    k.epochArgPerigee *= kRadsPerDegree;
    k.epochMeanAnomaly *= kRadsPerDegree;
    kepPreCalc(*sat);
    sats[r.integer("set")] = sat;
    kinds[r.integer("set")] = r.text("kind");
  }

  const SiteFrame site(45 * kRadsPerDegree, 75 * kRadsPerDegree, 0.1);
  std::map<QString, double> worstPosition, worstAz, worstEl, worstRate;
  int lookCompared = 0;
  for (const test::CsvRow& r : rows) {
    const int set = r.integer("set");
    const SatelliteObject& sat = *sats.at(set);
    const QString kind = kinds.at(set);
    const double t = sat.satKep.epochDay + r.number("minutes") / 1440.0;
    const OrbitStepper::Result s = OrbitStepper(sat).step(t);
    const double dp = norm(Vec3{s.position.x - r.number("x"), s.position.y - r.number("y"), s.position.z - r.number("z")});
    worstPosition[kind] = std::max(worstPosition[kind], dp);
    EXPECT_LE(dp, limits.at(kind).positionKm) << kind.toStdString() << " set " << set << " minute " << r.integer("minutes");

    const double D = std::floor(t);
    const LookAngles a = site.look(s, siderealLookAngle(t, D, newcombSiderealFraction(D)));
    const double rate = std::fabs(a.rangeRate - r.number("rangerate"));
    worstRate[kind] = std::max(worstRate[kind], rate);
    // Near the closest approach of an overhead pass the range rate changes by ~0.1 km/s each second,
    // so the along-track drift of a high-drag set (decay term against SGP4's drag model) shows most
    // there; such sets get a wider bound.
    const double rateLimit = sat.satKep.orbitalDecay > 5e-5 && r.number("minutes") > 48 * 60 ? 0.2 : 0.15;
    EXPECT_LE(rate, rateLimit) << kind.toStdString() << " set " << set << " minute " << r.integer("minutes");
    if (r.number("el") > 5) {
      // Azimuth as an angle on the sky: near the zenith a small error of direction turns the
      // azimuth itself by many degrees.
      const double daz = std::fabs(std::remainder(a.azimuthDegs() - r.number("az"), 360.0)) *
                         std::cos(r.number("el") * kRadsPerDegree);
      const double del = std::fabs(a.elevationDegs() - r.number("el"));
      worstAz[kind] = std::max(worstAz[kind], daz);
      worstEl[kind] = std::max(worstEl[kind], del);
      EXPECT_LE(daz, 3.0) << kind.toStdString() << " set " << set << " minute " << r.integer("minutes");
      EXPECT_LE(del, 1.5) << kind.toStdString() << " set " << set << " minute " << r.integer("minutes");
      ++lookCompared;
    }
  }
  EXPECT_GT(lookCompared, 500);
  for (const auto& [kind, worst] : worstPosition)
    std::printf("%-8s worst position %.1f km, azimuth %.2f deg, elevation %.2f deg, range rate %.3f km/s\n",
                kind.toUtf8().constData(), worst, worstAz[kind], worstEl[kind], worstRate[kind]);
}

}  // namespace
}  // namespace zm::orbit
