/*
 * Computes where the moon stands for an observer, starting from a spa_data record that the sun
 * calculation has already filled. Polynomials in the Julian century jce give five mean angles, the
 * periodic-term sums turn these into ecliptic longitude, latitude and distance, and the spherical
 * helpers shared with the sun code carry the result on to right ascension, declination, hour
 * angle, elevation and azimuth. Later steps read fields written by earlier ones, so the order of
 * the assignments in mpa_calculate matters.
 */
#include "selenar/sampa/mpa.h"

#include "selenar/sampa/sampa_angles.h"
#include "selenar/sampa/sampa_tables.h"

#include <cmath>
#include <cstdlib>

namespace zm {

namespace {

using namespace sampa_angles;
namespace terms = sampa_terms;

double fourth_order(double a, double b, double c, double d, double e, double x) {
    return (((e * x + d) * x + c) * x + b) * x + a;
}

double moon_mean_longitude(double jce) {
    return limit_degrees(fourth_order(218.3164477, 481267.88123421, -0.0015786, 1.0 / 538841.0, -1.0 / 65194000.0, jce));
}
double moon_mean_elongation(double jce) {
    return limit_degrees(fourth_order(297.8501921, 445267.1114034, -0.0018819, 1.0 / 545868.0, -1.0 / 113065000.0, jce));
}
double sun_mean_anomaly(double jce) {
    return limit_degrees(fourth_order(357.5291092, 35999.0502909, -0.0001536, 1.0 / 24490000.0, 0.0, jce));
}
double moon_mean_anomaly(double jce) {
    return limit_degrees(fourth_order(134.9633964, 477198.8675055, 0.0087414, 1.0 / 69699.0, -1.0 / 14712000.0, jce));
}
double moon_latitude_argument(double jce) {
    return limit_degrees(fourth_order(93.2720950, 483202.0175233, -0.0036539, -1.0 / 3526000.0, 1.0 / 863310000.0, jce));
}

// Periodic-term sums with the additive corrections: l and b in 1e-6 degree, r in metres.
void moon_periodic_term_summation(double d, double m, double m_prime, double f, double jce, double l_prime,
                                  double& sum_l, double& sum_r, double& sum_b) {
    // Eccentricity of the earth's orbit; terms with the sun's anomaly are weighted by E^|M multiplier|.
    const double e = 1.0 - jce * (0.002516 + jce * 0.0000074);
    // Indexed by the absolute sun-anomaly multiplier. Three entries are enough because
    // sampa_tables.h asserts at build time that the multipliers lie in -2..2; a row with m = -2 is
    // weighted by e * e.
    const double e_power[3] = {1.0, e, e * e};

    const double d_r = deg2rad(d);
    const double m_r = deg2rad(m);
    const double mp_r = deg2rad(m_prime);
    const double f_r = deg2rad(f);

    sum_l = 0;
    sum_r = 0;
    for (const terms::MoonLRTerm& t : terms::ML_TERMS) {
        const double weight = e_power[std::abs(t.m)];
        const double arg = t.d * d_r + t.m * m_r + t.m_prime * mp_r + t.f * f_r;
        sum_l += weight * t.sum_l * std::sin(arg);
        sum_r += weight * t.sum_r * std::cos(arg);
    }
    sum_b = 0;
    for (const terms::MoonBTerm& t : terms::MB_TERMS) {
        const double arg = t.d * d_r + t.m * m_r + t.m_prime * mp_r + t.f * f_r;
        sum_b += e_power[std::abs(t.m)] * t.sum_b * std::sin(arg);
    }

    // Venus, Jupiter and the earth's flattening.
    const double a1 = deg2rad(119.75 + 131.849 * jce);
    const double a2 = deg2rad(53.09 + 479264.290 * jce);
    const double a3 = deg2rad(313.45 + 481266.484 * jce);
    const double lp_r = deg2rad(l_prime);
    // These corrections are in the unit of the table sums, 1e-6 degree, so they have to be added
    // before mpa_calculate divides by 1000000; the first one contributes at most 0.003958 degree.
    sum_l += 3958.0 * std::sin(a1) + 1962.0 * std::sin(lp_r - f_r) + 318.0 * std::sin(a2);
    sum_b += -2235.0 * std::sin(lp_r) + 382.0 * std::sin(a3) + 175.0 * std::sin(a1 - f_r) + 175.0 * std::sin(a1 + f_r) +
             127.0 * std::sin(lp_r - mp_r) - 115.0 * std::sin(lp_r + mp_r);
}

}  // namespace

void mpa_calculate(const spa_data* spa, mpa_data* mpa) {
    const double jce = spa->jce;

    mpa->l_prime = moon_mean_longitude(jce);
    mpa->d = moon_mean_elongation(jce);
    mpa->m = sun_mean_anomaly(jce);
    mpa->m_prime = moon_mean_anomaly(jce);
    mpa->f = moon_latitude_argument(jce);

    moon_periodic_term_summation(mpa->d, mpa->m, mpa->m_prime, mpa->f, jce, mpa->l_prime, mpa->l, mpa->r, mpa->b);

    mpa->lamda_prime = limit_degrees(mpa->l_prime + mpa->l / 1000000.0);
    // A latitude south of the ecliptic wraps round: -5 degrees is stored as 355. The sines,
    // cosines and tangents below give the same result either way, but a comparison by sign would
    // not.
    mpa->beta = limit_degrees(mpa->b / 1000000.0);
    mpa->cap_delta = 385000.56 + mpa->r / 1000.0;
    // The earth's equatorial radius over the distance, both in km, so cap_delta must be set first;
    // at 385000.56 km the parallax is about 0.95 degree.
    mpa->pi = rad2deg(std::asin(6378.14 / mpa->cap_delta));
    mpa->lamda = mpa->lamda_prime + spa->del_psi;

    mpa->alpha = geocentric_right_ascension(mpa->lamda, spa->epsilon, mpa->beta);
    mpa->delta = geocentric_declination(mpa->beta, spa->epsilon, mpa->lamda);

    mpa->h = observer_hour_angle(spa->nu, spa->longitude, mpa->alpha);
    right_ascension_parallax_and_topocentric_dec(spa->latitude, spa->elevation, mpa->pi, mpa->h, mpa->delta,
                                                 mpa->del_alpha, mpa->delta_prime);
    mpa->alpha_prime = mpa->alpha + mpa->del_alpha;
    // Hour angle is sidereal time minus right ascension, so the parallax added to alpha has to be
    // subtracted here.
    mpa->h_prime = mpa->h - mpa->del_alpha;

    mpa->e0 = topocentric_elevation_angle(spa->latitude, mpa->delta_prime, mpa->h_prime);
    mpa->del_e = atmospheric_refraction_correction(spa->pressure, spa->temperature, spa->atmos_refract, mpa->e0);
    mpa->e = mpa->e0 + mpa->del_e;

    mpa->zenith = 90.0 - mpa->e;
    mpa->azimuth_astro = topocentric_azimuth_angle_astro(mpa->h_prime, spa->latitude, mpa->delta_prime);
    mpa->azimuth = topocentric_azimuth_angle(mpa->azimuth_astro);
}

}  // namespace zm
