#pragma once
// A scripted radio link for the driver tests: records every write, answers from a responder, and an
// emulated CI-V radio that answers like a real one (OK to settings, frequency, squelch, transmit).

#include "station/radio/IcomCiv.h"
#include "station/radio/RadioLink.h"

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace zm::test {

// "FE FE 94 E0 05" -> bytes
inline Bytes hexBytes(const std::string& text) {
  Bytes out;
  std::istringstream in(text);
  std::string pair;
  while (in >> pair) out.push_back(uint8_t(std::stoul(pair, nullptr, 16)));
  return out;
}

inline std::string hexOf(const Bytes& bytes) {
  std::string out;
  char b[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(b, sizeof b, "%02X", bytes[i]);
    if (i) out += ' ';
    out += b;
  }
  return out;
}

inline Bytes textBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

class ScriptedLink : public RadioLink {
 public:
  // Called with every write; what it returns arrives as input.
  std::function<Bytes(const Bytes&)> responder;
  bool isValid = true;
  std::vector<Bytes> writes;
  std::vector<double> pauses;
  int drains = 0;
  Bytes input;

  bool valid() const override { return isValid; }
  void drain() override {
    ++drains;
    input.clear();
  }
  bool send(const uint8_t* bytes, size_t length) override {
    Bytes b(bytes, bytes + length);
    writes.push_back(b);
    if (responder) {
      const Bytes reply = responder(b);
      for (uint8_t b : reply) input.push_back(b);
    }
    return true;
  }
  size_t read(uint8_t* buffer, size_t maxBytes, int) override {
    const size_t n = std::min(maxBytes, input.size());
    std::copy(input.begin(), input.begin() + long(n), buffer);
    input.erase(input.begin(), input.begin() + long(n));
    return n;
  }
  void pause(double seconds) override { pauses.push_back(seconds); }
  int descriptor() const override { return 7; }

  // Every write as hex ("00 00 00 00 8E"), or as text for the text protocols.
  std::vector<std::string> hexWrites() const {
    std::vector<std::string> out;
    for (const Bytes& w : writes) out.push_back(hexOf(w));
    return out;
  }
  std::vector<std::string> textWrites() const {
    std::vector<std::string> out;
    for (const Bytes& w : writes) out.emplace_back(w.begin(), w.end());
    return out;
  }
  std::string allText() const {
    std::string out;
    for (const Bytes& w : writes) out.append(w.begin(), w.end());
    return out;
  }
  void clear() {
    writes.clear();
    pauses.clear();
    drains = 0;
    input.clear();
  }
};

// A CI-V radio at one address: answers FB (OK) to settings, its frequency to 03, its squelch and
// S-meter to 15 01 / 15 02 and its transmit state to 1C 00. Optionally echoes each command first.
struct CivRadio {
  uint8_t address = 0x94;
  long long frequencyHz = 145'900'000;
  bool squelchOpen = false;
  int meter = 0;               // 0..255
  bool transmitting = false;
  bool echo = false;
  bool silent = false;         // answers nothing at all
  std::vector<Bytes> unanswered;  // command bodies (after E0) that get no answer

  Bytes answer(uint8_t cmd, std::initializer_list<uint8_t> data) const {
    Bytes r = {0xFE, 0xFE, 0xE0, address, cmd};
    for (uint8_t b : data) r.push_back(b);
    r.push_back(0xFD);
    return r;
  }

  Bytes operator()(const Bytes& frame) const {
    if (silent || frame.size() < 6 || frame[0] != 0xFE || frame[2] != address) return {};
    const Bytes body(frame.begin() + 4, frame.end() - 1);
    Bytes out = echo ? frame : Bytes{};
    for (const Bytes& u : unanswered)
      if (body == u) return out;
    Bytes reply;
    if (body == Bytes{0x03}) {
      const auto bcd = civFrequencyBcd(frequencyHz);
      reply = answer(0x03, {bcd[0], bcd[1], bcd[2], bcd[3], bcd[4]});
    } else if (body == Bytes{0x15, 0x01}) {
      reply = answer(0x15, {0x01, uint8_t(squelchOpen ? 1 : 0)});
    } else if (body == Bytes{0x15, 0x02}) {
      reply = answer(0x15, {0x02, uint8_t(meter / 100), uint8_t((meter / 10 % 10) << 4 | meter % 10)});
    } else if (body == Bytes{0x1C, 0x00}) {
      reply = answer(0x1C, {0x00, uint8_t(transmitting ? 1 : 0)});
    } else {
      reply = {0xFE, 0xFE, 0xE0, address, 0xFB, 0xFD};
    }
    for (uint8_t b : reply) out.push_back(b);
    return out;
  }
};

// The command bodies (between E0 and FD) of the CI-V frames written, as hex.
inline std::vector<std::string> civBodies(const ScriptedLink& link) {
  std::vector<std::string> out;
  for (const Bytes& w : link.writes)
    if (w.size() >= 5 && w[0] == 0xFE) out.push_back(hexOf(Bytes(w.begin() + 4, w.end() - 1)));
  return out;
}

}  // namespace zm::test
