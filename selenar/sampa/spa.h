// Sun position for an observer: NREL's Solar Position Algorithm (SPA).
//
// Plain functions over one caller-owned record. Nothing here keeps state, so calls on separate
// records may run on any number of threads at once. Angles are degrees unless a name says
// otherwise; longitudes are East positive.
#pragma once

#include <cstdint>

namespace zm {

// What spa_calculate computes beyond zenith and azimuth.
enum : int32_t {
    SPA_ZA = 0,      // zenith and azimuth only
    SPA_ZA_INC = 1,  // also the surface incidence angle
    SPA_ZA_RTS = 2,  // also the equation of time, sunrise, transit and sunset
    SPA_ALL = 3,     // all of the above
};

// Value of the rise/transit/set fields when the sun neither rises nor sets that day.
inline constexpr double SPA_NO_RISE_SET = -99999.0;

struct spa_data {
    // ---- inputs (set by the caller) ----
    int32_t year = 0;      // -2000 to 6000
    int32_t month = 0;     // 1 to 12
    int32_t day = 0;       // 1 to 31
    int32_t hour = 0;      // observer local hour, 0 to 24
    int32_t minute = 0;    // 0 to 59
    double second = 0;     // 0 to below 60
    double delta_ut1 = 0;  // UT1 - UTC in seconds, above -1 and below 1
    double delta_t = 0;    // TT - UT in seconds, -8000 to 8000
    double timezone = 0;   // hours, negative west of Greenwich, -18 to 18
    double longitude = 0;  // negative west of Greenwich
    double latitude = 0;   // negative south
    double elevation = 0;  // metres, -6500000 or more
    double pressure = 0;   // annual mean local pressure, mbar, 0 to 5000
    double temperature = 0;  // annual mean local temperature, deg C, above -273 up to 6000
    double slope = 0;         // surface slope from horizontal (incidence only)
    double azm_rotation = 0;  // surface azimuth rotation from south, negative east (incidence only)
    double atmos_refract = 0; // refraction at sunrise and sunset, -5 to 5 (usually 0.5667)
    int32_t function = SPA_ZA;

    // ---- intermediate values and results (written by spa_calculate) ----
    double jd = 0;   // Julian day
    double jc = 0;   // Julian century
    double jde = 0;  // Julian ephemeris day
    double jce = 0;  // Julian ephemeris century
    double jme = 0;  // Julian ephemeris millennium

    double l = 0;  // earth heliocentric longitude
    double b = 0;  // earth heliocentric latitude
    double r = 0;  // earth radius vector, AU

    double theta = 0;  // geocentric longitude
    double beta = 0;   // geocentric latitude

    double x0 = 0;  // mean elongation of the moon from the sun
    double x1 = 0;  // mean anomaly of the sun
    double x2 = 0;  // mean anomaly of the moon
    double x3 = 0;  // argument of latitude of the moon
    double x4 = 0;  // longitude of the ascending node of the moon's mean orbit

    double del_psi = 0;      // nutation in longitude
    double del_epsilon = 0;  // nutation in obliquity
    double epsilon0 = 0;     // mean obliquity, arc seconds
    double epsilon = 0;      // true obliquity

    double del_tau = 0;  // aberration correction
    double lamda = 0;    // apparent sun longitude
    double nu0 = 0;      // Greenwich mean sidereal time
    double nu = 0;       // Greenwich apparent sidereal time

    double alpha = 0;  // geocentric sun right ascension
    double delta = 0;  // geocentric sun declination

    double h = 0;            // observer hour angle
    double xi = 0;           // sun equatorial horizontal parallax
    double del_alpha = 0;    // parallax in right ascension
    double delta_prime = 0;  // topocentric declination
    double alpha_prime = 0;  // topocentric right ascension
    double h_prime = 0;      // topocentric local hour angle

    double e0 = 0;     // topocentric elevation without refraction
    double del_e = 0;  // refraction correction
    double e = 0;      // topocentric elevation with refraction

    double eot = 0;   // equation of time, minutes
    double srha = 0;  // sunrise hour angle
    double ssha = 0;  // sunset hour angle
    double sta = 0;   // sun transit altitude

    double zenith = 0;         // topocentric zenith
    double azimuth_astro = 0;  // topocentric azimuth, westward from south
    double azimuth = 0;        // topocentric azimuth, eastward from north
    double incidence = 0;      // surface incidence angle

    double suntransit = 0;  // local fractional hours
    double sunrise = 0;     // local fractional hours
    double sunset = 0;      // local fractional hours
};

// Validates the inputs and computes the results selected by spa->function. Returns 0, or the
// code (1 to 17) of the first failing input check, in which case no result field is written.
int32_t spa_calculate(spa_data* spa);

// Julian day of a local date and time; the time zone and delta_ut1 enter the day fraction.
double julian_day(int year, int month, int day, int hour, int minute, double second, double delta_ut1,
                  double timezone);

// From spa->jd and spa->delta_t, fills jc through delta (time scales, earth position, nutation,
// obliquity, aberration, apparent longitude, sidereal time, geocentric right ascension and
// declination).
void calculate_geocentric_sun_right_ascension_and_declination(spa_data* spa);

// Right ascension in 0..360 from apparent ecliptic longitude, true obliquity and ecliptic latitude.
double geocentric_right_ascension(double lamda, double epsilon, double beta);
// Declination from ecliptic latitude, true obliquity and apparent ecliptic longitude.
double geocentric_declination(double beta, double epsilon, double lamda);

// Observer hour angle in 0..360 from apparent sidereal time, East longitude and right ascension.
double observer_hour_angle(double nu, double longitude, double alpha);

// Parallax in right ascension and topocentric declination for an observer at the given latitude
// and height (metres), from the body's equatorial horizontal parallax, hour angle and geocentric
// declination.
void right_ascension_parallax_and_topocentric_dec(double latitude, double elevation, double xi, double h,
                                                  double delta, double& delta_alpha, double& delta_prime);

// Topocentric elevation without refraction.
double topocentric_elevation_angle(double latitude, double delta_prime, double h_prime);

// Refraction correction for an elevation e0; 0 when the body is below -(sun radius + atmos_refract).
double atmospheric_refraction_correction(double pressure, double temperature, double atmos_refract,
                                         double e0);

// Azimuth westward from south in 0..360.
double topocentric_azimuth_angle_astro(double h_prime, double latitude, double delta_prime);
// Azimuth eastward from north in 0..360, from the westward-from-south one.
double topocentric_azimuth_angle(double azimuth_astro);

// Interpolates a right ascension or declination given at 0 h of three consecutive days to the day
// fraction n; a jump of 2 or more between neighbours (a wrap through 360) is folded into 0..1.
double rts_alpha_delta_prime(const double ad[3], double n);

}  // namespace zm
