/*
 * Builds CI-V frames, exchanges them with the radio over the serial link, and tunes several radio
 * models with them. Apart from the raw IcomCommand, settings go through civSet, which waits for
 * the answer before the next command is sent. A tuning body sends modes, tones and band layout
 * when the channel has changed, and otherwise little more than frequencies. Frequency and mode
 * commands act on whatever band or VFO is selected in the radio, so the order of the select
 * commands matters and some paths rely on the selection an earlier call left.
 */
#include "station/radio/IcomCiv.h"

#include "platform/log.h"
#include "station/serial/PeerErrorLogs.h"
#include "station/radio/FrequencyRules.h"
#include "station/radio/RadioModels.h"

#include <chrono>
#include <cstdlib>

namespace zm {

namespace {

constexpr int kAnswerTicks = 30;
// An OK or NG answer is FE FE, E0, the radio's address, one code byte and FD.
constexpr size_t kAnswerBytes = 6;
constexpr int kEchoTicks = 60;

// Packs the lowest two decimal digits, tens in the high nibble: 45 becomes 0x45.
uint8_t bcdPair(long long twoDigits) { return uint8_t((twoDigits / 10 % 10) << 4 | (twoDigits % 10)); }

bool anyOf(int kind, std::initializer_list<int> kinds) {
  for (int k : kinds)
    if (k == kind) return true;
  return false;
}

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A setting command: only on a valid port; the radio's answer (OK or NG) is read and discarded.
// Returns the number of answer bytes, -1 when nothing was sent.
int civSet(const Civ& civ, const Bytes& body) {
  if (!civ.link.valid()) return -1;
  SendIcomRadioCommand(civ, civFrame(civ.address, body));
  return int(readBytes(civ.link, kAnswerBytes, kAnswerTicks).size());
}

void civSimplex(const Civ& civ) { civSet(civ, {0x0F, 0x10}); }

// The Civ refers to the call's link instead of owning one, so it must not outlive the call.
Civ civOf(TuneCall& c) { return Civ{c.link, uint8_t(c.tuning.civ), c.tuning.icomEcho}; }

// Together the two lists cover kinds 1 to 23, 26 and 27. Kinds 24 and 25 are added by the IC-9100
// family body itself, and -1 has its own branch in each body.
const std::initializer_list<int> kSatelliteKinds910 = {2, 3, 4, 5, 8, 9, 10, 11, 12, 14, 15, 19, 21, 22, 23, 26, 27};
const std::initializer_list<int> kRepeaterKinds910 = {1, 6, 7, 13, 16, 17, 18, 20};

}  // namespace

// ---------------------------------------------------------------- frames

Bytes civFrame(uint8_t address, std::initializer_list<uint8_t> body) { return civFrame(address, Bytes(body)); }

Bytes civFrame(uint8_t address, const Bytes& body) {
  Bytes frame;
  // The five extra bytes are FE FE, the two addresses and the closing FD.
  frame.reserve(body.size() + 5);
  for (uint8_t b : {uint8_t(0xFE), uint8_t(0xFE), address, kCivController}) frame.push_back(b);
  for (uint8_t b : body) frame.push_back(b);
  frame.push_back(0xFD);
  return frame;
}

// 145,800,000 Hz gives 00 00 80 45 01. Ten digits fit, so the range ends at 9,999,999,999 Hz; a
// negative value is sent as 0.
std::array<uint8_t, 5> civFrequencyBcd(long long hz) {
  if (hz < 0) hz = 0;
  std::array<uint8_t, 5> out{};
  for (auto& b : out) {
    b = bcdPair(hz % 100);
    hz /= 100;
  }
  return out;
}

// The sign is dropped because the direction travels in a separate command or byte, and anything
// below 100 Hz is cut off. 600,000 Hz is 6000 hundreds and gives 00 60 00; the six digits reach up
// to 99,999,900 Hz.
std::array<uint8_t, 3> civOffsetBcd(long long hz) {
  long long hundreds = (hz < 0 ? -hz : hz) / 100;
  std::array<uint8_t, 3> out{};
  for (auto& b : out) {
    b = bcdPair(hundreds % 100);
    hundreds /= 100;
  }
  return out;
}

std::optional<long long> civFrequencyFromBcd(const uint8_t* five) {
  long long value = 0;
  // The most significant pair is stored last, so the loop runs backwards. The caller must provide
  // five readable bytes; a filler byte such as FF fails the digit test.
  for (int i = 4; i >= 0; --i) {
    const int hi = five[i] >> 4, lo = five[i] & 0x0F;
    if (hi > 9 || lo > 9) return std::nullopt;
    value = value * 100 + hi * 10 + lo;
  }
  return value;
}

std::array<uint8_t, 3> civToneBcd(int index) {
  // Unlike frequencies, the tone goes most significant pair first: 885 tenths splits into 8 and
  // 85, giving 00 08 85.
  const int tenths = tone50Tenths(index <= 0 ? 1 : index);
  return {0x00, bcdPair(tenths / 100), bcdPair(tenths % 100)};
}

bool civReplyGood(const Bytes& reply, uint8_t address, uint8_t command, size_t length) {
  // The two size tests come first because they guard the indexing after them. A reply carries E0
  // before the radio's address, the reverse of a sent frame, so an echo of our own command does
  // not pass.
  return reply.size() == length && length >= 6 && reply[0] == 0xFE && reply[1] == 0xFE &&
         reply[2] == kCivController && reply[3] == address && reply[4] == command && reply.back() == 0xFD;
}

// Kinds that set only downMode are tuned by the duplex branches, which do not read upMode; its
// default 0 would otherwise mean LSB. A filter of 0 means that no filter byte is sent.
IcomModeSettings SatModesforModeIcom(int kind) {
  IcomModeSettings s;
  switch (kind) {
    case 1: case 6:
      s.downMode = kCivFM;
      s.tones = true;
      break;
    case 3: case 4: case 14: case 26: case 27:
      // An inverting transponder swaps the sidebands, so a signal sent up as LSB comes down as
      // USB.
      s.upMode = kCivLSB;
      s.downMode = kCivUSB;
      s.data = kind == 26 || kind == 27;
      break;
    case 5:
      s.upMode = s.downMode = kCivUSB;
      break;
    case 7: case 20:
      s.downMode = kCivFM;
      s.tones = s.data = true;
      break;
    case 8: case 9: case 10: case 15:
      s.upMode = s.downMode = kCivCW;
      break;
    case 12:
      s.upMode = kCivFM;
      s.downMode = kCivUSB;
      break;
    case 13:
      s.downMode = kCivFM;
      s.downFilter = 1;
      s.tones = true;
      break;
    case 16:
      s.downMode = kCivAM;
      break;
    case 17:
      s.downMode = kCivUSB;
      break;
    case 18:
      s.downMode = kCivUSB;
      s.data = true;
      break;
    case 19:
      s.upMode = kCivUSB;
      s.downMode = kCivFM;
      break;
    case 21:
      s.upMode = s.downMode = kCivFM;
      s.tones = s.data = true;
      break;
    case 22:
      s.upMode = s.downMode = kCivUSB;
      s.data = true;
      break;
    case 23:
      s.upMode = s.downMode = kCivFM;
      s.upFilter = s.downFilter = 2;
      s.tones = true;
      break;
    case 24:
      s.downMode = kCivDV;
      break;
    case 25:
      s.upMode = s.downMode = kCivDV;
      break;
    default:  // -1, 0, 2, 11 and any kind outside -1..27
      // Kind -1 gets FM here, but the tuning bodies do not use it: their beacon branches set CW
      // directly.
      s.upMode = s.downMode = kCivFM;
      s.tones = true;
      break;
  }
  return s;
}

// ---------------------------------------------------------------- sending and checking

void SendIcomRadioCommand(const Civ& civ, const Bytes& frame) {
  // Leftover bytes, such as a late answer to an earlier command, would otherwise be taken for the
  // answer to this one.
  civ.link.drain();
  sendBytes(civ.link, frame);
  if (civ.echo) {
    // On an echoing bus our own frame comes back before the answer, so exactly its length must be
    // read off first. A wrong echo is logged in debug mode but does not stop the exchange.
    const Bytes echo = readBytes(civ.link, frame.size(), kEchoTicks);
    if (echo != frame && civ.link.debug) logLine("sendIcomRadioCommand:bad echo");
  }
}

bool ReadAndCheckIcomFlag(const Civ& civ, uint8_t command, size_t length, int ticks, Bytes* replyOut) {
  const Bytes reply = readBytes(civ.link, length, ticks);
  const bool good = civReplyGood(reply, civ.address, command, length);
  if (!good && civ.link.debug && radioReplyErrors().admit()) {
    if (reply.empty()) {
      logLine("ReadAndCheckIcomFlag:!match:nothing received");
    } else {
      // This address order is that of a sent frame: our own command came back, as happens when the
      // bus echoes but the echo setting is off.
      if (reply.size() >= 4 && reply[0] == 0xFE && reply[1] == 0xFE && reply[2] == civ.address &&
          reply[3] == kCivController)
        logLine(QStringLiteral("ReadAndCheckIcomFlag:unexpected ci-v echo:[%1]").arg(hexText(reply)));
      logLine(QStringLiteral("ReadAndCheckIcomFlag:!match:[%1] [%2]").arg(reply.size()).arg(hexText(reply)));
    }
  }
  // The bytes are handed over even when the check failed, so callers must test the result before
  // indexing into them.
  if (replyOut) *replyOut = reply;
  return good;
}

// ---------------------------------------------------------------- command functions

void IcomCommand(const Civ& civ, uint8_t command, uint8_t subCommand) {
  if (!civ.link.valid()) return;
  SendIcomRadioCommand(civ, civFrame(civ.address, {command, subCommand}));
  // Discards what has arrived so far without waiting for the answer; one that comes later is
  // removed by the drain that opens the next command.
  civ.link.drain();
}

// Only the byte count is checked, so an NG answer also gives true. False means an invalid port or
// a short or missing answer.
bool SetIcomBandVFO(const Civ& civ, uint8_t selector) { return civSet(civ, {0x07, selector}) == 6; }

// The IC-9700 body selects bands with the extra byte D2, then 0 for main or 1 for sub, where the
// other bodies send D0 or D1 directly.
void SetIcomBandVFO9700(const Civ& civ, uint8_t selector) { civSet(civ, {0x07, 0xD2, selector}); }

void SetIcomVFOMode(const Civ& civ) { civSet(civ, {0x06}); }

void SetIcomMode(const Civ& civ, int mode) { civSet(civ, {0x06, uint8_t(mode)}); }

void SetIcomModeAndWidth(const Civ& civ, int mode, int filter) {
  civSet(civ, {0x06, uint8_t(mode), uint8_t(filter)});
}

void SetIcomModes(const Civ& civ, int mode, bool data, int filter) {
  if (filter != 0)
    SetIcomModeAndWidth(civ, mode, filter);
  else
    SetIcomMode(civ, mode);
  const uint8_t d = data ? 1 : 0;
  // Sent for data off as well, so that data mode left on by an earlier channel is cleared.
  civSet(civ, {0x1A, 0x06, d, d});
}

void SetIcomFrequency(const Civ& civ, long long hz) {
  const auto bcd = civFrequencyBcd(hz);
  civSet(civ, {0x05, bcd[0], bcd[1], bcd[2], bcd[3], bcd[4]});
}

void SetIcomSatMode(const Civ& civ, bool on) {
  // Command 07 without a selector puts the radio in VFO mode before the satellite setting is
  // changed.
  civSet(civ, {0x07});
  civSet(civ, {0x16, 0x5A, uint8_t(on ? 1 : 0)});
}

void Set910SubBand(const Civ& civ, uint8_t value) { civSet(civ, {0x1A, 0x09, value}); }

void SetIcomAFC(const Civ& civ) { civSet(civ, {0x16, 0x4A, 0x00}); }

void SetIcomSplit(const Civ& civ, bool on) { civSet(civ, {0x0F, uint8_t(on ? 1 : 0)}); }

// Minus means transmitting below the receive frequency, so callers pass downHz > upHz: 145.8 MHz
// down and 145.2 MHz up gives 0x11.
void SetIcomDup(const Civ& civ, bool minus) { civSet(civ, {0x0F, uint8_t(minus ? 0x11 : 0x12)}); }

void SetIcomDuplexOffset(const Civ& civ, long long offsetHz) {
  const auto bcd = civOffsetBcd(offsetHz);
  civSet(civ, {0x0D, bcd[0], bcd[1], bcd[2]});
}

void SetIcomSplitOffset(const Civ& civ, long long offsetHz, int direction) {
  const auto bcd = civOffsetBcd(offsetHz);
  // The direction goes out with its lowest bit flipped: 0 is sent as 1 and 1 as 0.
  civSet(civ, {0x1A, 0x05, 0x00, 0x44, bcd[0], bcd[1], bcd[2], uint8_t((direction ^ 1) & 0xFF)});
}

// The tone frequency is loaded before the encoder is switched on. Index 0 sends only the off
// command and leaves the stored tone alone.
void SetIcomTone(const Civ& civ, int toneIndex) {
  if (toneIndex != 0) {
    const auto bcd = civToneBcd(toneIndex);
    civSet(civ, {0x1B, 0x00, bcd[0], bcd[1], bcd[2]});
  }
  civSet(civ, {0x16, 0x42, uint8_t(toneIndex != 0 ? 1 : 0)});
}

void SetIcomCTone(const Civ& civ, int toneIndex) {
  if (toneIndex != 0) {
    const auto bcd = civToneBcd(toneIndex);
    civSet(civ, {0x1B, 0x01, bcd[0], bcd[1], bcd[2]});
  }
  civSet(civ, {0x16, 0x43, uint8_t(toneIndex != 0 ? 1 : 0)});
}

void SetIcomTones(const Civ& civ, int toneIndex, int ctoneIndex) {
  // A non-zero ctoneIndex takes precedence, and toneIndex is then not sent. Without one, tone
  // squelch is switched off before the plain tone is set.
  if (ctoneIndex == 0) {
    SetIcomCTone(civ, 0);
    SetIcomTone(civ, toneIndex);
  } else {
    SetIcomCTone(civ, ctoneIndex);
  }
}

// ---------------------------------------------------------------- reads

long long GetIcomRadioDownLinkCycles(const Civ& civ) {
  const auto start = std::chrono::steady_clock::now();
  SendIcomRadioCommand(civ, civFrame(civ.address, {0x03}));
  Bytes reply;
  std::optional<long long> hz;
  // The 11 bytes are a five-byte header ending in command 03, five BCD bytes and FD, so the
  // frequency starts at index 5. A bad digit leaves hz empty.
  if (ReadAndCheckIcomFlag(civ, 0x03, 11, 45, &reply)) hz = civFrequencyFromBcd(reply.data() + 5);
  // A reading of 0 counts as a failure too, because 0 is the error value callers test for.
  if (!hz || *hz == 0) {
    if (civ.link.debug)
      logLine(QString::asprintf("GetIcomRadioDownLinkCycles:Error elapsed:%0.1f ms.", msSince(start)));
    return 0;
  }
  if (civ.link.debug)
    logLine(QString::asprintf("GetIcomRadioDownLinkCycles:rxCycles:%lld elapsed:%0.1f ms.", *hz, msSince(start)));
  return *hz;
}

bool DownLinkChangedIcom(const Civ& civ, long long& hz) {
  hz = GetIcomRadioDownLinkCycles(civ);
  return hz != 0;
}

bool SquelchedIcom(const Civ& civ, VFORecord& vfo) {
  // Without a port or a good reply the squelch counts as closed.
  if (!civ.link.valid()) return true;
  SendIcomRadioCommand(civ, civFrame(civ.address, {0x15, 0x01}));
  Bytes reply;
  // The header, command and sub-command take indexes 0 to 5, which puts the status byte at 6.
  if (!ReadAndCheckIcomFlag(civ, 0x15, 8, 30, &reply) || reply[6] != 0x01) return true;

  SendIcomRadioCommand(civ, civFrame(civ.address, {0x15, 0x02}));
  if (ReadAndCheckIcomFlag(civ, 0x15, 9, 30, &reply)) {
    const int digits[4] = {reply[6] >> 4, reply[6] & 0x0F, reply[7] >> 4, reply[7] & 0x0F};
    if (digits[0] <= 9 && digits[1] <= 9 && digits[2] <= 9 && digits[3] <= 9) {
      // The two data bytes hold four decimal digits: 01 20 reads as 120. If this second read
      // fails, the old signal strength stays and the squelch still counts as open.
      const int reading = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
      vfo.signalStrength = reading;
      if (civ.link.debug) logf("squelch open: reading: %d", reading);
    }
  }
  return false;
}

bool IcomTransmitting(const Civ& civ) {
  if (!civ.link.valid()) return false;
  SendIcomRadioCommand(civ, civFrame(civ.address, {0x1C, 0x00}));
  Bytes reply;
  // A missing or bad reply counts as not transmitting, so tuning goes ahead when the radio does
  // not answer this query.
  const bool transmitting = ReadAndCheckIcomFlag(civ, 0x1C, 8, 30, &reply) && reply[6] == 0x01;
  if (civ.link.debug) logf("IcomTransmitting:inTransmit:[%d]", transmitting ? 1 : 0);
  return transmitting;
}

// ---------------------------------------------------------------- tuning bodies

namespace {

struct SideMode {
  // 0 cannot stand for "not set" because it is the code for LSB.
  int mode = -1;  // -1: not set
  int filter = 0;
};

// The split pair's modes: VFO B (uplink) and VFO A (downlink).
std::pair<SideMode, SideMode> splitPairModes(int k) {
  if (k == -1 || anyOf(k, {8, 9, 10, 15})) return {{kCivCW}, {kCivCW}};
  if (anyOf(k, {1, 2, 6, 11, 20, 21, 23})) return {{kCivFM}, {kCivFM}};
  if (anyOf(k, {3, 4, 5, 14, 26, 27})) return {{kCivLSB}, {kCivUSB}};
  if (k == 12) return {{kCivFM}, {kCivUSB}};
  if (k == 13) return {{kCivFM}, {kCivFM, 1}};
  if (k == 16) return {{kCivAM}, {kCivAM}};
  if (anyOf(k, {17, 18, 22})) return {{kCivUSB}, {kCivUSB}};
  if (k == 19) return {{kCivUSB}, {kCivFM}};
  // Kinds without an entry, such as 24 and 25, leave both sides at -1; setSideMode then sends
  // nothing and the radio keeps its modes.
  return {};
}

void setSideMode(const Civ& civ, const SideMode& m) {
  if (m.mode < 0) return;
  if (m.filter != 0)
    SetIcomModeAndWidth(civ, m.mode, m.filter);
  else
    SetIcomMode(civ, m.mode);
}

}  // namespace

// Keeps the uplink in VFO B and the downlink in VFO A. The downlink is sent on each call that gets
// past the transmit check, the uplink only when it is due, which spares the radio needless VFO
// switching.
bool setVFOIcomSplit(TuneCall& c) {
  const Civ civ = civOf(c);
  if (!c.link.valid()) return false;
  if (!c.memory().lastUplinkTime) c.renewUplinkTime();
  // Never move the frequencies under the operator's transmission.
  if (c.tuning.checkTX && IcomTransmitting(civ)) return true;

  if (c.changed()) {
    const auto [upMode, downMode] = splitPairModes(c.kind());
    // The first select also tests the connection: without an answer the call fails before any mode
    // has been sent.
    if (!SetIcomBandVFO(civ, 0x01)) return false;
    setSideMode(civ, upMode);
    SetIcomBandVFO(civ, 0x00);
    setSideMode(civ, downMode);
  }
  if (c.uplinkDue()) {
    c.renewUplinkTime();
    SetIcomBandVFO(civ, 0x01);
    SetIcomFrequency(civ, c.upHz);
    // VFO A must be selected again, or the downlink frequency below would overwrite the uplink in
    // VFO B.
    SetIcomBandVFO(civ, 0x00);
  }
  SetIcomFrequency(civ, c.downHz);
  return true;
}

// Does not use the uplink timer: each call sends the frequencies its kind needs, while band layout
// and simplex are set only on a change.
bool setVFOIcomTwoBand(TuneCall& c) {
  const Civ civ = civOf(c);
  const int k = c.kind();
  const bool changed = c.changed();

  if (changed) {
    // Uplink below 200 MHz and downlink above 400 MHz needs main and sub exchanged.
    const bool jLayout = c.upHz < 200'000'000LL && c.downHz > 400'000'000LL;
    RadioModelMemory& m = c.memory();
    // B0 toggles main and sub, so it may be sent only when the remembered layout differs from the
    // wanted one. Going from a channel with 435 MHz up and 145 MHz down to one with 145 up and 435
    // down sends it once; further channels of the second layout send nothing.
    if (m.bandsExchanged != jLayout) {
      SetIcomBandVFO(civ, 0xB0);
      m.bandsExchanged = !m.bandsExchanged;
    }
  }

  // Selects a band and then VFO A within it, so the mode that follows lands in a known place.
  auto selectBand = [&](uint8_t band) {
    SetIcomBandVFO(civ, band);
    SetIcomBandVFO(civ, 0x00);
  };

  if (anyOf(k, {1, 6, 7, 13, 16, 17, 18, 20})) {
    const int mode = k == 16 ? kCivAM : (k == 17 || k == 18) ? kCivUSB : kCivFM;
    if (changed) {
      // Both VFOs of the main band get the same mode, since split operation below receives on A
      // and transmits on B.
      selectBand(0xD0);
      SetIcomMode(civ, mode);
      civSimplex(civ);
      SetIcomBandVFO(civ, 0x01);
      SetIcomMode(civ, mode);
      civSimplex(civ);
    }
    SetIcomBandVFO(civ, 0x01);
    SetIcomFrequency(civ, c.upHz);
    // A is selected last so that the radio is left listening on the downlink.
    SetIcomBandVFO(civ, 0x00);
    SetIcomFrequency(civ, c.downHz);
    SetIcomDup(civ, c.downHz > c.upHz);
    SetIcomSplit(civ, true);
  } else if (anyOf(k, {2, 11, 12, 19, 21, 22, 23, 3, 8, 26, 4, 9, 27})) {
    int mainMode = kCivFM, subMode = kCivFM;
    if (k == 19) mainMode = kCivUSB;
    if (k == 12) subMode = kCivUSB;
    if (anyOf(k, {3, 26, 4, 27})) {
      mainMode = kCivLSB;
      subMode = kCivUSB;
    } else if (k == 8 || k == 9) {
      mainMode = subMode = kCivCW;
    }
    if (changed) {
      selectBand(0xD0);
      SetIcomMode(civ, mainMode);
      civSimplex(civ);
      selectBand(0xD1);
      SetIcomMode(civ, subMode);
      civSimplex(civ);
    }
    // Here sub (D1) carries the downlink and main (D0) the uplink, the reverse of the IC-910 and
    // IC-9100 bodies.
    SetIcomBandVFO(civ, 0xD1);
    SetIcomFrequency(civ, c.downHz);
    SetIcomMode(civ, subMode);
    SetIcomBandVFO(civ, 0xD0);
    SetIcomFrequency(civ, c.upHz);
    SetIcomMode(civ, mainMode);
  } else if (k == 5 || k == 10) {
    // Kinds 5 and 10 tune only the uplink; 14, 15 and -1 below tune only the downlink.
    if (changed) {
      selectBand(0xD0);
      SetIcomMode(civ, k == 5 ? kCivUSB : kCivCW);
      civSimplex(civ);
    }
    SetIcomFrequency(civ, c.upHz);
  } else if (k == 14 || k == 15) {
    if (changed) {
      selectBand(0xD0);
      SetIcomMode(civ, k == 14 ? kCivUSB : kCivCW);
    }
    SetIcomFrequency(civ, c.downHz);
  } else if (k == -1) {
    if (changed) {
      selectBand(0xD1);
      SetIcomMode(civ, kCivCW);
      civSimplex(civ);
    }
    SetIcomFrequency(civ, c.downHz);
  }
  return true;
}

namespace {

// Reads the radio's frequency and exchanges main and sub band when it lies in another band than
// the new downlink. False when the read failed; *exchangeOk tells whether an exchange was answered.
bool bandCheck(const Civ& civ, long long downHz, bool* exchangeOk) {
  // Stays true when no exchange is needed, so false means specifically that an exchange went
  // unanswered.
  if (exchangeOk) *exchangeOk = true;
  const long long rx = GetIcomRadioDownLinkCycles(civ);
  if (rx == 0) return false;
  // radioBand takes MHz, hence the division. With the radio on 145.9 MHz and a downlink on 435.8
  // MHz the bands are exchanged, so that the downlink band comes to the selected side.
  if (radioBand(double(rx) / 1e6) != radioBand(double(downHz) / 1e6)) {
    const bool ok = SetIcomBandVFO(civ, 0xB0);
    if (exchangeOk) *exchangeOk = ok;
  }
  return true;
}

}  // namespace

bool setVFOIC910(TuneCall& c) {
  const Civ civ = civOf(c);
  if (!c.link.valid()) return false;
  const int k = c.kind();
  const bool changed = c.changed();
  if (changed) c.renewUplinkTime();

  if (changed) {
    bool exchanged = true;
    // Comes before all settings, so a radio that cannot be read or does not answer the exchange is
    // left without a half-finished setup.
    if (!bandCheck(civ, c.downHz, &exchanged) || !exchanged) return false;
  }
  const IcomModeSettings s = SatModesforModeIcom(k);

  if (anyOf(k, kSatelliteKinds910)) {
    if (changed) {
      Set910SubBand(civ, 1);
      SetIcomSatMode(civ, true);
      // Sub (D1) holds the uplink with the transmit tone, main (D0) the downlink with the tone
      // squelch. Each select must precede the modes and tones meant for that band.
      SetIcomBandVFO(civ, 0xD1);
      SetIcomModes(civ, s.upMode, s.data, s.upFilter);
      if (s.tones) {
        SetIcomTone(civ, c.tuning.tone);
        SetIcomBandVFO(civ, 0xD0);
        SetIcomModes(civ, s.downMode, s.data, s.downFilter);
        SetIcomCTone(civ, c.tuning.ctone);
      } else {
        SetIcomBandVFO(civ, 0xD0);
        SetIcomModes(civ, s.downMode, s.data, s.downFilter);
      }
      // Renewed again where the uplink is really sent, as the setup commands before it take time.
      c.renewUplinkTime();
      SetIcomBandVFO(civ, 0xD1);
      SetIcomFrequency(civ, c.upHz);
      SetIcomModes(civ, s.upMode, s.data, s.upFilter);
      if (s.tones) SetIcomTone(civ, c.tuning.tone);
      SetIcomBandVFO(civ, 0xD0);
    } else if (c.uplinkDue()) {
      c.renewUplinkTime();
      SetIcomBandVFO(civ, 0xD1);
      SetIcomFrequency(civ, c.upHz);
      SetIcomBandVFO(civ, 0xD0);
    }
    // Both paths above end on main, and a call without a due uplink finds it still selected, so
    // this reaches the downlink side.
    SetIcomFrequency(civ, c.downHz);
    SetIcomModes(civ, s.downMode, s.data, s.downFilter);
  } else if (anyOf(k, kRepeaterKinds910)) {
    if (changed) {
      SetIcomSatMode(civ, false);
      SetIcomBandVFO(civ, 0xD0);
      SetIcomSplit(civ, false);
      SetIcomModes(civ, s.downMode, s.data, s.downFilter);
      Set910SubBand(civ, 0);
      if (s.tones) {
        SetIcomTone(civ, c.tuning.tone);
        SetIcomCTone(civ, c.tuning.ctone);
      }
    }
    // Only the offset and frequencies are held back during a transmission; the modes and tones of
    // a new channel have already been sent. The result stays true because skipping is not a
    // failure.
    if (c.tuning.checkTX && IcomTransmitting(civ)) return true;
    // The uplink is not sent as a frequency: the radio derives it from the downlink, this offset
    // and the direction. 145.8 MHz down and 145.2 MHz up gives 600,000 Hz and minus.
    SetIcomDuplexOffset(civ, std::llabs(c.upHz - c.downHz));
    SetIcomBandVFO(civ, 0x00);
    SetIcomFrequency(civ, c.downHz);
    SetIcomDup(civ, c.downHz > c.upHz);
  } else if (k == -1) {
    if (changed) {
      Set910SubBand(civ, 1);
      SetIcomSatMode(civ, true);
      if (!SetIcomBandVFO(civ, 0xD0)) return false;
      SetIcomMode(civ, kCivCW);
    }
    SetIcomFrequency(civ, c.downHz);
  }
  return true;
}

namespace {

// Shared by the IC-9100 and IC-9700, which differ in how bands are selected and in when the
// transmit state is checked. Satellite kinds use sub for the uplink and main for the downlink;
// duplex kinds use one VFO with an offset.
bool setVFOIC9100Family(TuneCall& c, bool is9700) {
  const Civ civ = civOf(c);
  if (!c.link.valid()) return false;
  const int k = c.kind();
  const bool changed = c.changed();
  if (changed) {
    c.renewUplinkTime();
    SetIcomVFOMode(civ);
  }
  c.link.drain();

  auto selectSub = [&] {
    if (is9700)
      SetIcomBandVFO9700(civ, 0x01);
    else
      SetIcomBandVFO(civ, 0xD1);
  };
  auto selectMain = [&] {
    if (is9700)
      SetIcomBandVFO9700(civ, 0x00);
    else
      SetIcomBandVFO(civ, 0xD0);
  };
  const IcomModeSettings s = SatModesforModeIcom(k);

  if (anyOf(k, kSatelliteKinds910) || k == 25) {
    if (changed) {
      SetIcomSatMode(civ, true);
      // With nullptr only a failed frequency read ends the call; an unanswered exchange is
      // tolerated, unlike in the IC-910 body.
      if (!bandCheck(civ, c.downHz, nullptr)) return false;
      SetIcomAFC(civ);
      c.renewUplinkTime();
      selectSub();
      SetIcomFrequency(civ, c.upHz);
      SetIcomModes(civ, s.upMode, s.data, s.upFilter);
      if (s.tones) {
        // The uplink side gets the plain tone without tone squelch; the downlink side below gets
        // the opposite, with the plain tone left at 0.
        SetIcomCTone(civ, 0);
        SetIcomTone(civ, c.tuning.tone);
      }
    } else if (c.uplinkDue()) {
      c.renewUplinkTime();
      selectSub();
      SetIcomFrequency(civ, c.upHz);
    } else {
      // Main is still selected from the previous call, so the downlink alone can be sent without
      // switching bands.
      SetIcomFrequency(civ, c.downHz);
      return true;
    }
    selectMain();
    SetIcomFrequency(civ, c.downHz);
    if (changed) {
      SetIcomModes(civ, s.downMode, s.data, s.downFilter);
      if (s.tones) SetIcomTones(civ, 0, c.tuning.ctone);
    }
  } else if (anyOf(k, kRepeaterKinds910) || k == 24) {
    if (changed) {
      SetIcomSatMode(civ, false);
      if (!bandCheck(civ, c.downHz, nullptr)) return false;
    }
    // The IC-9700 is asked on every call, the IC-9100 only when checkTX is set. On a new channel,
    // satellite mode and the band exchange are already done by here, but modes and tones are not.
    if ((is9700 || c.tuning.checkTX) && IcomTransmitting(civ)) return true;
    if (changed) {
      SetIcomBandVFO(civ, 0xD0);
      SetIcomSplit(civ, false);
      SetIcomBandVFO(civ, 0x00);
      SetIcomFrequency(civ, c.downHz);
      SetIcomDuplexOffset(civ, std::llabs(c.upHz - c.downHz));
      SetIcomDup(civ, c.downHz > c.upHz);
      SetIcomModes(civ, s.downMode, s.data, s.downFilter);
      if (s.tones) SetIcomTones(civ, c.tuning.tone, c.tuning.ctone);
    } else {
      SetIcomFrequency(civ, c.downHz);
      // Doppler moves uplink and downlink by different amounts, so the offset is sent again with
      // each new downlink.
      SetIcomDuplexOffset(civ, std::llabs(c.upHz - c.downHz));
      SetIcomDup(civ, c.downHz > c.upHz);
    }
  } else if (k == -1) {
    if (changed) {
      SetIcomSatMode(civ, true);
      SetIcomBandVFO(civ, 0xD0);
      // Main is selected first so that the frequency read and compared is that of the main band.
      if (!bandCheck(civ, c.downHz, nullptr)) return false;
      SetIcomAFC(civ);
      SetIcomFrequency(civ, c.downHz);
      SetIcomModes(civ, kCivCW, false, 0);
    } else {
      SetIcomFrequency(civ, c.downHz);
    }
  }
  return true;
}

}  // namespace

bool setVFOIC9100(TuneCall& c) { return setVFOIC9100Family(c, false); }
bool setVFOIC9700(TuneCall& c) { return setVFOIC9100Family(c, true); }

}  // namespace zm
