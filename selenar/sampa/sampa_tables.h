// The published periodic-term tables, read-only and shared by every calculation.
// The rows come from sampa_terms_generated.h; the counts below are the published ones, so a
// truncated or padded CSV file fails the build rather than a test.
#pragma once

#include "selenar/sampa/sampa_terms_generated.h"

#include <array>
#include <iterator>
#include <span>

namespace zm::sampa_terms {

static_assert(std::size(L0) == 64 && std::size(L1) == 34 && std::size(L2) == 20 && std::size(L3) == 7 &&
                  std::size(L4) == 3 && std::size(L5) == 1,
              "earth longitude terms: 64, 34, 20, 7, 3 and 1 rows");
static_assert(std::size(B0) == 5 && std::size(B1) == 2, "earth latitude terms: 5 and 2 rows");
static_assert(std::size(R0) == 40 && std::size(R1) == 10 && std::size(R2) == 6 && std::size(R3) == 2 &&
                  std::size(R4) == 1,
              "earth radius-vector terms: 40, 10, 6, 2 and 1 rows");
static_assert(std::size(Y) == 63 && std::size(PE) == 63, "nutation terms: 63 rows each");
static_assert(std::size(ML) == 60 && std::size(MB) == 60, "moon terms: 60 rows each");

// The eccentricity weight E^|M| is looked up for |M| of 0, 1 or 2 only.
template <typename Row, std::size_t N>
constexpr bool sun_anomaly_multipliers_within_two(const Row (&rows)[N]) {
    for (const Row& row : rows)
        if (row.m < -2 || row.m > 2) return false;
    return true;
}
static_assert(sun_anomaly_multipliers_within_two(ML) && sun_anomaly_multipliers_within_two(MB),
              "moon terms: sun anomaly multipliers are -2..2");

using EarthSeries = std::span<const EarthTerm>;

inline constexpr std::array<EarthSeries, 6> L_TERMS{L0, L1, L2, L3, L4, L5};
inline constexpr std::array<EarthSeries, 2> B_TERMS{B0, B1};
inline constexpr std::array<EarthSeries, 5> R_TERMS{R0, R1, R2, R3, R4};
inline constexpr std::span<const NutationArgs> Y_TERMS{Y};
inline constexpr std::span<const NutationCoeffs> PE_TERMS{PE};
inline constexpr std::span<const MoonLRTerm> ML_TERMS{ML};
inline constexpr std::span<const MoonBTerm> MB_TERMS{MB};

}  // namespace zm::sampa_terms
