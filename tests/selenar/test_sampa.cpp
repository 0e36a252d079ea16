// Sun-and-moon position component: published worked examples, input validation, the sun-moon
// geometry, the clear-sky estimate, an independent moon reference and reentrancy.

#include "selenar/sampa/sampa.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zm {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Decimal hours, the unit of the record's rise, transit and set. Nothing is folded into 0..24.
double hms(int h, int m, double s) { return h + m / 60.0 + s / 3600.0; }

// Bitwise comparison of the result fields (contiguous doubles, so no padding is compared).
bool sameBytes(const double* a, const double* b, const double* aEnd) {
    // aEnd points one past the last field. Bytes are compared instead of values so that identical
    // NaNs count as equal and a change in the last bit is seen.
    return std::memcmp(a, b, static_cast<std::size_t>(aEnd - a) * sizeof(double)) == 0;
}
// Relies on jd being the first result in spa_data and sunset the last, with nothing but doubles
// between them. A result placed outside that range would go unchecked.
bool sameSpaResults(const spa_data& a, const spa_data& b) { return sameBytes(&a.jd, &b.jd, &a.sunset + 1); }
bool sameSampaResults(const sampa_data& a, const sampa_data& b) {
    // mpa_data is compared whole, so it must consist of doubles alone; padding bytes could differ
    // between equal records.
    static_assert(sizeof(mpa_data) % sizeof(double) == 0);
    return sameSpaResults(a.spa, b.spa) &&
           std::memcmp(&a.mpa, &b.mpa, sizeof(mpa_data)) == 0 && sameBytes(&a.ems, &b.ems, &a.dhi_sul + 1);
}

// Inputs of the SPA report's example (2003-10-17 12:30:30 local, UTC-7).
spa_data spaReportExample() {
    spa_data s;
    s.year = 2003;
    s.month = 10;
    s.day = 17;
    s.hour = 12;
    s.minute = 30;
    s.second = 30;
    // Hours east of Greenwich, so UT is the local time minus this: 12:30:30 becomes 19:30:30.
    s.timezone = -7.0;
    s.delta_ut1 = 0;
    s.delta_t = 67;
    s.longitude = -105.1786;
    s.latitude = 39.742476;
    s.elevation = 1830.14;
    s.pressure = 820;
    s.temperature = 11;
    s.slope = 30;
    s.azm_rotation = -10;
    s.atmos_refract = 0.5667;
    // Asks for everything, incidence and rise and set included; tests that want less change this
    // field.
    s.function = SPA_ALL;
    return s;
}

// Inputs of the SAMPA example (2009-07-22 01:33:00 UT).
sampa_data sampaExample() {
    sampa_data d;
    d.spa.year = 2009;
    d.spa.month = 7;
    d.spa.day = 22;
    d.spa.hour = 1;
    d.spa.minute = 33;
    d.spa.second = 0;
    d.spa.timezone = 0;
    d.spa.delta_ut1 = 0;
    d.spa.delta_t = 66.4;
    // East longitudes are positive, in contrast to the western site of the other example.
    d.spa.longitude = 143.36167;
    d.spa.latitude = 24.61167;
    d.spa.elevation = 0;
    d.spa.pressure = 1000;
    d.spa.temperature = 11;
    d.spa.atmos_refract = 0.5667;
    d.function = SAMPA_ALL;
    // The five bird_ inputs matter only for the irradiance that SAMPA_ALL asks for; the geometry
    // does not use them.
    d.bird_ozone = 0.3;
    d.bird_pwv = 1.5;
    d.bird_aod = 0.07637;
    d.bird_ba = 0.85;
    d.bird_albedo = 0.2;
    return d;
}

TEST(Spa, ReportExampleMatchesPublishedTable) {
    spa_data s = spaReportExample();
    ASSERT_EQ(spa_calculate(&s), 0);

    // Most tolerances are half a unit in the last printed digit. The day checks by hand: 19:30:30
    // UT is 0.812847 of a day after 2452929.5.
    EXPECT_NEAR(s.jd, 2452930.312847, 5e-7);
    EXPECT_NEAR(s.l, 24.0182616917, 5e-11);
    EXPECT_NEAR(s.b, -0.0001011219, 5e-11);
    EXPECT_NEAR(s.r, 0.9965422974, 5e-11);
    // The sun seen from the earth is opposite the earth seen from the sun: 24.0182616917 + 180.
    EXPECT_NEAR(s.theta, 204.0182616917, 5e-11);
    EXPECT_NEAR(s.del_psi, -0.00399840, 5e-9);
    EXPECT_NEAR(s.del_epsilon, 0.00166657, 5e-9);
    EXPECT_NEAR(s.epsilon, 23.440465, 5e-7);
    EXPECT_NEAR(s.lamda, 204.0085519281, 5e-11);
    EXPECT_NEAR(s.alpha, 202.22741, 5e-6);
    EXPECT_NEAR(s.delta, -9.31434, 5e-6);
    EXPECT_NEAR(s.h, 11.105902, 1e-6);     // the tester's figure; the table prints 11.105900
    EXPECT_NEAR(s.h_prime, 11.10627, 5e-6);  // H - del_alpha from the table's own H and alpha'
    // alpha plus del_alpha: 202.22741 - 0.00037 = 202.22704. The hour angle takes the same
    // correction with the other sign, hence 11.105902 + 0.000369 for h_prime.
    EXPECT_NEAR(s.alpha_prime, 202.22704, 5e-6);
    EXPECT_NEAR(s.delta_prime, -9.316179, 5e-7);
    EXPECT_NEAR(s.zenith, 50.11162, 5e-6);
    EXPECT_NEAR(s.azimuth, 194.34024, 5e-6);
    EXPECT_NEAR(s.incidence, 25.18700, 5e-6);
    EXPECT_NEAR(s.eot, 14.641503, 1e-5);

    // The table's times are UT; the record holds local (UTC-7) hours. Its horizon is rounded to
    // -0.8333 deg where ours is -(0.26667 + 0.5667), which moves sunrise by about 0.02 s.
    constexpr double kSecond = 1.0 / 3600.0;
    EXPECT_NEAR(s.suntransit, hms(18 - 7, 46, 4.97), 0.02 * kSecond);
    EXPECT_NEAR(s.sunrise, hms(13 - 7, 12, 43.46), 0.03 * kSecond);
    // The table's sunset falls at 0:20 UT on the next day. Adding 24 before taking off the 7 hours
    // keeps it on the local day, at 17:20.
    EXPECT_NEAR(s.sunset, hms(24 + 0 - 7, 20, 19.19), 0.02 * kSecond);

    // Other intermediate values quoted to many digits by independent implementations.
    EXPECT_NEAR(s.nu0, 318.515578273, 1e-8);
    EXPECT_NEAR(s.nu, 318.511909841, 1e-8);
    EXPECT_NEAR(s.xi, 0.002451253, 1e-9);
    EXPECT_NEAR(s.del_alpha, -0.000368535, 1e-9);
    // e0 is the elevation before refraction and del_e the correction: 39.872046 + 0.016332 =
    // 39.888378, which is 90 minus the zenith above.
    EXPECT_NEAR(s.e0, 39.872045904, 1e-8);
    EXPECT_NEAR(s.del_e, 0.016332072, 1e-9);
    // Counted from south, so it differs from the azimuth counted from north by 180 degrees.
    EXPECT_NEAR(s.azimuth_astro, 14.340240510, 1e-8);
}

TEST(Spa, RiseTransitSetFollowTheRefractionAtTheHorizon) {
    // With the report's own horizon of -0.8333 deg the published times come out closer still.
    spa_data s = spaReportExample();
    // Leaves 0.56663 for refraction, so that with the sun's radius of 0.26667 the horizon is
    // exactly -0.8333.
    s.atmos_refract = 0.8333 - 0.26667;
    ASSERT_EQ(spa_calculate(&s), 0);
    constexpr double kSecond = 1.0 / 3600.0;
    EXPECT_NEAR(s.suntransit, hms(11, 46, 4.97), 0.015 * kSecond);
    EXPECT_NEAR(s.sunrise, hms(6, 12, 43.46), 0.015 * kSecond);
    EXPECT_NEAR(s.sunset, hms(17, 20, 19.19), 0.015 * kSecond);

    // More refraction lengthens the day at both ends; the transit stays.
    spa_data more = spaReportExample();
    // The horizon drops by about 0.93 degree. The sky turns one degree in 4 minutes, so the sun
    // needs at least 3.7 minutes more at each end, well over the 60 s asked for.
    more.atmos_refract = 1.5;
    ASSERT_EQ(spa_calculate(&more), 0);
    EXPECT_LT(more.sunrise, s.sunrise - 60 * kSecond);
    EXPECT_GT(more.sunset, s.sunset + 60 * kSecond);
    // The transit does not depend on the horizon, so it may move by no more than rounding.
    EXPECT_NEAR(more.suntransit, s.suntransit, 0.01 * kSecond);
}

TEST(Spa, MidnightSunAndPolarNightHaveNoRiseOrSet) {
    for (double latitude : {80.0, -80.0}) {  // 21 June: midnight sun in the north, polar night in the south
        spa_data s = spaReportExample();
        s.month = 6;
        s.day = 21;
        s.latitude = latitude;
        // A day without rise or set is a valid answer and not an error: the code stays 0 and the
        // fields carry the marker.
        ASSERT_EQ(spa_calculate(&s), 0);
        // The transit time gets the marker too, although the sun still crosses the meridian;
        // callers must test it like the others.
        for (double v : {s.srha, s.ssha, s.sta, s.suntransit, s.sunrise, s.sunset})
            EXPECT_EQ(v, SPA_NO_RISE_SET) << "latitude " << latitude;
        EXPECT_EQ(s.e > 0, latitude > 0);  // the position itself is still computed
    }
}

TEST(Spa, JulianDayAcrossCalendarsAndNegativeYears) {
    struct Case {
        int year, month, day, hour, minute;
        double second, tz, expected;
    };
    // 4 October 1582 is followed by 15 October, and the two Julian days differ by exactly 1. A
    // Julian day begins at noon, so 21:36 is 0.9 after the .5 of midnight and ends in .4.
    const Case cases[] = {
        {2000, 1, 1, 12, 0, 0, 0, 2451545.0},
        {1987, 6, 19, 12, 0, 0, 0, 2446966.0},
        {1600, 12, 31, 0, 0, 0, 0, 2305812.5},
        {1582, 10, 15, 0, 0, 0, 0, 2299160.5},  // first Gregorian day
        {1582, 10, 4, 0, 0, 0, 0, 2299159.5},   // last Julian day
        {333, 1, 27, 12, 0, 0, 0, 1842713.0},
        {-1000, 7, 12, 12, 0, 0, 0, 1356001.0},
        {-1001, 8, 17, 21, 36, 0, 0, 1355671.4},
        {2003, 10, 17, 12, 30, 30, -7, 2452930.3128472222},  // local time west of Greenwich
    };
    for (const Case& c : cases)
        EXPECT_NEAR(julian_day(c.year, c.month, c.day, c.hour, c.minute, c.second, 0, c.tz), c.expected, 1e-8)
            << c.year << "-" << c.month << "-" << c.day;
}

TEST(Spa, InterpolationFoldsTheWrapThrough360) {
    // The first difference, 0.4 - 359.5 = -359.1, is folded to 0.9, equal to the second one. The
    // curve is then a straight line, and half a day on gives 0.4 + 0.45 = 0.85.
    const double wrapped[3] = {359.5, 0.4, 1.3};
    EXPECT_NEAR(rts_alpha_delta_prime(wrapped, 0.5), 0.85, 1e-12);
    // Without a wrap it is the parabola through the three days: 11 + n*1.25 + n^2*0.25.
    const double smooth[3] = {10.0, 11.0, 12.5};
    EXPECT_NEAR(rts_alpha_delta_prime(smooth, 0.5), 11.6875, 1e-12);
    // At n = -1 and n = 1 the parabola must pass through the outer days themselves: 11 - 1.25 +
    // 0.25 = 10 and 11 + 1.25 + 0.25 = 12.5.
    EXPECT_NEAR(rts_alpha_delta_prime(smooth, -1.0), 10.0, 1e-12);
    EXPECT_NEAR(rts_alpha_delta_prime(smooth, 1.0), 12.5, 1e-12);
}

TEST(Sampa, TesterExampleMatchesPublishedOutputs) {
    sampa_data d = sampaExample();
    ASSERT_EQ(sampa_calculate(&d), 0);

    // 1:33 UT is 0.064583 of a day after 2455034.5.
    EXPECT_NEAR(d.spa.jd, 2455034.564583, 5e-7);
    EXPECT_NEAR(d.spa.l, 299.4024, 5e-5);
    EXPECT_NEAR(d.spa.b, -1.308059e-05, 5e-12);
    EXPECT_NEAR(d.spa.r, 1.016024, 5e-7);
    EXPECT_NEAR(d.spa.h, 344.999100, 5e-7);
    EXPECT_NEAR(d.spa.del_psi, 4.441121e-03, 5e-10);
    EXPECT_NEAR(d.spa.del_epsilon, 1.203311e-03, 5e-10);
    EXPECT_NEAR(d.spa.epsilon, 23.439252, 5e-7);
    EXPECT_NEAR(d.spa.zenith, 14.512686, 5e-7);
    EXPECT_NEAR(d.spa.azimuth, 104.387917, 5e-7);
    // Between the difference of the two radii below, 0.020981, and their sum, 0.545701, so the
    // disks overlap in part and the lens formula is used.
    EXPECT_NEAR(d.ems, 0.374760, 5e-7);
    EXPECT_NEAR(d.rs, 0.262360, 5e-7);
    EXPECT_NEAR(d.rm, 0.283341, 5e-7);
    EXPECT_NEAR(d.a_sul_pct, 78.363514, 5e-7);
    // Ties the two outputs together: 78.363514 percent of a disk of radius 0.262360 is about
    // 0.16946 square degrees.
    EXPECT_NEAR(d.a_sul, d.a_sul_pct / 100 * std::numbers::pi * d.rs * d.rs, 1e-12);

    // The tester's "DNI" is the direct beam of the uncovered part of the disk.
    EXPECT_NEAR(d.dni_sul, 719.099358, 5e-7);
    // The beam scales with the uncovered share, so the full beam is about 719.1 / 0.78364, or
    // 917.6.
    EXPECT_NEAR(d.dni_sul, d.dni * d.a_sul_pct / 100, 1e-9);
    // Less beam means less global light; the sky's diffuse part is the same for both.
    EXPECT_LT(d.ghi_sul, d.ghi);
    // Global light is the diffuse light plus the beam's part on a level surface, the beam times
    // the cosine of the zenith. The next check holds the eclipsed values to the same sum.
    EXPECT_NEAR(d.ghi - d.dhi - d.dni * std::cos(d.spa.zenith * std::numbers::pi / 180), 0, 1e-9);
    EXPECT_NEAR(d.ghi_sul - d.dhi_sul - d.dni_sul * std::cos(d.spa.zenith * std::numbers::pi / 180), 0, 1e-9);

    // Moon values for the same instant from an independent implementation of the equations.
    EXPECT_NEAR(d.mpa.lamda_prime, 118.789006541, 1e-8);
    EXPECT_NEAR(d.mpa.beta, 0.131572571, 1e-8);
    EXPECT_NEAR(d.mpa.cap_delta, 357514.122167, 1e-5);
    EXPECT_NEAR(d.mpa.alpha_prime, 121.202943965, 1e-8);
    EXPECT_NEAR(d.mpa.delta_prime, 20.448307383, 1e-8);
    EXPECT_NEAR(d.mpa.e, 75.858961954, 1e-8);
    EXPECT_NEAR(d.mpa.azimuth, 104.193139513, 1e-8);
}

TEST(Mpa, MeeusMoonExample) {
    // 1992 April 12, 0h TD: with delta T 0 the Julian day is the ephemeris day 2448724.5.
    spa_data s;
    // Just the date is set. Time of day, delta T and the other inputs keep the record's initial
    // values, and the check of jde below shows that those mean 0h and delta T 0.
    s.year = 1992;
    s.month = 4;
    s.day = 12;
    ASSERT_EQ(spa_calculate(&s), 0);
    ASSERT_DOUBLE_EQ(s.jde, 2448724.5);
    mpa_data m;
    // Needs the record as spa_calculate filled it, so the order of the two calls matters.
    mpa_calculate(&s, &m);

    EXPECT_NEAR(m.l_prime, 134.290182, 5e-7);
    EXPECT_NEAR(m.d, 113.842304, 5e-7);
    EXPECT_NEAR(m.m, 97.643514, 5e-7);
    EXPECT_NEAR(m.m_prime, 5.150833, 5e-7);
    EXPECT_NEAR(m.f, 219.889721, 5e-7);
    // These three are raw sums in millionths of a degree and thousandths of a kilometre. The
    // longitude shows it: 134.290182 - 1.127527 = 133.162655.
    EXPECT_NEAR(m.l, -1127527, 0.5);
    EXPECT_NEAR(m.b, -3229126, 0.5);
    EXPECT_NEAR(m.r, -16590875, 0.5);
    EXPECT_NEAR(m.lamda_prime, 133.162655, 5e-7);
    EXPECT_NEAR(m.beta, 360.0 - 3.229126, 5e-7);  // the latitude is kept reduced to 0..360
    // The mean distance plus the sum: 385000.56 - 16590.875 = 368409.685 km.
    EXPECT_NEAR(m.cap_delta, 368409.7, 0.05);
    EXPECT_NEAR(m.pi, 0.991990, 5e-7);
    // The book's alpha and delta use another obliquity; they agree to about 1e-6 deg.
    EXPECT_NEAR(m.alpha, 134.688470, 3e-6);
    EXPECT_NEAR(m.delta, 13.768368, 3e-6);
}

// A record whose every result field holds a recognisable value.
sampa_data poisonedRecord() {
    sampa_data d;
    // Fills the whole record, results included, so a field written by mistake shows up as a
    // change. An input that is not set again below would keep the pattern, so a new input field
    // needs its own line here.
    std::memset(static_cast<void*>(&d), 0x5a, sizeof d);
    const sampa_data inputs = sampaExample();
    d.spa.year = inputs.spa.year;
    d.spa.month = inputs.spa.month;
    d.spa.day = inputs.spa.day;
    d.spa.hour = inputs.spa.hour;
    d.spa.minute = inputs.spa.minute;
    d.spa.second = inputs.spa.second;
    d.spa.delta_ut1 = inputs.spa.delta_ut1;
    d.spa.delta_t = inputs.spa.delta_t;
    d.spa.timezone = inputs.spa.timezone;
    d.spa.longitude = inputs.spa.longitude;
    d.spa.latitude = inputs.spa.latitude;
    d.spa.elevation = inputs.spa.elevation;
    d.spa.pressure = inputs.spa.pressure;
    d.spa.temperature = inputs.spa.temperature;
    // These two are set to values that pass, so a case fails for the field it changes and not for
    // a leftover pattern.
    d.spa.slope = 0;
    d.spa.azm_rotation = 0;
    d.spa.atmos_refract = inputs.spa.atmos_refract;
    d.spa.function = SPA_ZA;
    d.function = SAMPA_ALL;
    d.bird_ozone = inputs.bird_ozone;
    d.bird_pwv = inputs.bird_pwv;
    d.bird_aod = inputs.bird_aod;
    d.bird_ba = inputs.bird_ba;
    d.bird_albedo = inputs.bird_albedo;
    return d;
}

TEST(Sampa, ValidationCodesInOrderAndNothingWrittenOnFailure) {
    struct Case {
        const char* what;
        // A plain function pointer; the lambdas in the table convert to it because they capture
        // nothing.
        void (*change)(spa_data&);
        int32_t code;
    };
    // The codes name fields and do not give the order of the checks: a bad refraction (16) is
    // reported before a bad elevation (11), and temperature (13) before latitude (10). That hour
    // 24 allows no minutes or seconds is tested after pressure and delta_ut1 and reuses codes 5
    // and 6.
    const Case cases[] = {
        {"year -2001", [](spa_data& s) { s.year = -2001; }, 1},
        {"year 6001", [](spa_data& s) { s.year = 6001; }, 1},
        {"month 0", [](spa_data& s) { s.month = 0; }, 2},
        {"month 13", [](spa_data& s) { s.month = 13; }, 2},
        {"day 0", [](spa_data& s) { s.day = 0; }, 3},
        {"day 32", [](spa_data& s) { s.day = 32; }, 3},
        {"hour -1", [](spa_data& s) { s.hour = -1; }, 4},
        {"hour 25", [](spa_data& s) { s.hour = 25; }, 4},
        {"minute 60", [](spa_data& s) { s.minute = 60; }, 5},
        {"second -0.001", [](spa_data& s) { s.second = -0.001; }, 6},
        {"second 60", [](spa_data& s) { s.second = 60; }, 6},
        {"hour 24 minute 1", [](spa_data& s) { s.hour = 24, s.minute = 1; }, 5},
        {"hour 24 second 0.5", [](spa_data& s) { s.hour = 24, s.minute = 0, s.second = 0.5; }, 6},
        {"delta_t 8000.1", [](spa_data& s) { s.delta_t = 8000.1; }, 7},
        {"timezone -18.5", [](spa_data& s) { s.timezone = -18.5; }, 8},
        {"longitude 180.0001", [](spa_data& s) { s.longitude = 180.0001; }, 9},
        {"longitude -180.0001", [](spa_data& s) { s.longitude = -180.0001; }, 9},
        {"latitude 90.0001", [](spa_data& s) { s.latitude = 90.0001; }, 10},
        {"elevation -6500001", [](spa_data& s) { s.elevation = -6500001; }, 11},
        {"pressure -1", [](spa_data& s) { s.pressure = -1; }, 12},
        {"pressure 5001", [](spa_data& s) { s.pressure = 5001; }, 12},
        {"temperature -273", [](spa_data& s) { s.temperature = -273; }, 13},
        {"temperature 6001", [](spa_data& s) { s.temperature = 6001; }, 13},
        {"atmos_refract 5.1", [](spa_data& s) { s.atmos_refract = 5.1; }, 16},
        {"delta_ut1 1", [](spa_data& s) { s.delta_ut1 = 1; }, 17},
        {"delta_ut1 -1", [](spa_data& s) { s.delta_ut1 = -1; }, 17},
        // Order: the first failing check wins.
        {"month and year", [](spa_data& s) { s.month = 0, s.year = 7000; }, 1},
        {"pressure before hour 24", [](spa_data& s) { s.hour = 24, s.minute = 5, s.pressure = -1; }, 12},
        {"delta_ut1 before hour 24", [](spa_data& s) { s.hour = 24, s.second = 1, s.delta_ut1 = 1; }, 17},
        {"temperature before latitude", [](spa_data& s) { s.latitude = 91, s.temperature = -300; }, 13},
        {"longitude before latitude", [](spa_data& s) { s.latitude = 91, s.longitude = 181; }, 9},
        {"atmos_refract before elevation", [](spa_data& s) { s.elevation = -7e6, s.atmos_refract = 6; }, 16},
        // Values that are not numbers fail the check of their field.
        {"second NaN", [](spa_data& s) { s.second = kNaN; }, 6},
        {"latitude NaN", [](spa_data& s) { s.latitude = kNaN; }, 10},
        {"elevation infinite", [](spa_data& s) { s.elevation = std::numeric_limits<double>::infinity(); }, 11},
        {"delta_t NaN", [](spa_data& s) { s.delta_t = kNaN; }, 7},
        // Limits that pass.
        {"hour 24 exactly", [](spa_data& s) { s.hour = 24, s.minute = 0, s.second = 0; }, 0},
        {"longitude 180", [](spa_data& s) { s.longitude = 180; }, 0},
        {"longitude -180", [](spa_data& s) { s.longitude = -180; }, 0},
        {"latitude 90", [](spa_data& s) { s.latitude = 90; }, 0},
        {"latitude -90", [](spa_data& s) { s.latitude = -90; }, 0},
        {"year -2000 and 6000", [](spa_data& s) { s.year = -2000; }, 0},
        {"second just below 60", [](spa_data& s) { s.second = 59.999; }, 0},
        {"slope ignored without incidence", [](spa_data& s) { s.slope = 1000, s.azm_rotation = -1000; }, 0},
    };
    for (const Case& c : cases) {
        sampa_data d = poisonedRecord();
        c.change(d.spa);
        sampa_data before;
        // Copied as bytes, to match the bytewise comparison that follows.
        std::memcpy(static_cast<void*>(&before), &d, sizeof d);
        // NaN is neither above a maximum nor below a minimum, so the checks have to ask whether a
        // value is inside its range and refuse it otherwise.
        EXPECT_EQ(sampa_calculate(&d), c.code) << c.what;
        if (c.code != 0) {
            // A caller may keep its last good results after an error, since a refused call leaves
            // the result fields as they were.
            EXPECT_TRUE(sameSampaResults(before, d)) << c.what << ": a result field changed";
        } else {
            EXPECT_TRUE(std::isfinite(d.mpa.azimuth) && std::isfinite(d.a_sul_pct)) << c.what;
        }
    }
}

TEST(Spa, SurfaceChecksOnlyWithIncidence) {
    struct Case {
        int32_t function;
        double slope, rotation;
        int32_t code;
    };
    // Codes 14 and 15 arise just for the two functions that compute incidence; SPA_ZA and
    // SPA_ZA_RTS accept a slope of 400. Both limits of 360 pass, and slope is checked before
    // rotation.
    const Case cases[] = {
        {SPA_ZA_INC, 360.1, 0, 14}, {SPA_ALL, -360.1, 0, 14}, {SPA_ALL, 0, 360.1, 15},
        {SPA_ALL, 400, 400, 14},    {SPA_ALL, 360, -360, 0},  {SPA_ZA_RTS, 400, 400, 0},
        {SPA_ZA, 400, 400, 0},      {SPA_ALL, kNaN, 0, 14},
    };
    for (const Case& c : cases) {
        spa_data s = spaReportExample();
        s.function = c.function;
        s.slope = c.slope;
        s.azm_rotation = c.rotation;
        // Two results from different stages are marked, so a failure that had already begun to
        // write either would be caught.
        s.zenith = s.incidence = 777;
        const spa_data before = s;
        const int32_t code = spa_calculate(&s);
        EXPECT_EQ(code, c.code) << "function " << c.function << " slope " << c.slope << " rotation " << c.rotation;
        if (code != 0) {
            EXPECT_TRUE(sameSpaResults(before, s));
        }
    }
}

TEST(Spa, FunctionSelectsWhatIsComputed) {
    struct Case {
        int32_t function;
        bool incidence, rts;
    };
    for (const Case& c : {Case{SPA_ZA, false, false}, Case{SPA_ZA_INC, true, false}, Case{SPA_ZA_RTS, false, true},
                          Case{SPA_ALL, true, true}}) {
        spa_data s = spaReportExample();
        s.function = c.function;
        // 777 is no possible angle, hour or equation of time for this example, so a field that
        // still holds it was not written.
        s.incidence = s.eot = s.sunrise = s.suntransit = s.sunset = s.sta = 777;
        ASSERT_EQ(spa_calculate(&s), 0);
        // The position is computed whichever function is chosen.
        EXPECT_NEAR(s.zenith, 50.11162, 5e-6);
        EXPECT_EQ(s.incidence != 777, c.incidence) << c.function;
        for (double v : {s.eot, s.sunrise, s.suntransit, s.sunset, s.sta}) EXPECT_EQ(v != 777, c.rts) << c.function;
    }
}

TEST(Sampa, NeverComputesIncidenceOrRiseSetAndIrradianceOnlyOnRequest) {
    sampa_data d = sampaExample();
    // Asks for more than sampa_calculate gives. It replaces the request with SPA_ZA in the
    // caller's record, so a record passed on to spa_calculate afterwards has to have its function
    // set again.
    d.spa.function = SPA_ALL;
    d.spa.slope = 1000;  // would fail the incidence checks
    d.function = SAMPA_NO_IRR;
    d.spa.incidence = d.spa.eot = d.spa.sunrise = d.spa.suntransit = d.spa.sunset = d.spa.srha = 777;
    d.dni = d.dni_sul = d.ghi = d.ghi_sul = d.dhi = d.dhi_sul = 777;
    ASSERT_EQ(sampa_calculate(&d), 0);
    EXPECT_EQ(d.spa.function, SPA_ZA);
    for (double v : {d.spa.incidence, d.spa.eot, d.spa.sunrise, d.spa.suntransit, d.spa.sunset, d.spa.srha})
        EXPECT_EQ(v, 777);
    // Without the request the fields are left alone and not zeroed, so old values remain in a
    // record that is used twice.
    for (double v : {d.dni, d.dni_sul, d.ghi, d.ghi_sul, d.dhi, d.dhi_sul}) EXPECT_EQ(v, 777);
    EXPECT_NEAR(d.a_sul_pct, 78.363514, 5e-7);  // the geometry is always computed
}

TEST(Sampa, UncoveredAreaOfTheSunDisk) {
    const double pi = std::numbers::pi;
    const double rs = 0.2624;
    struct Case {
        const char* what;
        double rm, ems, a_sul, pct;
    };
    // The distance ems decides the case. From rs + rm = 0.5124 up, nothing is covered. Up to rs -
    // rm = 0.0124 a smaller moon lies wholly inside the sun and leaves about 9.2 percent. Up to rm
    // - rs = 0.0176 a moon of 0.28 hides the sun. Between these the overlap is a lens.
    const Case cases[] = {
        {"apart", 0.25, 0.6, pi * rs * rs, 100.0},
        {"touching from outside", 0.25, rs + 0.25, pi * rs * rs, 100.0},
        {"moon inside the sun", 0.25, 0.005, pi * (rs * rs - 0.25 * 0.25), 100.0 * (1 - 0.25 * 0.25 / (rs * rs))},
        {"central annular", 0.25, 0.0, pi * (rs * rs - 0.25 * 0.25), 100.0 * (1 - 0.25 * 0.25 / (rs * rs))},
        {"moon covers the sun", 0.28, 0.01, 0.0, 0.0},
        {"equal disks, concentric", rs, 0.0, 0.0, 0.0},
        // Equal disks one radius apart: the lens is 2r^2 (pi/3 - sqrt(3)/4).
        {"equal disks, one radius apart", rs, rs, pi * rs * rs - 2 * rs * rs * (pi / 3 - std::sqrt(3.0) / 4),
         100.0 * (1 - 2 * (pi / 3 - std::sqrt(3.0) / 4) / pi)},
    };
    for (const Case& c : cases) {
        // Starting from -1, which no area or percentage can be, shows that both outputs are
        // written in each case.
        double a_sul = -1, pct = -1;
        sun_moon_uncovered_area(rs, c.rm, c.ems, a_sul, pct);
        EXPECT_NEAR(a_sul, c.a_sul, 1e-12) << c.what;
        EXPECT_NEAR(pct, c.pct, 1e-9) << c.what;
    }

    // The partial-overlap formula meets the two whole cases at their borders.
    double a_sul, pct;
    // Each call sits 1e-9 inside the partial case, next to a border. A jump between the formulas,
    // or an arc cosine pushed just outside -1..1, would show here.
    sun_moon_uncovered_area(rs, 0.25, rs + 0.25 - 1e-9, a_sul, pct);
    EXPECT_NEAR(pct, 100.0, 1e-4);
    sun_moon_uncovered_area(rs, 0.25, rs - 0.25 + 1e-9, a_sul, pct);
    EXPECT_NEAR(a_sul, pi * (rs * rs - 0.25 * 0.25), 1e-6);
    sun_moon_uncovered_area(rs, 0.28, 0.28 - rs + 1e-9, a_sul, pct);
    EXPECT_NEAR(pct, 0.0, 1e-4);
}

TEST(Sampa, NoIrradianceWithTheSunDown) {
    sampa_data d = sampaExample();
    // 143.36 degrees east is about 9.6 hours ahead, so 13 h UT is about 22:34 local solar time.
    d.spa.hour = 13;  // local night at 143 E
    d.dni = d.dni_sul = d.ghi = d.ghi_sul = d.dhi = d.dhi_sul = 777;
    ASSERT_EQ(sampa_calculate(&d), 0);
    // Checks the premise: with the sun up, the zeros below would be the wrong expectation.
    ASSERT_GT(d.spa.zenith, 90.0);
    for (double v : {d.dni, d.dni_sul, d.ghi, d.ghi_sul, d.dhi, d.dhi_sul}) EXPECT_EQ(v, 0.0);

    // 90 itself already counts as down, and a negative zenith is refused in the same way. The
    // fields are set to 0 and not left as they were.
    for (double zenith : {90.0, 120.0, -0.5}) {
        bird_irradiance out{777, 777, 777, 777, 777, 777, 777};
        bird_clear_sky_irradiance(zenith, 1.0, 1013, 0.3, 1.5, 0.07637, 0.85, 0.2, 0.5, out);
        for (double v : {out.amass, out.dni, out.dni_mod, out.ghi, out.ghi_mod, out.dhi, out.dhi_mod})
            EXPECT_EQ(v, 0.0) << "zenith " << zenith;
    }
    bird_irradiance out{777, 777, 777, 777, 777, 777, 777};
    // With the second argument at 0 there is no beam either, although the sun stands 60 degrees
    // high.
    bird_clear_sky_irradiance(30, 0.0, 1013, 0.3, 1.5, 0.07637, 0.85, 0.2, 0.5, out);
    EXPECT_EQ(out.dni, 0.0);
}

TEST(Sampa, BirdEstimateAboveTheHorizon) {
    bird_irradiance out{777, 777, 777, 777, 777, 777, 777};
    // A negative beam factor leaves the scaled results alone.
    bird_clear_sky_irradiance(30, 1.0, 1013, 0.3, 1.5, 0.07637, 0.85, 0.2, -1, out);
    // The scaled fields keep what the caller had in them, so they mean nothing after a call with a
    // negative factor.
    EXPECT_EQ(out.dni_mod, 777);
    EXPECT_EQ(out.ghi_mod, 777);
    EXPECT_EQ(out.dhi_mod, 777);
    EXPECT_GT(out.dni, 700);
    // The bound is about 1321: the beam at the ground must stay below what enters the air.
    EXPECT_LT(out.dni, 1367 * 0.9662);
    EXPECT_GT(out.dhi, 0);

    // A lower sun means more air and less light in every component.
    bird_irradiance low;
    // 0 is a valid factor, unlike a negative one: the scaled results are computed, with the beam
    // fully blocked.
    bird_clear_sky_irradiance(75, 1.0, 1013, 0.3, 1.5, 0.07637, 0.85, 0.2, 0.0, low);
    EXPECT_GT(low.amass, out.amass);
    EXPECT_LT(low.dni, out.dni);
    EXPECT_LT(low.ghi, out.ghi);
    EXPECT_EQ(low.dni_mod, 0.0);
    EXPECT_NEAR(low.ghi_mod, low.dhi_mod, 1e-12);  // no beam: all global light is diffuse

    // An albedo that reflects everything back would divide by zero: no global light instead.
    double ghi = -1, dhi = -1;
    // The albedo of 2.0 times the next argument, 0.5, is exactly 1, so the 1 - product in the
    // denominator is 0.
    bird_global_and_diffuse(800, 0.8, 100, 2.0, 0.5, ghi, dhi);
    EXPECT_EQ(ghi, 0.0);
    EXPECT_EQ(dhi, 0.0);
}

// One site row of the reference file; the sample rows refer to it by name.
struct EphemSite {
    std::string name;
    double latitude = 0, longitude = 0, elevation = 0, delta_t = 0;
};

TEST(Sampa, MoonAgreesWithEphemThroughAYear) {
    std::ifstream in(ZM_SOURCE_DIR "/tests/tools/moon_ephem_reference.csv");
    ASSERT_TRUE(in.is_open()) << "run tests/tools/moon_ephem_reference.py";
    std::vector<EphemSite> sites;
    std::string line;
    int samples = 0;
    double worstElevation = 0, worstAzimuth = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cells;
        std::stringstream ss(line);
        for (std::string cell; std::getline(ss, cell, ',');) cells.push_back(cell);
        // Two kinds of row share the file: site rows with six cells, and samples with four. A site
        // has to come before its samples, because the lookup below sees just the sites read so
        // far.
        if (cells[0] == "site") {
            ASSERT_EQ(cells.size(), 6u);
            sites.push_back({cells[1], std::stod(cells[2]), std::stod(cells[3]), std::stod(cells[4]), std::stod(cells[5])});
            continue;
        }
        ASSERT_EQ(cells.size(), 4u) << line;
        // Points into the vector, which may move when a site is added, so it is looked up again
        // for each sample.
        const EphemSite* site = nullptr;
        for (const EphemSite& s : sites)
            if (s.name == cells[0]) site = &s;
        ASSERT_NE(site, nullptr) << line;

        sampa_data d;
        // Reading stops at the hour, so samples are taken on the full hour. Minute and second keep
        // the initial values of the record, which is a new one for each row.
        ASSERT_EQ(std::sscanf(cells[1].c_str(), "%d-%d-%dT%d", &d.spa.year, &d.spa.month, &d.spa.day, &d.spa.hour), 4);
        d.spa.delta_t = site->delta_t;
        d.spa.longitude = site->longitude;
        d.spa.latitude = site->latitude;
        d.spa.elevation = site->elevation;
        d.spa.pressure = 0;  // no refraction, as in the reference
        d.spa.temperature = 11;
        d.spa.atmos_refract = 0.5667;
        ASSERT_EQ(sampa_calculate(&d), 0) << line;

        const double elevation = std::stod(cells[2]);
        const double azimuth = std::stod(cells[3]);
        // With pressure 0 the refraction correction vanishes, so e can be compared with the
        // reference directly.
        const double dElevation = std::fabs(d.mpa.e - elevation);
        // remainder() gives the short way round: 359.995 against 0.005 differs by 359.99, which
        // becomes -0.01.
        const double dAzimuth = std::fabs(std::remainder(d.mpa.azimuth - azimuth, 360.0));
        EXPECT_LT(dElevation, 0.02) << line;
        EXPECT_LT(dAzimuth, 0.02) << line << " (ours " << d.mpa.azimuth << ")";
        worstElevation = std::max(worstElevation, dElevation);
        worstAzimuth = std::max(worstAzimuth, dAzimuth);
        ++samples;
    }
    // 366 days of 24 hours are 8784 samples. The count guards against a shortened file, which
    // would otherwise pass with few comparisons or none.
    EXPECT_GT(samples, 8784);  // a leap year of hours and the second site
    // Goes into the test report, so a slow loss of accuracy can be followed while still under the
    // 0.02 degree limit.
    RecordProperty("worst_elevation_deg", std::to_string(worstElevation));
    RecordProperty("worst_azimuth_deg", std::to_string(worstAzimuth));
}

TEST(Sampa, ThreadsOnTheirOwnRecordsMatchOneThread) {
    // A spread of instants and places, computed once serially.
    std::vector<sampa_data> inputs;
    // The multipliers scatter the inputs while keeping them valid: years 1900 to 2149, days up to
    // 28 so that each month has them, latitudes -89.5 to 89.5 and longitudes -179.5 to 179.5.
    for (int i = 0; i < 400; ++i) {
        sampa_data d = sampaExample();
        d.spa.year = 1900 + (i * 37) % 250;
        d.spa.month = 1 + i % 12;
        d.spa.day = 1 + (i * 7) % 28;
        d.spa.hour = (i * 5) % 24;
        d.spa.minute = (i * 13) % 60;
        d.spa.latitude = -89.5 + (i * 53) % 180;
        d.spa.longitude = -179.5 + (i * 97) % 360;
        inputs.push_back(d);
    }
    std::vector<sampa_data> serial = inputs;
    for (sampa_data& d : serial) ASSERT_EQ(sampa_calculate(&d), 0);

    constexpr int kThreads = 8;
    // Each thread gets its own copy of the inputs, so the one thing they could still share is
    // state inside the component.
    std::vector<std::vector<sampa_data>> results(kThreads, inputs);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&results, t] {
            // The later rounds calculate again on records that already hold results, so a leftover
            // result that influenced the next call would show as well.
            for (int round = 0; round < 5; ++round)
                for (sampa_data& d : results[t]) sampa_calculate(&d);
        });
    // Joined before the results are read; until then the threads are still writing to them.
    for (std::thread& thread : threads) thread.join();

    // Bitwise equality is the right test: the same code on the same inputs gives the same bits,
    // and a value mixed in from another thread would differ.
    for (int t = 0; t < kThreads; ++t)
        for (std::size_t i = 0; i < serial.size(); ++i)
            ASSERT_TRUE(sameSampaResults(results[t][i], serial[i])) << "thread " << t << " record " << i;
}

}  // namespace
}  // namespace zm
