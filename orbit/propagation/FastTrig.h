#pragma once
// Sine and cosine together, for the propagation loops: a 256-entry table of the circle and short
// Taylor series for the remainder (at most pi/256). Accurate to a few units in the last place for
// arguments up to 1e5 radians; larger arguments go to the C library.

#include <array>
#include <cmath>
#include <cstdint>

namespace zm::orbit {

namespace fasttrig {

inline constexpr int kSize = 256;
// 2*pi/256 in three parts, the first two short enough that k * part is exact for |k| < 2^22.
inline constexpr double kStep1 = 0.024543692590668797;
inline constexpr double kStep2 = 1.5501462174430033e-11;
inline constexpr double kStep3 = 8.07841090905329e-21;
inline constexpr double kInvStep = 40.74366543152521;

struct Entry {
  double s, c;
};

inline const std::array<Entry, kSize>& table() {
  static const std::array<Entry, kSize> t = [] {
    std::array<Entry, kSize> a{};
    for (int k = 0; k < kSize; ++k) {
      const double x = (k * kStep1 + k * kStep2) + k * kStep3;
      a[static_cast<size_t>(k)] = {std::sin(x), std::cos(x)};
    }
    return a;
  }();
  return t;
}

}  // namespace fasttrig

inline void fastSinCos(double x, double& s, double& c) {
  using namespace fasttrig;
  if (!(std::fabs(x) < 1e5)) {
    s = std::sin(x);
    c = std::cos(x);
    return;
  }
  // Round to nearest by the 1.5 * 2^52 trick (no library call; |x * kInvStep| < 2^51 here).
  const double k = (x * kInvStep + 6755399441055744.0) - 6755399441055744.0;
  const double r = ((x - k * kStep1) - k * kStep2) - k * kStep3;
  const Entry& e = table()[static_cast<size_t>(static_cast<int64_t>(k) & (kSize - 1))];
  const double r2 = r * r;
  // |r| <= pi/256: the next terms are below 1e-17.
  const double sr = r * (1 + r2 * (-1.0 / 6 + r2 * (1.0 / 120)));
  const double cr = 1 + r2 * (-0.5 + r2 * (1.0 / 24 + r2 * (-1.0 / 720)));
  s = e.s * cr + e.c * sr;
  c = e.c * cr - e.s * sr;
}

}  // namespace zm::orbit
