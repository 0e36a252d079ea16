// Small angle helpers shared by the sun and moon calculations.
#pragma once

#include <cmath>
#include <numbers>

namespace zm::sampa_angles {

inline double deg2rad(double degrees) { return degrees * (std::numbers::pi / 180.0); }
inline double rad2deg(double radians) { return radians * (180.0 / std::numbers::pi); }

// 0..360
inline double limit_degrees(double degrees) {
    double limited = std::fmod(degrees, 360.0);
    if (limited < 0) limited += 360.0;
    if (limited >= 360.0) limited = 0.0;  // a tiny negative input rounds up to 360
    return limited;
}

// -180..180
inline double limit_degrees180pm(double degrees) {
    double limited = std::fmod(degrees, 360.0);
    if (limited < -180.0) limited += 360.0;
    else if (limited > 180.0) limited -= 360.0;
    return limited;
}

// 0..1 (the fractional part, made non-negative)
inline double limit_zero2one(double value) {
    double limited = value - std::trunc(value);
    if (limited < 0) limited += 1.0;
    return limited;
}

}  // namespace zm::sampa_angles
