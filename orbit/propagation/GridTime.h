#pragma once
// The times a stepping loop `t += step` visits, reached without the loop. The pass search keeps its
// steps' times exactly as repeated additions round them (its results carry those times), so a search
// that jumps over steps must land on the very same doubles.

#include <cmath>
#include <limits>

namespace zm::orbit {

// t after n additions of step, bit for bit what `for (n) t += step` gives.
inline double advanceTime(double t, double step, unsigned n) {
  while (n > 0) {
    // Within one binade of t every addition rounds step to the same multiple of the binade's unit,
    // unless step falls on a rounding tie, which a neighbour of the other parity would round the other
    // way. Then k additions are t + k * increment, exactly.
    if (t > 0 && step > 0 && std::isfinite(t)) {
      const double increment = (t + step) - t;
      const double neighbour = std::nextafter(t, std::numeric_limits<double>::infinity());
      const double top = std::ldexp(1.0, std::ilogb(t) + 1);
      if (increment > 0 && (neighbour + step) - neighbour == increment && neighbour < top) {
        const double room = std::floor((top - t) / increment) - 2;
        if (room >= 1) {
          const unsigned k = room < static_cast<double>(n) ? static_cast<unsigned>(room) : n;
          t += static_cast<double>(k) * increment;
          n -= k;
          continue;
        }
      }
    }
    t += step;
    --n;
  }
  return t;
}

// advanceTime(t, step, n) for many n from one t: the rounding is looked at once, and every n within
// t's binade costs one multiplication.
class GridFrom {
 public:
  GridFrom(double t, double step) : t_(t), step_(step) {
    if (!(t > 0 && step > 0 && std::isfinite(t))) return;
    const double increment = (t + step) - t;
    const double neighbour = std::nextafter(t, std::numeric_limits<double>::infinity());
    const double top = std::ldexp(1.0, std::ilogb(t) + 1);
    if (increment > 0 && (neighbour + step) - neighbour == increment && neighbour < top) {
      const double room = std::floor((top - t) / increment) - 2;
      if (room >= 1) {
        increment_ = increment;
        room_ = room;
      }
    }
  }
  // The same expression as advanceTime's first stride, so the same double.
  double at(unsigned n) const {
    if (n == 0) return t_;
    return static_cast<double>(n) <= room_ ? t_ + static_cast<double>(n) * increment_ : advanceTime(t_, step_, n);
  }

 private:
  double t_, step_;
  double increment_ = 0;
  double room_ = 0;
};

}  // namespace zm::orbit
