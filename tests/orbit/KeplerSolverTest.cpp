#include "orbit/propagation/Propagation.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace zm::orbit {
namespace {

// E from the true anomaly, then the mean anomaly Kepler's equation gives for it.
double meanAnomalyOfTrueAnomaly(double nu, double e) {
  const double denominator = 1 + e * std::cos(nu);
  const double E = std::atan2(std::sqrt(1 - e * e) * std::sin(nu) / denominator, (e + std::cos(nu)) / denominator);
  return E - e * std::sin(E);
}

// Residual of Kepler's equation, wrapped to -pi..pi.
double residual(double nu, double e, double M) { return std::remainder(meanAnomalyOfTrueAnomaly(nu, e) - M, kTwoPi); }

// Near apogee an E within an arc-second of pi reads as nu = pi exactly, which moves M by up to
// (1 + e) arc-seconds.
double allowedResidual(double M) { return std::fabs(std::remainder(M - kPi, kTwoPi)) < 2e-5 ? 1e-5 : 1e-12; }

TEST(KeplerSolver, DenseSweepOfMeanAnomaliesAtHighEccentricity) {
  for (double e : {0.9, 0.975, 0.98, 0.985, 0.989}) {
    KepObject k;
    k.epochMeanMotion = 2.0;
    k.eccentricity = e;
    k.inclination = 1.1;
    double worst = 0;
    // 20000 mean anomalies, denser near perigee where a poor start went astray.
    for (int n = 0; n < 20000; ++n) {
      const double fraction = n < 10000 ? n / 10000.0 : std::pow((n - 10000) / 10000.0, 4) * 0.01;
      k.referenceOrbit = fraction;
      const KeplerSolution s = solveKepler(k, 0);
      ASSERT_TRUE(std::isfinite(s.trueAnomaly)) << e << " " << fraction;
      const double r1 = std::fabs(residual(s.trueAnomaly, e, s.meanAnomaly));
      ASSERT_LE(r1, allowedResidual(s.meanAnomaly)) << "e " << e << " M " << s.meanAnomaly;
      // The loop form solves the same equation.
      const OrbitStepper fresh(k, 0, 0);
      const OrbitStepper::Result step = fresh.step(0);
      const double r2 = std::fabs(residual(step.trueAnomaly(), e, step.meanAnomaly));
      ASSERT_LE(r2, allowedResidual(step.meanAnomaly)) << "e " << e << " M " << step.meanAnomaly;
      // The radius follows from the same E: perigee a (1 - e), apogee a (1 + e).
      ASSERT_NEAR(s.radius, s.semiMajorAxis * (1 - e * e) / (1 + e * std::cos(s.trueAnomaly)), 1e-6);
      worst = std::max({worst, r1 < 1e-6 ? r1 : 0.0, r2 < 1e-6 ? r2 : 0.0});
    }
    EXPECT_LT(worst, 1e-12) << "away from apogee the solution is exact, e " << e;
  }
}

// Near E = +-pi/2 (sin E = +-1) the solution lies at the edge of the bracket [M - e, M + e], where
// Newton's steps land outside it; the solution is still exact there, in both solver forms.
TEST(KeplerSolver, SolutionAtTheEdgeOfItsBracketIsExact) {
  auto worstResidual = [](double e, double referenceOrbit) {
    KepObject k;
    k.epochMeanMotion = 2.0;
    k.eccentricity = e;
    k.referenceOrbit = referenceOrbit;
    const KeplerSolution s = solveKepler(k, 0);
    const OrbitStepper::Result step = OrbitStepper(k, 0, 0).step(0);
    return std::max(std::fabs(residual(s.trueAnomaly, e, s.meanAnomaly)),
                    std::fabs(residual(step.trueAnomaly(), e, step.meanAnomaly)));
  };
  // A set that came out 2.1e-6 rad short.
  EXPECT_LT(worstResidual(0.556415851, 8796.161443986), 1e-12);
  for (double e = 0.01; e < 0.99; e += 0.0137) {
    double worst = 0;
    for (double side : {-1.0, 1.0})
      for (int n = -300; n <= 300; ++n) {
        const double E = side * kPi / 2 + n * 1e-6 * (n % 7 + 1);  // up to 2e-3 either side
        worst = std::max(worst, worstResidual(e, (E - e * std::sin(E)) / kTwoPi));
      }
    EXPECT_LT(worst, 1e-12) << "e " << e;
  }
}

TEST(KeplerSolver, PointNearPerigeeStaysNearPerigee) {
  // At e = 0.98 a mean anomaly of 0.02 rad is on the way out from perigee: inside the orbit's
  // semi-major axis and in the first half of the ellipse, not at apogee.
  KepObject k;
  k.epochMeanMotion = 2.0;
  k.eccentricity = 0.98;
  k.referenceOrbit = 0.02 / kTwoPi;
  const KeplerSolution s = solveKepler(k, 0);
  EXPECT_LT(s.radius, s.semiMajorAxis * 0.2);
  EXPECT_LT(s.trueAnomaly, kPi);
}

TEST(KeplerSolver, HugeOrUndefinedRevolutionsGiveNoGarbage) {
  KepObject k;
  k.epochMeanMotion = 15;
  k.eccentricity = 0.001;
  // Past 2^52 revolutions there is no fraction left: the mean anomaly is 0, not whatever an
  // overflowing integer conversion leaves.
  k.referenceOrbit = 1e20;
  EXPECT_EQ(solveKepler(k, 0).meanAnomaly, 0.0);
  EXPECT_EQ(OrbitStepper(k, 0, 0).meanAnomaly(0), 0.0);
  k.referenceOrbit = std::nan("");
  EXPECT_TRUE(std::isnan(solveKepler(k, 0).meanAnomaly));
  k.referenceOrbit = INFINITY;
  EXPECT_TRUE(std::isnan(OrbitStepper(k, 0, 0).step(0).meanAnomaly));
  // And the ordinary case is untouched.
  k.referenceOrbit = -3.25;
  EXPECT_NEAR(solveKepler(k, 0).meanAnomaly, -0.25 * kTwoPi, 1e-12);
}

}  // namespace
}  // namespace zm::orbit
