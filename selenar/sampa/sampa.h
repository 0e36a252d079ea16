// Sun and moon together for an observer (SAMPA): both positions, the angular distance of their
// centres, the disk radii, the part of the sun's disk the moon leaves uncovered, and optionally
// a clear-sky irradiance estimate (Bird model) scaled by that uncovered part.
//
// Reentrant: every call works only on the record it is given.
#pragma once

#include "selenar/sampa/mpa.h"
#include "selenar/sampa/spa.h"

#include <cstdint>

namespace zm {

// SAMPA function selectors.
enum : int32_t {
    SAMPA_NO_IRR = 0,  // no irradiance estimate
    SAMPA_ALL = 1,     // with the irradiance estimate
};

struct sampa_data {
    spa_data spa;
    mpa_data mpa;

    int32_t function = SAMPA_NO_IRR;
    double bird_ozone = 0;   // total column ozone, cm (usually 0.3)
    double bird_pwv = 0;     // total column water vapour, cm (usually 1.5)
    double bird_aod = 0;     // broadband aerosol optical depth (usually 0.07637)
    double bird_ba = 0;      // forward scattering factor (usually 0.85)
    double bird_albedo = 0;  // ground reflectance (usually 0.2)

    double ems = 0;        // topocentric angular distance of the sun's and moon's centres, deg
    double rs = 0;         // radius of the sun's disk, deg
    double rm = 0;         // radius of the moon's disk, deg
    double a_sul = 0;      // area of the sun's disk not covered by the moon, deg^2
    double a_sul_pct = 0;  // that area as a percentage of the whole disk

    double dni = 0, dni_sul = 0;  // direct normal irradiance, whole disk and uncovered part, W/m^2
    double ghi = 0, ghi_sul = 0;  // global horizontal irradiance, whole disk and uncovered part
    double dhi = 0, dhi_sul = 0;  // diffuse horizontal irradiance, whole disk and uncovered part
};

// Runs the sun (with SPA_ZA, whatever sampa->spa.function held), the moon and the sun-moon
// geometry, and for SAMPA_ALL the irradiance estimate. Returns 0, or the sun's input-validation
// code 1 to 17, in which case no result field is written.
int32_t sampa_calculate(sampa_data* sampa);

// Uncovered area of a sun disk of radius rs by a moon disk of radius rm whose centres are ems
// apart (all degrees): the area in deg^2 and as a percentage of the sun's disk.
void sun_moon_uncovered_area(double rs, double rm, double ems, double& a_sul, double& a_sul_pct);

// Results of the Bird clear-sky model.
struct bird_irradiance {
    double amass = 0;                 // air mass
    double dni = 0, dni_mod = 0;      // direct normal, whole disk and scaled beam
    double ghi = 0, ghi_mod = 0;      // global horizontal
    double dhi = 0, dhi_mod = 0;      // diffuse horizontal
};

// Bird clear-sky estimate for a sun zenith (deg), radius vector r (AU) and pressure (mbar).
// dni_mod_factor scales the direct beam for the *_mod results, which are left as they were when
// the factor is negative. Below the horizon (or with r not above 0) every result is 0.
void bird_clear_sky_irradiance(double zenith, double r, double pressure, double ozone, double pwv, double aod,
                               double ba, double albedo, double dni_mod_factor, bird_irradiance& out);

// Global and diffuse horizontal from the direct normal irradiance, cos(zenith), the sky diffuse
// irradiance and the two factors of the ground-sky reflection (albedo and the sky reflectance).
void bird_global_and_diffuse(double dni, double cos_z, double sky_diffuse, double albedo, double sky_reflectance,
                             double& ghi, double& dhi);

}  // namespace zm
