/*
 * Controls radios that take five-byte binary frames: four parameter bytes followed by an opcode.
 * Helpers encode frequencies and tones, the polls read squelch and downlink back, and a setVFO
 * body per model turns a TuneCall into a series of frames. On a change the bodies set mode and,
 * where the model has them here, tones and satellite or split operation; on other calls they
 * mostly resend frequencies. Replies carry no tag naming their command, so leftover bytes must be
 * read or drained before the next query. The FT-847 body also records its satellite mode in the
 * shared driver state.
 */
#include "station/radio/YaesuCat.h"

#include "platform/log.h"
#include "station/serial/PeerErrorLogs.h"
#include "station/radio/FrequencyRules.h"

#include <cmath>
#include <cstdlib>

namespace zm {

namespace {

// Wait limits for a reply, in the tick unit that readBytes takes. The FT-736 poll also uses the
// FT-847 value.
constexpr int kReplyTicks847 = 30;
constexpr int kReplyTicks817 = 60;

// Entry 0 belongs to tone index 2 and the last entry to index 38, so the order is part of the
// meaning. Read it through ft736ToneCode, which checks the range.
constexpr uint8_t kFT736Tones[37] = {
    0x3D, 0x3E, 0x3C, 0x3E, 0x3B, 0x3E, 0x3A, 0x3E, 0x39, 0x3E, 0x38, 0x37, 0x36,
    0x35, 0x34, 0x33, 0x32, 0x31, 0x30, 0x2F, 0x2E, 0x2D, 0x2C, 0x2B, 0x2A, 0x29,
    0x28, 0x27, 0x26, 0x25, 0x24, 0x23, 0x22, 0x21, 0x20, 0x1F, 0x1E};
// Same indexing as the table above, with the codes of the FT-847.
constexpr uint8_t kFT847Tones[37] = {
    0x1F, 0x3E, 0x0F, 0x3D, 0x1E, 0x3C, 0x0E, 0x3B, 0x1D, 0x3A, 0x0D, 0x1C, 0x0C,
    0x1B, 0x0B, 0x1A, 0x0A, 0x19, 0x09, 0x18, 0x08, 0x17, 0x07, 0x16, 0x06, 0x15,
    0x05, 0x14, 0x04, 0x13, 0x03, 0x12, 0x02, 0x11, 0x01, 0x10, 0x00};

// Packs two decimal digits into one byte, tens in the high half: 58 becomes 0x58. Hundreds are
// dropped, so callers reduce the number first.
uint8_t bcdByte(int twoDigits) { return uint8_t(((twoDigits / 10) % 10) << 4 | (twoDigits % 10)); }

// Eight decimal digits of Hz / 10 (the first eight of "%09d").
long long tensOfHz(long long hz) {
  // Negative input is treated as zero. The division drops the last digit without rounding, so
  // 435123456 becomes 43512345, and the remainder keeps the result within the eight digits that
  // four BCD bytes can hold.
  if (hz < 0) hz = 0;
  return (hz / 10) % 100000000LL;
}

bool anyOf(int kind, std::initializer_list<int> kinds) {
  for (int k : kinds)
    if (k == kind) return true;
  return false;
}

// Distance between uplink and downlink plus a fixed 5000 Hz, whichever is higher: 145600000 and
// 145000000 give 605000. The direction is sent separately.
long long shiftOffsetHz(const TuneCall& c) { return std::llabs(c.downHz - c.upHz) + 5000; }

// FT-847 frames are each followed by a drain.
void send847(RadioLink& link, uint8_t p1, uint8_t p2, uint8_t p3, uint8_t p4, uint8_t op) {
  sendYaesu(link, p1, p2, p3, p4, op);
  link.drain();
}

// FT-817 frames are each followed by reading the radio's one-byte answer; true when it came.
bool send817(RadioLink& link, const YaesuFrame& frame) {
  sendYaesu(link, frame);
  return !readBytes(link, 1, kReplyTicks817).empty();
}

bool send817(RadioLink& link, uint8_t p1, uint8_t p2, uint8_t p3, uint8_t p4, uint8_t op) {
  return send817(link, yaesuFrame(p1, p2, p3, p4, op));
}

}  // namespace

YaesuFrame yaesuFrame(uint8_t p1, uint8_t p2, uint8_t p3, uint8_t p4, uint8_t opcode) {
  return {p1, p2, p3, p4, opcode};
}

// Cuts the eight digits into pairs, highest first: 145800000 Hz becomes the bytes 14 58 00 00 in
// hex, followed by the opcode. Steps below 10 Hz are lost.
YaesuFrame yaesuFrequencyFrame(uint8_t opcode, long long hz) {
  const long long d = tensOfHz(hz);
  return {bcdByte(int(d / 1000000 % 100)), bcdByte(int(d / 10000 % 100)), bcdByte(int(d / 100 % 100)),
          bcdByte(int(d % 100)), opcode};
}

// The FT-100D takes the same BCD bytes in reverse order, lowest pair first, so 435123450 Hz is
// sent as 45 23 51 43 and then 0A.
YaesuFrame ft100FrequencyFrame(long long hz) {
  const YaesuFrame f = yaesuFrequencyFrame(0x0A, hz);
  return {f[3], f[2], f[1], f[0], 0x0A};
}

// Here the frequency is a plain binary count of 10 Hz units, high byte first, and not BCD:
// 145800000 Hz is 14580000 units, sent as 00 DE 79 20.
YaesuFrame vr5000FrequencyFrame(long long hz) {
  const uint32_t units = uint32_t(hz < 0 ? 0 : hz / 10);
  return {uint8_t(units >> 24), uint8_t(units >> 16), uint8_t(units >> 8), uint8_t(units), 0x01};
}

// Reverses yaesuFrequencyFrame: the bytes 43 51 23 45 give 435123450 Hz. The pointer must reach
// four readable bytes, so callers check the reply length first.
std::optional<long long> yaesuFrequencyFromBcd(const uint8_t* four) {
  long long value = 0;
  for (int i = 0; i < 4; ++i) {
    const int hi = four[i] >> 4, lo = four[i] & 0x0F;
    // A half-byte above 9 is not a decimal digit, so a garbled reply is rejected instead of
    // becoming a wrong frequency.
    if (hi > 9 || lo > 9) return std::nullopt;
    value = value * 100 + hi * 10 + lo;
  }
  return value * 10;
}

// Indexes outside 2 to 38, including 0 and 1, get a fixed fallback code, so the table is not read
// out of bounds. The FT-847 version below does the same with its own fallback.
uint8_t ft736ToneCode(int index) { return index >= 2 && index <= 38 ? kFT736Tones[index - 2] : 0x3E; }
uint8_t ft847ToneCode(int index) { return index >= 2 && index <= 38 ? kFT847Tones[index - 2] : 0x3F; }

// Sends the tone itself and not a code: 885 tenths of a hertz become 08 85. An index of zero or
// less is replaced by 1, so the lookup gets a positive index.
std::array<uint8_t, 2> ctcssBcd(int index) {
  const int tenths = tone50Tenths(index <= 0 ? 1 : index);
  return {bcdByte(tenths / 100), bcdByte(tenths % 100)};
}

bool sendYaesu(RadioLink& link, const YaesuFrame& frame) { return link.send(frame.data(), frame.size()); }

bool sendYaesu(RadioLink& link, uint8_t p1, uint8_t p2, uint8_t p3, uint8_t p4, uint8_t opcode) {
  return sendYaesu(link, yaesuFrame(p1, p2, p3, p4, opcode));
}

void YaesuSetFrequency(RadioLink& link, uint8_t opcode, long long hz) {
  sendYaesu(link, yaesuFrequencyFrame(opcode, hz));
}

// ---------------------------------------------------------------- FT-847

void CTCSS847(RadioLink& link, int tone, int ctone, int satMode) {
  // The codes are computed for both tones up front, but a code for index 0 is not sent: the
  // branches below send one only when its tone is set.
  const uint8_t tcode = ft847ToneCode(tone);
  const uint8_t ccode = ft847ToneCode(ctone);
  if (link.debug)
    logf("CTCSS847:tone:[%d -> 0x%0x] ctone:[%d -> 0x%0x] satMode:[%d]", tone, tcode, ctone, ccode, satMode);
  // In satellite mode the opcodes starting with 2 address the uplink and those starting with 1 the
  // downlink, so switching tones off takes two frames. Outside it, a single frame with opcode 0A
  // does so.
  if (tone == 0 && ctone == 0) {
    if (satMode) {
      sendYaesu(link, 0x8A, 0, 0, 0, 0x2A);
      link.drain();
      sendYaesu(link, 0x8A, 0, 0, 0, 0x1A);
    } else {
      sendYaesu(link, 0x8A, 0, 0, 0, 0x0A);
    }
  } else if (tone == 0) {
    if (satMode) {
      sendYaesu(link, ccode, 0, 0, 0, 0x1B);
      sendYaesu(link, 0x2A, 0, 0, 0, 0x1A);
    } else {
      sendYaesu(link, ccode, 0, 0, 0, 0x0B);
      sendYaesu(link, 0x2A, 0, 0, 0, 0x0A);
    }
  } else if (satMode) {
    // The tone code is sent before the frame that switches the tone on, so the radio does not
    // start with an older tone.
    sendYaesu(link, tcode, 0, 0, 0, 0x2B);
    if (ctone != 0) {
      sendYaesu(link, ccode, 0, 0, 0, 0x1B);
      sendYaesu(link, 0x4A, 0, 0, 0, 0x2A);
      link.drain();
      sendYaesu(link, 0x2A, 0, 0, 0, 0x1A);
    } else {
      sendYaesu(link, 0x4A, 0, 0, 0, 0x2A);
    }
  } else {
    sendYaesu(link, tcode, 0, 0, 0, 0x0B);
    if (ctone != 0) {
      sendYaesu(link, ccode, 0, 0, 0, 0x0B);
      sendYaesu(link, 0x2A, 0, 0, 0, 0x0A);
    } else {
      sendYaesu(link, 0x4A, 0, 0, 0, 0x0A);
    }
  }
  link.drain();
}

// Returns true for closed. A missing answer also counts as closed and leaves the stored strength
// as it was.
bool Squelched847(RadioLink& link, VFORecord& vfo) {
  link.drain();
  sendYaesu(link, 0, 0, 0, 0, 0xE7);
  const Bytes reply = readBytes(link, 1, kReplyTicks847);
  if (reply.empty()) return true;
  const int s = reply[0] & 0x1F;
  // The low five bits are the meter reading, scaled by 1.5 and rounded: 5 gives 7.5 and is stored
  // as 8. A reading of zero is what marks the squelch as closed.
  vfo.signalStrength = int32_t(std::lround(s * 1.5));
  return s == 0;
}

// True means a frequency was read, not that it moved. satMode must match the radio's present
// state: 0x13 reads the satellite downlink and 0x03 the single VFO. The first four reply bytes
// hold the frequency and the fifth is not used.
bool DownLinkChanged847(RadioLink& link, int satMode, long long& hz) {
  hz = 0;
  link.drain();
  sendYaesu(link, 0, 0, 0, 0, satMode ? 0x13 : 0x03);
  const Bytes reply = readBytes(link, 5, kReplyTicks847);
  if (reply.size() < 5) {
    logPeerError(radioReplyErrors(), QStringLiteral("DownLinkChanged847: 2 Error:[%1]").arg(hexText(reply)));
    return false;
  }
  const auto value = yaesuFrequencyFromBcd(reply.data());
  if (!value || *value == 0) {
    logPeerError(radioReplyErrors(), QStringLiteral("DownLinkChanged847 1:Error:[%1]").arg(hexText(reply)));
    return false;
  }
  hz = *value;
  return true;
}

// ---------------------------------------------------------------- FT-817

void CTCSS817(RadioLink& link, int tone, int ctone) {
  if (!link.valid()) return;
  if (tone == 0 && ctone == 0) {
    send817(link, 0x8A, 0, 0, 0, 0x0A);
    return;
  }
  // Both set: the receiver's tone decides the squelch and the pair goes out as tone squelch.
  const int index = ctone != 0 ? ctone : tone;
  // The FT-817 takes the tone frequency in BCD, unlike the table codes of the FT-847. The value
  // goes out first, then the frame that selects how it is used.
  const auto bcd = ctcssBcd(index);
  send817(link, bcd[0], bcd[1], 0, 0, 0x0B);
  send817(link, (tone != 0 && ctone != 0) ? 0x2A : 0x4A, 0, 0, 0, 0x0A);
}

bool Squelched817(RadioLink& link, VFORecord& vfo) {
  vfo.signalStrength = 0;
  if (!link.valid()) return true;
  // No drain comes before this query, so a leftover byte would be taken for the status. That is
  // why send817 and VFO_A read the radio's answers to their own frames.
  sendYaesu(link, 0, 0, 0, 0, 0xE7);
  const Bytes reply = readBytes(link, 1, kReplyTicks817);
  if (reply.empty()) return true;
  vfo.signalStrength = reply[0] & 0x0F;
  if (link.debug) logf("squelch open: %d", int(reply[0] & 0x0F));
  return false;
}

// Needs the full five bytes and a nonzero BCD frequency. On failure hz stays 0, and nothing is
// logged here.
bool DownLinkChanged817(RadioLink& link, long long& hz) {
  hz = 0;
  link.drain();
  sendYaesu(link, 0, 0, 0, 0, 0x03);
  const Bytes reply = readBytes(link, 5, kReplyTicks817);
  if (reply.size() < 5) return false;
  const auto value = yaesuFrequencyFromBcd(reply.data());
  if (!value || *value == 0) return false;
  hz = *value;
  return true;
}

// The selector names the VFO to leave, not the one to reach. With selector 0, a radio on 0 is
// toggled to 1 and a radio already on 1 is left alone, so the call ends on 1 in both cases.
void VFO_A(RadioLink& link, int selector) {
  sendYaesu(link, 0x00, 0x55, 0, 0, 0xBB);
  const Bytes reply = readBytes(link, 2, kReplyTicks817);
  // Bit 0 of the first byte tells the VFO in use. A short or missing answer counts as 0.
  const int current = (reply.size() == 2 && (reply[0] & 1)) ? 1 : 0;
  if (current == selector) {
    sendYaesu(link, 0x01, 0, 0, 0, 0x81);
    // Takes the answer to the toggle off the line so that the next read does not pick it up.
    readBytes(link, 1, kReplyTicks817);
  }
}

// ---------------------------------------------------------------- FT-736, FT-100D

bool Squelched736R(RadioLink& link, VFORecord& vfo) {
  vfo.signalStrength = 0;
  sendYaesu(link, 0, 0, 0, 0, 0xE7);
  Bytes reply = readBytes(link, 5, kReplyTicks847);
  // A first byte of zero means closed, and the meter is then not asked for. Silence or a short
  // reply at either step also reports closed, with the strength left at 0.
  if (reply.size() != 5 || reply[0] == 0) return true;
  sendYaesu(link, 0, 0, 0, 0, 0xF7);
  reply = readBytes(link, 5, kReplyTicks847);
  if (reply.size() != 5) return true;
  vfo.signalStrength = int32_t(reply[0]) - '0';
  return false;
}

bool DownLinkChanged100(RadioLink& link, long long& hz) {
  hz = 0;
  link.drain();
  sendYaesu(link, 0x02, 0, 0, 0, 0x10);
  const Bytes reply = readBytes(link, 16, 20);
  if (reply.size() < 16) return false;
  // Bytes 1 to 4 hold a signed number, low byte first. They are widened to unsigned before
  // shifting so that the top byte does not shift into a sign bit.
  const int32_t v = int32_t(uint32_t(reply[1]) | uint32_t(reply[2]) << 8 | uint32_t(reply[3]) << 16 |
                            uint32_t(reply[4]) << 24);
  if (v >= -7 && v <= 7) return false;
  // The reading counts steps of 1.25 Hz, so dividing by 8 and multiplying by 10 gives Hz cut to
  // tens: 116640000 becomes 145800000. Readings from -7 to 7 would come out as zero and were
  // rejected above. The result is valid only when the function returns true.
  hz = (long long)(v / 8) * 10;
  return hz > 0;
}

// ---------------------------------------------------------------- tuning bodies

bool setVFOFT736(TuneCall& c) {
  RadioLink& link = c.link;
  const int k = c.kind();
  const bool changed = c.changed();
  const int tone = c.tuning.tone, ctone = c.tuning.ctone;

  // Shared by the repeater and FM satellite branches. With no tone set, the off frame alone is
  // sent.
  auto tones = [&] {
    if (tone != 0 || ctone != 0) {
      sendYaesu(link, ft736ToneCode(tone), 0, 0, 0, 0xFA);
      sendYaesu(link, 0, 0, 0, 0, (tone == 0 || ctone == 0) ? 0x4A : 0x0A);
    } else {
      sendYaesu(link, 0, 0, 0, 0, 0x8A);
    }
  };
  // Satellite operation has one opcode per side: 1E for the downlink and 2E for the uplink.
  auto satelliteFrequencies = [&] {
    YaesuSetFrequency(link, 0x1E, c.downHz);
    YaesuSetFrequency(link, 0x2E, c.upHz);
  };
  // Leaves satellite mode and sets one mode on the single VFO.
  auto singleVfo = [&](uint8_t mode) {
    sendYaesu(link, 0, 0, 0, 0, 0x8E);
    sendYaesu(link, 0, 0, 0, 0, 0x89);
    sendYaesu(link, mode, 0, 0, 0, 0x07);
    sendYaesu(link, 0, 0, 0, 0, 0x8A);
  };

  if (anyOf(k, {1, 6, 13, 16, 17, 18, 20})) {
    if (changed) {
      sendYaesu(link, 0, 0, 0, 0, 0x8E);
      sendYaesu(link, 0x08, 0, 0, 0, 0x07);
      tones();
    }
    // The direction follows from the two frequencies: 0x49 when the uplink is at or above the
    // downlink, 0x09 when it is below. It goes out with the offset on each call, because a Doppler
    // update can alter the distance.
    sendYaesu(link, 0, 0, 0, 0, c.downHz <= c.upHz ? 0x49 : 0x09);
    YaesuSetFrequency(link, 0xF9, shiftOffsetHz(c));
    YaesuSetFrequency(link, 0x01, c.downHz);
  } else if (anyOf(k, {2, 11, 12, 19, 21, 22, 23})) {
    if (changed) {
      // Opcode 27 sets the uplink mode and 17 the downlink mode, so kind 19 differs on the uplink
      // and kind 12 on the downlink. The 0E frame enters satellite mode once both are set.
      sendYaesu(link, k == 19 ? 0x01 : 0x08, 0, 0, 0, 0x27);
      sendYaesu(link, k == 12 ? 0x01 : 0x08, 0, 0, 0, 0x17);
      tones();
      sendYaesu(link, 0, 0, 0, 0, 0x0E);
    }
    satelliteFrequencies();
  } else if (anyOf(k, {3, 8, 26})) {
    if (changed) {
      sendYaesu(link, k == 8 ? 0x02 : 0x01, 0, 0, 0, 0x17);
      sendYaesu(link, k == 8 ? 0x02 : 0x00, 0, 0, 0, 0x27);
      sendYaesu(link, 0, 0, 0, 0, 0x8A);
      sendYaesu(link, 0, 0, 0, 0, 0x0E);
    }
    satelliteFrequencies();
  } else if (anyOf(k, {4, 9, 27})) {
    if (changed) {
      sendYaesu(link, k == 9 ? 0x02 : 0x00, 0, 0, 0, 0x27);
      sendYaesu(link, 0, 0, 0, 0, 0x8A);
      sendYaesu(link, 0, 0, 0, 0, 0x0E);
    }
    satelliteFrequencies();
  } else if (k == 5) {
    if (changed) singleVfo(0x01);
    YaesuSetFrequency(link, 0x01, c.upHz);
  } else if (k == 14 || k == 15) {
    if (changed) singleVfo(k == 14 ? 0x01 : 0x02);
    YaesuSetFrequency(link, 0x01, c.downHz);
  } else if (k == -1) {
    if (changed) singleVfo(0x02);
    YaesuSetFrequency(link, 0x01, c.downHz);
  }
  return true;
}

bool setVFOFT847(TuneCall& c) {
  RadioLink& link = c.link;
  const int k = c.kind();
  const bool changed = c.changed();

  // These kinds use satellite mode with separate uplink and downlink; the next group uses one VFO
  // with a repeater shift. Kinds 0, 7, 24 and 25 match no branch and send nothing.
  if (anyOf(k, {2, 3, 4, 5, 8, 9, 10, 11, 12, 14, 15, 19, 21, 22, 23, 26, 27})) {
    if (changed) {
      send847(link, 0, 0, 0, 0, 0x4E);
      // Records that the radio is now in satellite mode, since reading the downlink back needs a
      // different opcode there. The other branches set it to 0 when they leave that mode.
      c.state.ft847SatMode = 1;
      // Both sides start with mode 08 and the chain replaces it where needed. Kind 12, for
      // example, transmits in 08 and receives in 01.
      uint8_t tx = 0x08, rx = 0x08;
      if (anyOf(k, {3, 4, 26, 27})) {
        tx = 0x00;
        rx = 0x01;
      } else if (anyOf(k, {5, 14, 22})) {
        tx = rx = 0x01;
      } else if (anyOf(k, {8, 9, 10, 15})) {
        tx = rx = 0x02;
      } else if (k == 12) {
        tx = 0x08;
        rx = 0x01;
      } else if (k == 19) {
        tx = 0x01;
        rx = 0x08;
      }
      send847(link, tx, 0, 0, 0, 0x27);
      send847(link, rx, 0, 0, 0, 0x17);
      CTCSS847(link, c.tuning.tone, c.tuning.ctone, 1);
    }
    YaesuSetFrequency(link, 0x11, c.downHz);
    link.drain();
    YaesuSetFrequency(link, 0x21, c.upHz);
    link.drain();
  } else if (anyOf(k, {1, 6, 13, 16, 17, 18, 20})) {
    if (changed) {
      send847(link, 0, 0, 0, 0, 0x8E);
      const uint8_t mode = k == 16 ? 0x04 : (k == 17 || k == 18) ? 0x01 : 0x08;
      send847(link, mode, 0, 0, 0, 0x07);
      c.state.ft847SatMode = 0;
      CTCSS847(link, c.tuning.tone, c.tuning.ctone, 0);
    }
    YaesuSetFrequency(link, 0x01, c.downHz);
    link.drain();
    // Same direction rule as on the FT-736, but here the choice is the first parameter and the
    // opcode is fixed. The receive frequency has already been written.
    send847(link, c.downHz <= c.upHz ? 0x49 : 0x09, 0, 0, 0, 0x09);
    YaesuSetFrequency(link, 0xF9, shiftOffsetHz(c));
    link.drain();
  } else if (k == -1) {
    if (changed) {
      c.state.ft847SatMode = 0;
      send847(link, 0, 0, 0, 0, 0x8E);
      send847(link, 0x89, 0, 0, 0, 0x09);
      send847(link, 0x02, 0, 0, 0, 0x07);
    }
    YaesuSetFrequency(link, 0x01, c.downHz);
    link.drain();
  }
  return true;
}

bool setVFOFT817(TuneCall& c) {
  RadioLink& link = c.link;
  const int k = c.kind();
  const bool changed = c.changed();
  bool ok = true;

  if (anyOf(k, {2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 26, 27})) {
    // Uplink rides on VFO B, the downlink on VFO A; split makes the radio transmit on B.
    const bool sendUplink = c.uplinkDue();
    if (changed) {
      // m1 is the uplink mode and m2 the downlink mode; kinds not named in the chain keep 08 on
      // both.
      uint8_t m1 = 0x08, m2 = 0x08;
      if (anyOf(k, {3, 4, 5, 14, 26, 27})) {
        m1 = 0x00;
        m2 = 0x01;
      } else if (k == 12) {
        m1 = 0x08;
        m2 = 0x01;
      } else if (k == 19) {
        m1 = 0x01;
        m2 = 0x08;
      } else if (anyOf(k, {8, 9, 10, 15})) {
        m1 = m2 = 0x02;
      } else if (k == 16) {
        m1 = m2 = 0x04;
      } else if (anyOf(k, {17, 18, 22})) {
        m1 = m2 = 0x01;
      } else if (k == 20 || k == 21) {
        m1 = m2 = 0x0C;
      }
      send817(link, 0x89, 0, 0, 0, 0x09);
      send817(link, 0, 0, 0, 0, 0x02);
      // Moves to the uplink VFO for its mode and tones, and the later call with 1 moves back for
      // the downlink mode. The radio must end on the downlink VFO, because the frequency frame at
      // the end of this branch writes to the VFO in use.
      VFO_A(link, 0);
      send817(link, m1, 0, 0, 0, 0x07);
      CTCSS817(link, c.tuning.tone, c.tuning.ctone);
      VFO_A(link, 1);
      send817(link, m2, 0, 0, 0, 0x07);
    }
    if (sendUplink) {
      // The time is renewed only when an uplink is really sent. Each uplink update costs two VFO
      // switches, during which the radio leaves the downlink.
      c.renewUplinkTime();
      VFO_A(link, 0);
      send817(link, yaesuFrequencyFrame(0x01, c.upHz));
      VFO_A(link, 1);
    }
    send817(link, yaesuFrequencyFrame(0x01, c.downHz));
  } else if (k == 1) {
    if (changed) {
      // The answer to this first frame shows whether the radio is there. Without it the remaining
      // frames are skipped and the call returns false, the only failure this function reports.
      if (!send817(link, 0, 0, 0, 0, 0x82)) {
        ok = false;
      } else {
        send817(link, 0x08, 0, 0, 0, 0x07);
        CTCSS817(link, c.tuning.tone, c.tuning.ctone);
      }
    }
    if (ok) {
      send817(link, yaesuFrequencyFrame(0x01, c.downHz));
      // Shift direction and offset follow the receive frequency, with the same rule for equal
      // frequencies as on the other models: they count as an upward shift.
      send817(link, c.downHz <= c.upHz ? 0x49 : 0x09, 0, 0, 0, 0x09);
      send817(link, yaesuFrequencyFrame(0xF9, shiftOffsetHz(c)));
    }
  } else if (k == -1) {
    if (changed) {
      send817(link, 0, 0, 0, 0, 0x82);
      send817(link, 0x89, 0, 0, 0, 0x09);
      send817(link, 0x02, 0, 0, 0, 0x07);
    }
    send817(link, yaesuFrequencyFrame(0x01, c.downHz));
  } else {
    return true;  // kinds the radio cannot work: nothing is sent
  }
  link.drain();
  return ok;
}

// Only the downlink is sent, with one mode frame before it on a change. Nothing is read back, so
// the result is true even if the radio is silent.
bool setVFOFT100(TuneCall& c) {
  const int k = c.kind();
  if (anyOf(k, {0, 7, 24, 25})) return true;
  if (c.changed()) {
    int mode = -1;
    if (k == -1) mode = 0x02;
    else if (anyOf(k, {1, 6, 20, 2, 11, 19, 21, 22, 23})) mode = 0x06;
    else if (k == 13) mode = 0x07;
    else if (k == 16) mode = 0x04;
    else if (anyOf(k, {17, 18, 12, 3, 4, 26, 27, 5, 14})) mode = 0x01;
    else if (anyOf(k, {8, 9, 10, 15})) mode = 0x02;
    // A kind that no list names keeps -1, so the radio stays in its present mode while the
    // frequency is still sent.
    if (mode >= 0) sendYaesu(c.link, uint8_t(mode), 0, 0, 0, 0x0C);
  }
  sendYaesu(c.link, ft100FrequencyFrame(c.downHz));
  return true;
}

// Tunes a receiver, so the uplink is not used. Kind 18 is skipped here, unlike on the FT-100D, and
// neither mode nor frequency is sent for it.
bool setVFOVR5000(TuneCall& c) {
  const int k = c.kind();
  if (anyOf(k, {0, 7, 18, 24, 25})) return true;
  if (c.changed()) {
    int mode = -1;
    if (k == -1) mode = 0x02;
    else if (anyOf(k, {1, 6, 13, 20, 2, 11, 19, 21, 22, 23})) mode = 0x88;
    else if (k == 16) mode = 0x04;
    else if (anyOf(k, {17, 12, 3, 26, 4, 27, 5, 14})) mode = 0x01;
    else if (anyOf(k, {8, 9, 10, 15})) mode = 0x02;
    if (mode >= 0) sendYaesu(c.link, uint8_t(mode), 0x21, 0, 0, 0x07);
  }
  sendYaesu(c.link, vr5000FrequencyFrame(c.downHz));
  return true;
}

}  // namespace zm
