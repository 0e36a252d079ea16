#pragma once
// Number texts for rotor commands and replies. They never follow the user's locale: a controller
// expects "123.5", whatever the desktop is set to.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zm::rotortext {

// Joins text parts (string literals, strings) into one string.
template <typename... Parts>
std::string concat(const Parts&... parts) {
  std::string out;
  (out.append(std::string_view(parts)), ...);
  return out;
}

// printf "%0<width>d" (zero padded, sign first).
inline std::string integer(long long value, int width = 0) {
  char buf[32];
  const bool negative = value < 0;
  const unsigned long long magnitude =
      negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  auto r = std::to_chars(buf, buf + sizeof buf, magnitude);
  std::string digits(buf, r.ptr);
  std::string out = negative ? "-" : "";
  const int pad = width - static_cast<int>(digits.size()) - (negative ? 1 : 0);
  if (pad > 0) out.append(static_cast<size_t>(pad), '0');
  return out + digits;
}

// printf "%0<width>.<decimals>f" (width 0: no padding). Non-finite values give "0".
inline std::string fixed(double value, int decimals, int width = 0) {
  if (!std::isfinite(value)) value = 0;
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return "0";
  std::string s(buf, r.ptr);
  const bool negative = !s.empty() && s[0] == '-';
  const int pad = width - static_cast<int>(s.size());
  if (pad > 0) s.insert(negative ? 1 : 0, static_cast<size_t>(pad), '0');
  return s;
}

// The number at the start of the text (after blanks), as strtod in the C locale would read it.
inline std::optional<double> leadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < text.size() && text[i] == '+') ++i;
  double v = 0;
  auto r = std::from_chars(text.data() + i, text.data() + text.size(), v);
  if (r.ec != std::errc() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Rounds half away from zero to a whole number (callers pass finite, limited values).
inline long long roundHalfAway(double v) { return std::llround(v); }

}  // namespace zm::rotortext
