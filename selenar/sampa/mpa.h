// Moon position for an observer: NREL's Moon Position Algorithm (MPA), which builds on the
// sun calculation's time scales, nutation, obliquity and sidereal time.
#pragma once

#include "selenar/sampa/spa.h"

namespace zm {

struct mpa_data {
    double l_prime = 0;  // moon mean longitude
    double d = 0;        // moon mean elongation
    double m = 0;        // sun mean anomaly
    double m_prime = 0;  // moon mean anomaly
    double f = 0;        // moon argument of latitude

    double l = 0;  // longitude term sum, 1e-6 degree
    double r = 0;  // distance term sum, metres
    double b = 0;  // latitude term sum, 1e-6 degree

    double lamda_prime = 0;  // moon geocentric longitude
    double beta = 0;         // moon geocentric latitude, reduced to 0..360
    double cap_delta = 0;    // earth-moon distance, km
    double pi = 0;           // moon equatorial horizontal parallax
    double lamda = 0;        // apparent moon longitude

    double alpha = 0;  // geocentric moon right ascension
    double delta = 0;  // geocentric moon declination

    double h = 0;            // observer hour angle
    double del_alpha = 0;    // parallax in right ascension
    double delta_prime = 0;  // topocentric declination
    double alpha_prime = 0;  // topocentric right ascension
    double h_prime = 0;      // topocentric local hour angle

    double e0 = 0;     // topocentric elevation without refraction
    double del_e = 0;  // refraction correction
    double e = 0;      // topocentric elevation with refraction

    double zenith = 0;         // topocentric zenith
    double azimuth_astro = 0;  // topocentric azimuth, westward from south
    double azimuth = 0;        // topocentric azimuth, eastward from north
};

// Fills *mpa for the instant and observer of *spa, whose jce, del_psi, epsilon and nu must come
// from a successful spa_calculate (or calculate_geocentric_sun_right_ascension_and_declination).
void mpa_calculate(const spa_data* spa, mpa_data* mpa);

}  // namespace zm
