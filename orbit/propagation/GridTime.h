#pragma once
// The times a stepping loop `t += step` visits, reached without the loop. The pass search keeps its
// steps' times exactly as repeated additions round them (its results carry those times), so a search
// that jumps over steps must land on the very same doubles.

#include <cmath>
#include <limits>

namespace zm::orbit {

// The times reached from t by repeated additions of step. Within one binade of t every addition rounds
// step to the same multiple of the binade's unit, unless step falls on a rounding tie, which a
// neighbour of the other parity would round the other way. Then k additions are t + k * increment,
// exactly, and one multiplication reaches any of them.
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
  // How many of n additions one multiplication covers from t.
  unsigned stride(unsigned n) const { return room_ < static_cast<double>(n) ? static_cast<unsigned>(room_) : n; }
  // t after k additions, for k up to stride(k).
  double strided(unsigned k) const { return t_ + static_cast<double>(k) * increment_; }
  // t after n additions, bit for bit what `for (n) t += step` gives.
  inline double at(unsigned n) const;

 private:
  double t_, step_;
  double increment_ = 0;
  double room_ = 0;
};

// t after n additions of step, bit for bit what `for (n) t += step` gives.
inline double advanceTime(double t, double step, unsigned n) {
  while (n > 0) {
    const GridFrom grid(t, step);
    if (const unsigned k = grid.stride(n)) {
      t = grid.strided(k);
      n -= k;
      continue;
    }
    t += step;
    --n;
  }
  return t;
}

inline double GridFrom::at(unsigned n) const {
  if (n == 0) return t_;
  const unsigned k = stride(n);
  return k == n ? strided(n) : advanceTime(k != 0 ? strided(k) : t_, step_, n - k);
}

}  // namespace zm::orbit
