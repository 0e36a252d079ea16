#pragma once
// Sine and cosine together, and the arc tangent of a quotient, for the propagation loops.
// fastSinCos: a 256-entry table of the circle and short Taylor series for the remainder (at most
// pi/256). Accurate to a few units in the last place for arguments up to 1e5 radians; larger
// arguments go to the C library.
// fastAtan2: atan(k/128) from a table and the series of the remainder's arc tangent (at most
// 1/230), one division; within a few units in the last place of the C library's atan2.

#include <array>
#include <cmath>
#include <cstdint>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// The propagation loops are chains of multiply-adds: where the processor fuses them, a second copy
// of a hot function built for it is picked when the program loads.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__) && \
    !defined(__SANITIZE_ADDRESS__)
#define ZM_FUSED_MATH __attribute__((target_clones("fma", "default")))
#else
#define ZM_FUSED_MATH
#endif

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

inline constexpr int kAtanSteps = 128;

inline const std::array<double, kAtanSteps + 1>& atanTable() {
  static const std::array<double, kAtanSteps + 1> t = [] {
    std::array<double, kAtanSteps + 1> a{};
    for (int k = 0; k <= kAtanSteps; ++k) a[static_cast<size_t>(k)] = std::atan(static_cast<double>(k) / kAtanSteps);
    return a;
  }();
  return t;
}

// n / d to about 12 bits, without a division on the critical path; only picks the table entry.
inline double roughQuotient(double n, double d) {
#if defined(__SSE__)
  const float r = _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(static_cast<float>(d))));
  return n * static_cast<double>(r);
#else
  return static_cast<double>(static_cast<float>(n) / static_cast<float>(d));
#endif
}

}  // namespace fasttrig

inline double fastAtan2(double y, double x) {
  using namespace fasttrig;
  const double ay = std::fabs(y), ax = std::fabs(x);
  const bool steep = ay > ax;
  const double n = steep ? ax : ay, d = steep ? ay : ax;  // n / d in [0, 1]
  // Zeros, infinities, NaN and quotients the float estimate cannot hold go to the C library.
  if (!(d > 1e-30 && d < 1e30)) return std::atan2(y, x);
  double q = roughQuotient(n, d);
  if (!(q < 1)) q = 1;  // and NaN, which then gives NaN
  const int k = static_cast<int>(q * kAtanSteps + 0.5);
  const double c = static_cast<double>(k) * (1.0 / kAtanSteps);
  // atan(n/d) = atan(c) + atan(r), r = (n - c d) / (d + c n); |r| <= 1/256 plus the estimate's error,
  // so the next term, r^7/7, is below 1e-17.
  const double r = (n - c * d) / (d + c * n);
  const double r2 = r * r;
  const double tail = r + r * r2 * (-1.0 / 3 + r2 * (1.0 / 5));
  double a = atanTable()[static_cast<size_t>(k)] + tail;
  if (steep) a = 1.5707963267948966 - a;
  if (x < 0) a = 3.141592653589793 - a;
  return std::copysign(a, y);
}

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
  const double sr = r + r * r2 * (-1.0 / 6 + r2 * (1.0 / 120));
  const double cr = 1 + r2 * (-0.5 + r2 * (1.0 / 24 + r2 * (-1.0 / 720)));
  s = e.s * cr + e.c * sr;
  c = e.c * cr - e.s * sr;
}

}  // namespace zm::orbit
