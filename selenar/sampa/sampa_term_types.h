// Row types of the periodic-term tables (filled in sampa_terms_generated.h).
#pragma once

namespace zm::sampa_terms {

// One Earth term: a * cos(b + c * JME).
struct EarthTerm {
    double a, b, c;
};

// Integer multipliers of the five nutation arguments X0..X4.
struct NutationArgs {
    int y0, y1, y2, y3, y4;
};

// (a + b * JCE) * sin(arg) for the longitude, (c + d * JCE) * cos(arg) for the obliquity.
struct NutationCoeffs {
    double a, b, c, d;
};

// Multipliers of D, M, M', F with the longitude (sine) and distance (cosine) amplitudes.
struct MoonLRTerm {
    int d, m, m_prime, f;
    double sum_l, sum_r;
};

// Multipliers of D, M, M', F with the latitude (sine) amplitude.
struct MoonBTerm {
    int d, m, m_prime, f;
    double sum_b;
};

}  // namespace zm::sampa_terms
