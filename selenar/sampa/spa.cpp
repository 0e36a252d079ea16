/*
 * Computes the sun's apparent position for an observer and, on request, the incidence angle on a
 * tilted surface, the equation of time and sunrise, transit and sunset. spa_calculate checks the
 * inputs, turns the calendar time into a Julian day, runs the geocentric stage, then applies
 * parallax and refraction for the observer's place. Intermediate values are kept in the caller's
 * spa_data, where later steps and the moon calculation pick them up. The geocentric stage needs
 * only jd and delta_t set, which lets the rise and set code rerun it for neighbouring days on a
 * copy.
 */
#include "selenar/sampa/spa.h"

#include "selenar/sampa/sampa_angles.h"
#include "selenar/sampa/sampa_tables.h"

#include <cmath>

namespace zm {

namespace {

using namespace sampa_angles;
namespace terms = sampa_terms;

constexpr double kSunRadius = 0.26667;  // degrees, for refraction and rise/set
constexpr double kJ2000 = 2451545.0;

// Range checks written as "inside" tests so that a NaN fails them too.
int32_t validate_inputs(const spa_data& s) {
    // The first failing test decides the code, and the tests do not run in code order: a record
    // with both a bad pressure and a bad longitude returns 12, not 9.
    if (!(s.year >= -2000 && s.year <= 6000)) return 1;
    if (!(s.month >= 1 && s.month <= 12)) return 2;
    if (!(s.day >= 1 && s.day <= 31)) return 3;
    if (!(s.hour >= 0 && s.hour <= 24)) return 4;
    if (!(s.minute >= 0 && s.minute <= 59)) return 5;
    if (!(s.second >= 0 && s.second < 60)) return 6;
    if (!(s.pressure >= 0 && s.pressure <= 5000)) return 12;
    if (!(s.temperature > -273 && s.temperature <= 6000)) return 13;
    if (!(s.delta_ut1 > -1 && s.delta_ut1 < 1)) return 17;
    if (s.hour == 24 && s.minute > 0) return 5;
    if (s.hour == 24 && s.second > 0) return 6;
    if (!(std::fabs(s.delta_t) <= 8000)) return 7;
    if (!(std::fabs(s.timezone) <= 18)) return 8;
    if (!(std::fabs(s.longitude) <= 180)) return 9;
    if (!(std::fabs(s.latitude) <= 90)) return 10;
    if (!(std::fabs(s.atmos_refract) <= 5)) return 16;
    if (!(s.elevation >= -6500000 && std::isfinite(s.elevation))) return 11;
    // Slope and rotation are read only by the incidence calculation, so their limits apply only to
    // the two selectors that run it; other selectors accept whatever these fields hold.
    if (s.function == SPA_ZA_INC || s.function == SPA_ALL) {
        if (!(std::fabs(s.slope) <= 360)) return 14;
        if (!(std::fabs(s.azm_rotation) <= 360)) return 15;
    }
    return 0;
}

double earth_series_sum(terms::EarthSeries series, double jme) {
    double sum = 0;
    for (const terms::EarthTerm& t : series) sum += t.a * std::cos(t.b + t.c * jme);
    return sum;
}

// (X0 + X1*JME + X2*JME^2 + ...) / 1e8 over the sub-series, Horner form.
template <std::size_t N>
double earth_values(const std::array<terms::EarthSeries, N>& table, double jme) {
    double value = 0;
    for (std::size_t i = N; i-- > 0;) value = value * jme + earth_series_sum(table[i], jme);
    return value / 1.0e8;
}

double earth_heliocentric_longitude(double jme) { return limit_degrees(rad2deg(earth_values(terms::L_TERMS, jme))); }
double earth_heliocentric_latitude(double jme) { return rad2deg(earth_values(terms::B_TERMS, jme)); }
double earth_radius_vector(double jme) { return earth_values(terms::R_TERMS, jme); }

double third_order(double a, double b, double c, double d, double x) { return ((d * x + c) * x + b) * x + a; }

void nutation_longitude_and_obliquity(double jce, const double x[5], double& del_psi, double& del_epsilon) {
    double sum_psi = 0;
    double sum_epsilon = 0;
    for (std::size_t i = 0; i < terms::Y_TERMS.size(); ++i) {
        const terms::NutationArgs& y = terms::Y_TERMS[i];
        const terms::NutationCoeffs& pe = terms::PE_TERMS[i];
        const double arg = deg2rad(x[0] * y.y0 + x[1] * y.y1 + x[2] * y.y2 + x[3] * y.y3 + x[4] * y.y4);
        sum_psi += (pe.a + pe.b * jce) * std::sin(arg);
        sum_epsilon += (pe.c + pe.d * jce) * std::cos(arg);
    }
    // The table sums are in units of 0.0001 arc second, so dividing by 10000 * 3600 gives degrees;
    // a sum of -171996 becomes about -0.00478 degree.
    del_psi = sum_psi / 36000000.0;
    del_epsilon = sum_epsilon / 36000000.0;
}

// Mean obliquity of the ecliptic in arc seconds (10th-order polynomial in JME/10).
double ecliptic_mean_obliquity(double jme) {
    const double u = jme / 10.0;
    static constexpr double c[] = {84381.448, -4680.93, -1.55, 1999.25, -51.38, -249.67,
                                   -39.05,    7.12,     27.87, 5.79,    2.45};
    double value = 0;
    for (std::size_t i = std::size(c); i-- > 0;) value = value * u + c[i];
    return value;
}

double greenwich_mean_sidereal_time(double jd, double jc) {
    return limit_degrees(280.46061837 + 360.98564736629 * (jd - kJ2000) + jc * jc * (0.000387933 - jc / 38710000.0));
}

double sun_mean_longitude(double jme) {
    return limit_degrees(280.4664567 +
                         jme * (360007.6982779 +
                                jme * (0.03032028 + jme * (1 / 49931.0 + jme * (-1 / 15300.0 + jme * (-1 / 2000000.0))))));
}

// Equation of time in minutes, kept within +-20 minutes.
double equation_of_time(double m, double alpha, double del_psi, double epsilon) {
    double minutes = 4.0 * (m - 0.0057183 - alpha + del_psi * std::cos(deg2rad(epsilon)));
    // m and alpha are each reduced to 0..360 and pass zero at different moments, which can put a
    // full circle between them: m = 1 and alpha = 359 give about -1432 minutes, and adding the
    // 1440 minutes of a day restores about 8.
    if (minutes > 20.0) minutes -= 1440.0;
    else if (minutes < -20.0) minutes += 1440.0;
    return minutes;
}

double surface_incidence_angle(double zenith, double azimuth_astro, double azm_rotation, double slope) {
    const double z = deg2rad(zenith);
    const double w = deg2rad(slope);
    // With slope 0 the second product vanishes and the angle equals the zenith. The rotation has
    // to be measured westward from south like azimuth_astro, since only their difference enters.
    return rad2deg(std::acos(std::cos(z) * std::cos(w) +
                             std::sin(w) * std::sin(z) * std::cos(deg2rad(azimuth_astro - azm_rotation))));
}

double day_fraction_to_local_hours(double fraction, double timezone) {
    // Whole days are dropped, so an event that crosses midnight in local time comes out as a clock
    // time only: fraction 0.9 with timezone 5 gives 1.1083, then 0.1083, then 2.6 hours.
    return 24.0 * limit_zero2one(fraction + timezone / 24.0);
}

// Sunrise, transit and sunset from the sun at 0 h of the day before, the day itself and the day after.
void calculate_rise_transit_set(spa_data& spa) {
    // Work on a copy, because the geocentric stage overwrites fields that already hold the result
    // for the requested instant; only the rise, transit and set fields are written back to spa.
    spa_data day = spa;
    day.hour = 0;
    day.minute = 0;
    day.second = 0;
    day.delta_ut1 = 0;
    day.timezone = 0;
    day.jd = julian_day(day.year, day.month, day.day, 0, 0, 0, 0, 0);
    calculate_geocentric_sun_right_ascension_and_declination(&day);
    const double nu = day.nu;  // apparent sidereal time at 0 h UT

    // Right ascension and declination at 0 h TT of the three days.
    double alpha[3];
    double delta[3];
    // With delta_t at 0 the stage takes jde equal to jd, which makes the three day starts TT
    // instants. nu was saved before this and is not refreshed by the loop.
    day.delta_t = 0;
    const double jd0 = day.jd;
    for (int i = 0; i < 3; ++i) {
        day.jd = jd0 + (i - 1);
        calculate_geocentric_sun_right_ascension_and_declination(&day);
        alpha[i] = day.alpha;
        delta[i] = day.delta;
    }

    const double phi = deg2rad(spa.latitude);
    // Altitude of the sun's centre when its upper edge touches the refracted horizon; an
    // atmos_refract of 0.5667 gives -0.83337 degree.
    const double h0_prime = -(kSunRadius + spa.atmos_refract);
    const double m0 = (alpha[1] - spa.longitude - nu) / 360.0;

    const double cos_h0 = (std::sin(deg2rad(h0_prime)) - std::sin(phi) * std::sin(deg2rad(delta[1]))) /
                          (std::cos(phi) * std::cos(deg2rad(delta[1])));
    // A cosine outside -1..1 means the sun stays above or below that altitude for the whole day,
    // so no hour angle exists. The negated test also sends a NaN here, before acos sees it.
    if (!(std::fabs(cos_h0) <= 1.0)) {
        spa.srha = spa.ssha = spa.sta = SPA_NO_RISE_SET;
        spa.suntransit = spa.sunrise = spa.sunset = SPA_NO_RISE_SET;
        return;
    }
    const double h0 = rad2deg(std::acos(cos_h0));  // 0..180

    // m[0] transit, m[1] rise, m[2] set, as fractions of the day.
    const double m[3] = {limit_zero2one(m0), limit_zero2one(m0 - h0 / 360.0), limit_zero2one(m0 + h0 / 360.0)};
    double h_prime[3];
    double height[3];
    double delta_prime[3];
    for (int i = 0; i < 3; ++i) {
        const double nu_i = nu + 360.985647 * m[i];
        // alpha and delta are tabulated at 0 h TT while m counts from 0 h UT, so delta_t is added
        // as a fraction of a day before interpolating.
        const double n = m[i] + spa.delta_t / 86400.0;
        const double alpha_i = rts_alpha_delta_prime(alpha, n);
        delta_prime[i] = rts_alpha_delta_prime(delta, n);
        h_prime[i] = limit_degrees180pm(nu_i + spa.longitude - alpha_i);
        const double d = deg2rad(delta_prime[i]);
        height[i] = rad2deg(std::asin(std::sin(phi) * std::sin(d) + std::cos(phi) * std::cos(d) * std::cos(deg2rad(h_prime[i]))));
    }

    auto rise_or_set = [&](int i) {
        // One correction step: the altitude error at the estimated time, divided by how fast the
        // altitude changes per day there. A sun already too high at the estimated rise, where
        // h_prime is negative, gives a negative correction and so an earlier time.
        return m[i] + (height[i] - h0_prime) /
                          (360.0 * std::cos(deg2rad(delta_prime[i])) * std::cos(phi) * std::sin(deg2rad(h_prime[i])));
    };

    spa.srha = h_prime[1];
    spa.ssha = h_prime[2];
    spa.sta = height[0];
    spa.suntransit = day_fraction_to_local_hours(m[0] - h_prime[0] / 360.0, spa.timezone);
    spa.sunrise = day_fraction_to_local_hours(rise_or_set(1), spa.timezone);
    spa.sunset = day_fraction_to_local_hours(rise_or_set(2), spa.timezone);
}

}  // namespace

double julian_day(int year, int month, int day, int hour, int minute, double second, double delta_ut1,
                  double timezone) {
    const double day_decimal = day + (hour - timezone + (minute + (second + delta_ut1) / 60.0) / 60.0) / 24.0;
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the counted year so that the truncated month lengths add up.
    if (month < 3) {
        month += 12;
        year -= 1;
    }
    // Noon UT on 1 January 2000 arrives as month 13 of 1999: 2452653 + 428 + 1.5 - 1524.5 =
    // 2451558, and the Gregorian correction below, 2 - 19 + 4 = -13, brings it to 2451545.
    double jd = std::trunc(365.25 * (year + 4716.0)) + std::trunc(30.6001 * (month + 1)) + day_decimal - 1524.5;
    if (jd > 2299160.0) {
        const double a = std::trunc(year / 100.0);
        jd += 2 - a + std::trunc(a / 4);
    }
    return jd;
}

void calculate_geocentric_sun_right_ascension_and_declination(spa_data* spa) {
    // Two time scales run side by side: jd and jc follow the earth's rotation and feed the
    // sidereal time, while jde, jce and jme include delta_t and drive the orbital and nutation
    // series.
    spa->jc = (spa->jd - kJ2000) / 36525.0;
    spa->jde = spa->jd + spa->delta_t / 86400.0;
    spa->jce = (spa->jde - kJ2000) / 36525.0;
    spa->jme = spa->jce / 10.0;

    spa->l = earth_heliocentric_longitude(spa->jme);
    spa->b = earth_heliocentric_latitude(spa->jme);
    spa->r = earth_radius_vector(spa->jme);

    spa->theta = limit_degrees(spa->l + 180.0);
    spa->beta = -spa->b;

    const double jce = spa->jce;
    double x[5];
    x[0] = third_order(297.85036, 445267.111480, -0.0019142, 1.0 / 189474.0, jce);
    x[1] = third_order(357.52772, 35999.050340, -0.0001603, -1.0 / 300000.0, jce);
    x[2] = third_order(134.96298, 477198.867398, 0.0086972, 1.0 / 56250.0, jce);
    x[3] = third_order(93.27191, 483202.017538, -0.0036825, 1.0 / 327270.0, jce);
    x[4] = third_order(125.04452, -1934.136261, 0.0020708, 1.0 / 450000.0, jce);
    spa->x0 = x[0];
    spa->x1 = x[1];
    spa->x2 = x[2];
    spa->x3 = x[3];
    spa->x4 = x[4];

    nutation_longitude_and_obliquity(jce, x, spa->del_psi, spa->del_epsilon);

    spa->epsilon0 = ecliptic_mean_obliquity(spa->jme);
    spa->epsilon = spa->epsilon0 / 3600.0 + spa->del_epsilon;

    spa->del_tau = -20.4898 / (3600.0 * spa->r);
    spa->lamda = spa->theta + spa->del_psi + spa->del_tau;

    spa->nu0 = greenwich_mean_sidereal_time(spa->jd, spa->jc);
    spa->nu = spa->nu0 + spa->del_psi * std::cos(deg2rad(spa->epsilon));

    spa->alpha = geocentric_right_ascension(spa->lamda, spa->epsilon, spa->beta);
    spa->delta = geocentric_declination(spa->beta, spa->epsilon, spa->lamda);
}

double geocentric_right_ascension(double lamda, double epsilon, double beta) {
    const double l = deg2rad(lamda);
    const double e = deg2rad(epsilon);
    return limit_degrees(
        rad2deg(std::atan2(std::sin(l) * std::cos(e) - std::tan(deg2rad(beta)) * std::sin(e), std::cos(l))));
}

double geocentric_declination(double beta, double epsilon, double lamda) {
    const double b = deg2rad(beta);
    const double e = deg2rad(epsilon);
    return rad2deg(std::asin(std::sin(b) * std::cos(e) + std::cos(b) * std::sin(e) * std::sin(deg2rad(lamda))));
}

double observer_hour_angle(double nu, double longitude, double alpha) { return limit_degrees(nu + longitude - alpha); }

void right_ascension_parallax_and_topocentric_dec(double latitude, double elevation, double xi, double h,
                                                  double delta, double& delta_alpha, double& delta_prime) {
    const double lat = deg2rad(latitude);
    const double xi_rad = deg2rad(xi);
    const double h_rad = deg2rad(h);
    const double delta_rad = deg2rad(delta);
    // Earth flattening and equatorial radius (m).
    const double u = std::atan(0.99664719 * std::tan(lat));
    const double x = std::cos(u) + elevation * std::cos(lat) / 6378140.0;
    const double y = 0.99664719 * std::sin(u) + elevation * std::sin(lat) / 6378140.0;

    // Shared by both results. delta_alpha_rad must be ready before delta_prime, which uses its
    // cosine; with a parallax xi of 0 the shift is 0 and delta_prime equals delta.
    const double denominator = std::cos(delta_rad) - x * std::sin(xi_rad) * std::cos(h_rad);
    const double delta_alpha_rad = std::atan2(-x * std::sin(xi_rad) * std::sin(h_rad), denominator);

    delta_prime = rad2deg(std::atan2((std::sin(delta_rad) - y * std::sin(xi_rad)) * std::cos(delta_alpha_rad), denominator));
    delta_alpha = rad2deg(delta_alpha_rad);
}

double topocentric_elevation_angle(double latitude, double delta_prime, double h_prime) {
    const double lat = deg2rad(latitude);
    const double d = deg2rad(delta_prime);
    return rad2deg(std::asin(std::sin(lat) * std::sin(d) + std::cos(lat) * std::cos(d) * std::cos(deg2rad(h_prime))));
}

double atmospheric_refraction_correction(double pressure, double temperature, double atmos_refract, double e0) {
    // Once the body is wholly below the refracted horizon the correction drops to 0 in one step.
    // mpa_calculate calls this too, so the sun's radius sets the limit for the moon as well.
    if (e0 < -(kSunRadius + atmos_refract)) return 0;
    // At 1010 mbar and 10 degrees Celsius both leading factors are 1, and an e0 of 0 gives a lift
    // of about 0.483 degree.
    return (pressure / 1010.0) * (283.0 / (273.0 + temperature)) * 1.02 /
           (60.0 * std::tan(deg2rad(e0 + 10.3 / (e0 + 5.11))));
}

double topocentric_azimuth_angle_astro(double h_prime, double latitude, double delta_prime) {
    const double h = deg2rad(h_prime);
    const double lat = deg2rad(latitude);
    return limit_degrees(
        rad2deg(std::atan2(std::sin(h), std::cos(h) * std::sin(lat) - std::tan(deg2rad(delta_prime)) * std::cos(lat))));
}

// Turns westward from south into eastward from north: due west is 90 before and 270 after.
double topocentric_azimuth_angle(double azimuth_astro) { return limit_degrees(azimuth_astro + 180.0); }

double rts_alpha_delta_prime(const double ad[3], double n) {
    double a = ad[1] - ad[0];
    double b = ad[2] - ad[1];
    // A right ascension step of about a degree shows up as a large jump when the value passes 360:
    // from 359.5 to 0.4 the difference is -359.1, whose fractional part made non-negative is the
    // real step, 0.9.
    if (std::fabs(a) >= 2.0) a = limit_zero2one(a);
    if (std::fabs(b) >= 2.0) b = limit_zero2one(b);
    // A quadratic through the three days: n = -1 returns ad[0], n = 0 returns ad[1], and n = 1
    // returns ad[1] + b, the next day's value.
    return ad[1] + n * (a + b + (b - a) * n) / 2.0;
}

int32_t spa_calculate(spa_data* spa) {
    const int32_t code = validate_inputs(*spa);
    if (code != 0) return code;

    spa->jd = julian_day(spa->year, spa->month, spa->day, spa->hour, spa->minute, spa->second, spa->delta_ut1,
                         spa->timezone);
    calculate_geocentric_sun_right_ascension_and_declination(spa);

    spa->h = observer_hour_angle(spa->nu, spa->longitude, spa->alpha);
    spa->xi = 8.794 / (3600.0 * spa->r);

    right_ascension_parallax_and_topocentric_dec(spa->latitude, spa->elevation, spa->xi, spa->h, spa->delta,
                                                 spa->del_alpha, spa->delta_prime);
    spa->alpha_prime = spa->alpha + spa->del_alpha;
    spa->h_prime = spa->h - spa->del_alpha;

    spa->e0 = topocentric_elevation_angle(spa->latitude, spa->delta_prime, spa->h_prime);
    spa->del_e = atmospheric_refraction_correction(spa->pressure, spa->temperature, spa->atmos_refract, spa->e0);
    spa->e = spa->e0 + spa->del_e;

    spa->zenith = 90.0 - spa->e;
    spa->azimuth_astro = topocentric_azimuth_angle_astro(spa->h_prime, spa->latitude, spa->delta_prime);
    spa->azimuth = topocentric_azimuth_angle(spa->azimuth_astro);

    // Fields of a part that the selector does not ask for keep what they held before the call, so
    // read incidence, eot and the rise and set results only after a matching selector.
    if (spa->function == SPA_ZA_INC || spa->function == SPA_ALL)
        spa->incidence = surface_incidence_angle(spa->zenith, spa->azimuth_astro, spa->azm_rotation, spa->slope);

    if (spa->function == SPA_ZA_RTS || spa->function == SPA_ALL) {
        spa->eot = equation_of_time(sun_mean_longitude(spa->jme), spa->alpha, spa->del_psi, spa->epsilon);
        calculate_rise_transit_set(*spa);
    }
    return 0;
}

}  // namespace zm
