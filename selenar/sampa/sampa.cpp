/*
 * Runs the sun and moon calculations for one observer and derives how much of the sun's disk the
 * moon hides. sampa_calculate lets spa_calculate fill the sun record first, because the moon step
 * reads its time, nutation and sidereal values. The two refracted positions then give the
 * separation of the centres, which together with the disk radii gives the uncovered area. When
 * irradiance is requested, the uncovered percentage divided by 100 becomes the factor that dims
 * the direct beam in the clear-sky model.
 */
#include "selenar/sampa/sampa.h"

#include "selenar/sampa/sampa_angles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zm {

namespace {

using namespace sampa_angles;

constexpr double kPi = std::numbers::pi;

// Angle between two directions given as (zenith, azimuth) pairs. The cosine is clamped: two
// equal directions can round it just above 1.
double angular_distance(double zenith_sun, double azimuth_sun, double zenith_moon, double azimuth_moon) {
    const double zs = deg2rad(zenith_sun);
    const double zm = deg2rad(zenith_moon);
    const double c = std::cos(zs) * std::cos(zm) + std::sin(zs) * std::sin(zm) * std::cos(deg2rad(azimuth_sun - azimuth_moon));
    return rad2deg(std::acos(std::clamp(c, -1.0, 1.0)));
}

// 959.63 is the sun's angular radius in arc seconds at 1 AU, so r = 1 gives about 0.26656 degree
// and a larger r a smaller disk.
double sun_disk_radius(double r) { return 959.63 / (3600.0 * r); }

double moon_disk_radius(double e, double pi, double cap_delta) {
    // The sine product enlarges the disk as the moon climbs, because the observer is then nearer
    // to it than the earth's centre is; at elevation 0 and 385000.56 km the radius is about 0.2586
    // degree.
    return 358473400.0 * (1.0 + std::sin(deg2rad(e)) * std::sin(deg2rad(pi))) / (3600.0 * cap_delta);
}

}  // namespace

void sun_moon_uncovered_area(double rs, double rm, double ems, double& a_sul, double& a_sul_pct) {
    const double sun_area = kPi * rs * rs;
    double covered;
    if (rs + rm <= ems) {
        covered = 0;  // apart
    } else if (std::fabs(rs - rm) >= ems) {
        // If the moon's disk is the larger one, this area exceeds sun_area and the max below
        // brings the uncovered area to 0. With a smaller moon a ring remains: rs = 0.27 and rm =
        // 0.26 leave about 7.3 percent.
        covered = kPi * rm * rm;  // one disk inside the other
    } else {
        // Lens-shaped intersection of the two circles.
        const double d = ems;
        const double cos_s = std::clamp((d * d + rs * rs - rm * rm) / (2.0 * d * rs), -1.0, 1.0);
        const double cos_m = std::clamp((d * d + rm * rm - rs * rs) / (2.0 * d * rm), -1.0, 1.0);
        const double k = (-d + rs + rm) * (d + rs - rm) * (d - rs + rm) * (d + rs + rm);
        covered = rs * rs * std::acos(cos_s) + rm * rm * std::acos(cos_m) - 0.5 * std::sqrt(std::max(0.0, k));
    }
    a_sul = std::max(0.0, sun_area - covered);
    a_sul_pct = 100.0 * a_sul / sun_area;
}

void bird_global_and_diffuse(double dni, double cos_z, double sky_diffuse, double albedo, double sky_reflectance,
                             double& ghi, double& dhi) {
    const double g = albedo * sky_reflectance;
    ghi = (g == 1.0) ? 0.0 : (dni * cos_z + sky_diffuse) / (1.0 - g);
    // Written as a negated test so that a NaN also ends as 0, as does a negative value from g
    // above 1.
    if (!(ghi >= 0)) ghi = 0;
    dhi = std::max(0.0, ghi - dni * cos_z);
}

void bird_clear_sky_irradiance(double zenith, double r, double pressure, double ozone, double pwv, double aod,
                               double ba, double albedo, double dni_mod_factor, bird_irradiance& out) {
    // A zenith below 90 keeps cos_z positive and the base 96.07995 - zenith above 6, so the
    // fractional power in the air mass is defined.
    if (zenith < 0 || zenith >= 90 || !(r > 0)) {
        out = bird_irradiance{};
        return;
    }

    const double cos_z = std::cos(deg2rad(zenith));
    const double am = 1.0 / (cos_z + 0.50572 * std::pow(96.07995 - zenith, -1.6364));
    const double amp = am * pressure / 1013.0;

    const double t_rayleigh = std::exp(-0.0903 * std::pow(amp, 0.84) * (1.0 + amp - std::pow(amp, 1.01)));
    const double xo = ozone * am;
    const double t_ozone =
        1.0 - 0.1611 * xo * std::pow(1.0 + 139.48 * xo, -0.3034) - 0.002715 * xo / (1.0 + 0.044 * xo + 0.0003 * xo * xo);
    const double t_gases = std::exp(-0.0127 * std::pow(amp, 0.26));
    const double xw = pwv * am;
    const double t_water = 1.0 - 2.4959 * xw / (std::pow(1.0 + 79.034 * xw, 0.6828) + 6.385 * xw);
    const double t_aerosol = std::exp(-std::pow(aod, 0.873) * (1.0 + aod - std::pow(aod, 0.7088)) * std::pow(am, 0.9108));

    const double etr = 1367.0 / (r * r);
    const double dni = std::max(0.0, 0.9662 * etr * t_aerosol * t_water * t_gases * t_ozone * t_rayleigh);

    const double taa = 1.0 - 0.1 * (1.0 - am + std::pow(am, 1.06)) * (1.0 - t_aerosol);
    const double tas = t_aerosol / taa;
    const double sky_diffuse = etr * cos_z * 0.79 * t_ozone * t_gases * t_water * taa *
                               (0.5 * (1.0 - t_rayleigh) + ba * (1.0 - tas)) / (1.0 - am + std::pow(am, 1.02));
    const double sky_reflectance = 0.0685 + (1.0 - ba) * (1.0 - tas);

    out.amass = am;
    out.dni = dni;
    bird_global_and_diffuse(dni, cos_z, sky_diffuse, albedo, sky_reflectance, out.ghi, out.dhi);

    if (dni_mod_factor >= 0) {
        out.dni_mod = dni * dni_mod_factor;
        bird_global_and_diffuse(out.dni_mod, cos_z, sky_diffuse, albedo, sky_reflectance, out.ghi_mod, out.dhi_mod);
    }
}

int32_t sampa_calculate(sampa_data* sampa) {
    // Incidence and rise/transit/set are never part of this entry point.
    sampa->spa.function = SPA_ZA;
    const int32_t code = spa_calculate(&sampa->spa);
    if (code != 0) return code;

    mpa_calculate(&sampa->spa, &sampa->mpa);

    const spa_data& spa = sampa->spa;
    const mpa_data& mpa = sampa->mpa;
    // Both azimuths run eastward from north; taking azimuth_astro on one side only would turn the
    // difference by 180 degrees.
    sampa->ems = angular_distance(spa.zenith, spa.azimuth, mpa.zenith, mpa.azimuth);
    sampa->rs = sun_disk_radius(spa.r);
    sampa->rm = moon_disk_radius(mpa.e, mpa.pi, mpa.cap_delta);
    sun_moon_uncovered_area(sampa->rs, sampa->rm, sampa->ems, sampa->a_sul, sampa->a_sul_pct);

    if (sampa->function == SAMPA_ALL) {
        bird_irradiance bird;
        bird_clear_sky_irradiance(spa.zenith, spa.r, spa.pressure, sampa->bird_ozone, sampa->bird_pwv, sampa->bird_aod,
                                  sampa->bird_ba, sampa->bird_albedo, sampa->a_sul_pct / 100.0, bird);
        sampa->dni = bird.dni;
        sampa->dni_sul = bird.dni_mod;
        sampa->ghi = bird.ghi;
        sampa->ghi_sul = bird.ghi_mod;
        sampa->dhi = bird.dhi;
        sampa->dhi_sul = bird.dhi_mod;
    }
    return 0;
}

}  // namespace zm
