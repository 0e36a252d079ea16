/*
 * Drives radios and receivers that take ASCII commands: tuning requests become text, are sent over
 * a RadioLink, and fixed-length replies are parsed by digit position. The setVFO bodies work from
 * a TuneCall and send mode, split and tone setup when it reports a change; on the other calls they
 * mainly refresh frequencies. Mode and tone commands act on the VFO or side selected just before
 * them, so the order of the sends matters. The squelch polls put a signal strength in the
 * VFORecord, and the downlink readers return Hz. The FT-991 uplink throttle keeps its last send
 * time in the shared RadioDriverState.
 */
#include "station/radio/TextCat.h"

#include "platform/log.h"
#include "station/serial/PeerErrorLogs.h"
#include "station/radio/RadioModels.h"

#include <cstdio>

namespace zm {

namespace {

// Driver number of the FT-991, the key to its slot in RadioDriverState.
constexpr int kFT991 = 5;

// Plain membership test; kind -1 has no special meaning here and matches when the set lists it.
bool anyOf(int kind, std::initializer_list<int> kinds) {
  for (int k : kinds)
    if (k == kind) return true;
  return false;
}

// The format must hold exactly one conversion, and it must be of the lld type because the argument
// is passed as long long. Results longer than 63 characters would be cut.
std::string printed(const char* format, long long value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

void send(RadioLink& link, const std::string& text) { sendText(link, text); }

QString bytesText(const Bytes& reply) { return replyText(reply); }

}  // namespace

// A frequency of 145800000 with prefix FA gives FA145800000; at 9 digits and FA00145800000; at 11.
// The digit count is a minimum width, so a larger number is written in full and not cut. Negative
// input is sent as zero.
std::string catFrequencyCommand(const char* prefix, long long hz, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%s%0*lld;", prefix, digits, hz < 0 ? 0 : hz);
  return text;
}

// The frequency goes out in MHz with exactly six decimals, built from integer division so no
// floating-point rounding enters: 435012345 Hz becomes 435.012345. The six-digit padding matters,
// since without it the remainder 12345 would read as .12345. One mode letter follows for the
// listed kinds, and other kinds get none.
std::string aorTuneCommand(long long downHz, int kind) {
  if (downHz < 0) downHz = 0;
  char text[64];
  std::snprintf(text, sizeof text, "5.S T %lld.%06lld", downHz / 1000000, downHz % 1000000);
  std::string command = text;
  if (anyOf(kind, {-1, 8, 9, 10, 15})) command += 'C';
  else if (anyOf(kind, {1, 2, 6, 11, 19, 20, 23})) command += 'N';
  else if (anyOf(kind, {3, 4, 5, 12, 14, 17, 18, 26, 27})) command += 'U';
  else if (kind == 13) command += 'W';
  else if (kind == 16) command += 'A';
  // The carriage return ends the command whatever the mode, so the receiver never waits for more.
  command += '\r';
  return command;
}

// Frequency and mode travel in one command: 145800000 Hz with kind 1 gives K00145800000 followed
// by 050300 and the line end. Kinds outside the lists get no mode digits. The eleven-digit padding
// keeps the mode digits at a fixed position.
std::string pcrTuneCommand(long long downHz, int kind) {
  std::string command = printed("K%011lld", downHz < 0 ? 0 : downHz);
  if (anyOf(kind, {-1, 8, 9, 10, 15})) command += "030000";
  else if (anyOf(kind, {1, 2, 6, 11, 19, 20, 21, 23})) command += "050300";
  else if (anyOf(kind, {3, 4, 5, 12, 14, 17, 18, 22, 26, 27})) command += "010000";
  else if (kind == 13) command += "060400";
  else if (kind == 16) command += "020200";
  command += "\r\n";
  return command;
}

// ---------------------------------------------------------------- FT-991

void Set_991_VFOS(RadioLink& link, RadioDriverState& state, long long upHz, long long downHz,
                  double throttleSeconds) {
  RadioModelMemory& m = state.model(kFT991);
  if (upHz != 0) {
    const double now = state.now();
    // The first uplink goes out at once because no time is stored yet. After that more than
    // throttleSeconds must have passed: with a throttle of 2.0 and a last send at 100.0, a call at
    // 101.5 is skipped and one at 102.1 is sent. A negative throttle lets the uplink through,
    // which is how a retune forces it.
    if (!m.lastUplinkTime || now - *m.lastUplinkTime > throttleSeconds) {
      // The time is stored before the write and the result of the write is not looked at, so a
      // failed send also starts a new waiting period.
      m.lastUplinkTime = now;
      send(link, catFrequencyCommand("FB", upHz, 9));
    }
  }
  if (downHz != 0) send(link, catFrequencyCommand("FA", downHz, 9));
}

// Selects whether the radio transmits on the other VFO. The drain drops leftover input first, so
// an old reply is not taken for the answer to a later query.
void SetSplitFT991(RadioLink& link, bool on) {
  if (!link.valid()) return;
  link.drain();
  sendText(link, on ? "FT3;" : "FT2;");
}

// Copies VFO A to VFO B. The tuning body uses this to give B its uplink mode: it sets that mode on
// A, copies it, then puts the downlink mode on A.
void AtoB(RadioLink& link) {
  sendText(link, "AB;");
  link.drain();
}

// Returns true when the squelch is closed, and also when the link is invalid or the busy query
// gets no usable answer. The meter is read only once the channel is known to be busy.
bool SquelchedFT991(RadioLink& link, VFORecord& vfo) {
  if (!link.valid()) return true;
  link.drain();
  sendText(link, "BY;");
  const Bytes busy = readBytes(link, 5, 30);
  // The third character carries the busy flag, so a reply of BY10; counts as open and BY00; as
  // closed.
  if (busy.size() != 5 || busy[2] != '1') {
    vfo.signalStrength = 0;
    return true;
  }
  sendText(link, "SM0;");
  const Bytes meter = readBytes(link, 7, 30);
  // Characters 3 to 5, both included, are the meter digits: SM0120; gives 120. A wrong length
  // becomes -1, which leads to the error branch below; the squelch is still reported open there,
  // with strength 0.
  const long long value = meter.size() == 7 ? digitsValue(meter, 3, 5) : -1;
  if (value >= 0) {
    vfo.signalStrength = int32_t(value);
    if (link.debug) logf("squelch open: %lld", value);
  } else {
    vfo.signalStrength = 0;
    if (meter.empty())
      logPeerError(radioReplyErrors(), QStringLiteral("SquelchedFT991 2:Error:[%1]").arg(bytesText(meter)));
    else
      logPeerError(radioReplyErrors(), QStringLiteral("SquelchedFT991 1:Error:[%1]").arg(bytesText(meter)));
  }
  return false;
}

// True means that a positive frequency was read, not that it differs from an earlier one; the
// comparison is left to the caller. On failure hz stays 0.
bool DownLinkChangedFT991(RadioLink& link, long long& hz) {
  hz = 0;
  if (!link.valid()) {
    logLine("DownLinkChangedFT991:bad fd");
    return false;
  }
  link.drain();
  sendText(link, "IF;");
  const Bytes reply = readBytes(link, 28, 40);
  if (reply.size() < 28) return false;
  // The nine frequency digits sit at positions 5 to 13 of the 28-character status reply, after the
  // two-letter command and three other characters.
  const long long value = digitsValue(reply, 5, 13);
  if (value <= 0) {
    logPeerError(radioReplyErrors(), QStringLiteral("DownLinkChangedFT991 1:Error:[%1]").arg(bytesText(reply)));
    return false;
  }
  hz = value;
  return true;
}

// Uplink goes to VFO B and downlink to VFO A. On a change the body sets split and modes, plus
// tones for the FM-style group, before the closing frequency update.
bool setVFOFT991(TuneCall& c) {
  RadioLink& link = c.link;
  const int k = c.kind();
  const bool changed = c.changed();
  link.drain();
  sendText(link, "TX;");
  // This query doubles as a presence check: if the radio stays silent the call fails before any
  // setting is touched. It runs before the kind test, so kinds 0, 24 and 25 also need an answer to
  // succeed.
  if (readBytes(link, 4, 30).empty()) return false;
  if (anyOf(k, {0, 24, 25})) return true;

  // Kind -1 has no uplink, and a zero frequency makes Set_991_VFOS skip that half.
  const long long up = k == -1 ? 0 : c.upHz;
  // A retune from scratch sets the uplink at once; otherwise it waits for the throttle.
  const double forced = -1.0;
  bool uplinkSent = false;
  if (changed) {
    if (k == -1) {
      SetSplitFT991(link, false);
      if (c.downHz != 0) sendText(link, "MD03;");
    } else if (anyOf(k, {1, 2, 6, 7, 11, 12, 13, 16, 17, 18, 19, 20, 21, 22, 23})) {
      // Both sides start from the same mode, and the switch changes just the kinds that differ.
      // Kind 12, for example, keeps MD04 for the uplink but receives in MD02.
      const char* upMode = "MD04;";
      const char* downMode = "MD04;";
      switch (k) {
        case 16: upMode = downMode = "MD05;"; break;
        case 17: upMode = downMode = "MD02;"; break;
        case 18: case 22: upMode = downMode = "MD0C;"; break;
        case 7: case 20: case 21: upMode = downMode = "MD0A;"; break;
        case 12: upMode = "MD04;"; downMode = "MD02;"; break;
        case 19: upMode = "MD02;"; downMode = "MD04;"; break;
        case 23: upMode = "MD0B;"; downMode = "MD04;"; break;
        default: break;
      }
      SetSplitFT991(link, true);
      sendText(link, upMode);
      AtoB(link);
      sendText(link, downMode);
      // The uplink is written ahead of the tone commands and without waiting for the throttle. The
      // flag set next keeps the closing call from sending it a second time.
      Set_991_VFOS(link, c.state, up, c.downHz, forced);
      uplinkSent = true;
      const int tone = c.tuning.tone, ctone = c.tuning.ctone;
      // A ctone selects CT01 and a lone tone selects CT02. There is a single tone number to send,
      // and when both are set it comes from tone. The command counts from 0 while the tuning
      // record counts from 1, so tone 9 is sent as CN00008;.
      if (ctone != 0) {
        sendText(link, "CT01;");
        send(link, printed("CN00%03lld;", (tone != 0 ? tone : ctone) - 1));
      } else if (tone != 0) {
        sendText(link, "CT02;");
        send(link, printed("CN00%03lld;", tone - 1));
      } else {
        sendText(link, "CT00;");
      }
    } else if (anyOf(k, {3, 4, 5, 14})) {
      // Same pattern as above without tones: the uplink mode is set on A and copied to B, then A
      // gets the downlink mode.
      SetSplitFT991(link, true);
      sendText(link, (k == 3 || k == 4) ? "MD01;" : "MD02;");
      AtoB(link);
      sendText(link, "MD02;");
    } else if (anyOf(k, {8, 9, 10, 15})) {
      SetSplitFT991(link, true);
      sendText(link, "MD03;");
      AtoB(link);
      sendText(link, "MD03;");
    } else if (k == 26 || k == 27) {
      SetSplitFT991(link, true);
      sendText(link, "MD08;");
      AtoB(link);
      sendText(link, "MD0C;");
    }
  }
  // The FM kinds already set the uplink above: once per call is enough.
  Set_991_VFOS(link, c.state, uplinkSent ? 0 : up, c.downHz, changed ? forced : c.tuning.uplinkFilter);
  return true;
}

// ---------------------------------------------------------------- Kenwood

bool DownLinkChangedTS50(RadioLink& link, long long& hz) {
  hz = 0;
  link.drain();
  sendText(link, "FA;");
  const Bytes reply = readBytes(link, 14, 30);
  // A full reply is FA, eleven digits and a semicolon, 14 characters in all, so the digits are at
  // positions 2 to 12. Other lengths become -1 and fail together with a zero frequency.
  const long long value = reply.size() == 14 ? digitsValue(reply, 2, 12) : -1;
  if (value <= 0) return false;
  hz = value;
  return true;
}

// DC0 or DC1 picks the side, and the FA command then writes to the side picked. Zero skips a side.
// The last side written stays selected, and setVFOTS790 relies on this when it sends a mode right
// afterwards.
void Set_790_VFOS(RadioLink& link, long long firstHz, long long secondHz) {
  link.drain();
  if (firstHz != 0) {
    sendText(link, "DC0;");
    send(link, catFrequencyCommand("FA", firstHz, 11));
    link.drain();
  }
  if (secondHz != 0) {
    sendText(link, "DC1;");
    send(link, catFrequencyCommand("FA", secondHz, 11));
    link.drain();
  }
}

// The tone number is sent before the tone is switched on, so the radio does not start with the
// previous one. Index 8 goes out as TN08; and index 0 switches the tone off.
void Do790Tone(RadioLink& link, int toneIndex) {
  if (!link.valid()) return;
  link.drain();
  if (toneIndex != 0) {
    send(link, printed("TN%02lld;", toneIndex));
    link.drain();
    sendText(link, "TO1;");
  } else {
    sendText(link, "TO0;");
  }
  link.drain();
}

bool SquelchedTS790(RadioLink& link, VFORecord& vfo) {
  if (!link.valid()) return true;
  link.drain();
  sendText(link, "BY;");
  const Bytes busy = readBytes(link, 4, 30);
  // The busy reply is four characters here, one fewer than on the FT-991 and TS-2000, with the
  // flag again in third place.
  if (busy.size() != 4 || busy[2] != '1') {
    vfo.signalStrength = 0;
    return true;
  }
  sendText(link, "SM;");
  const Bytes meter = readBytes(link, 7, 30);
  if (meter.size() == 7) {
    // Just the last two meter digits are used: SM0012; gives 12. An unreadable value is stored as
    // 0, while a reply of the wrong length leaves the stored strength alone; the squelch counts as
    // open either way.
    const long long value = digitsValue(meter, 4, 5);
    vfo.signalStrength = int32_t(value < 0 ? 0 : value);
  }
  return false;
}

// Reads the frequency with FB, although tuning writes the satellite downlink with FA after
// selecting a side. Both a short reply and a non-positive value are logged and leave hz at 0.
bool DownLinkChangedTS790(RadioLink& link, long long& hz) {
  hz = 0;
  link.drain();
  sendText(link, "FB;");
  const Bytes reply = readBytes(link, 14, 30);
  if (reply.size() < 14) {
    logPeerError(radioReplyErrors(), QStringLiteral("DownLinkChangedTS790 2:Error:[%1]").arg(bytesText(reply)));
    return false;
  }
  const long long value = digitsValue(reply, 2, 12);
  if (link.debug)
    logLine(QStringLiteral("DownLinkChangedTS790:rxCyclesStr:[%1], rxCycles:%2").arg(bytesText(reply)).arg(value));
  if (value <= 0) {
    logPeerError(radioReplyErrors(), QStringLiteral("DownLinkChangedTS790 1:Error:[%1]").arg(bytesText(reply)));
    return false;
  }
  hz = value;
  return true;
}

// Writes B before A, skipping a frequency of zero. The drains throw away what the radio sends
// back, so callers must not expect a reply to be waiting afterwards.
void Set_Kenwood_VFOS(RadioLink& link, long long bHz, long long aHz) {
  link.drain();
  if (bHz != 0) send(link, catFrequencyCommand("FB", bHz, 11));
  // The radio drops a command that follows the previous one too closely.
  link.pause(0.013);
  link.drain();
  if (aHz != 0) send(link, catFrequencyCommand("FA", aHz, 11));
  link.drain();
}

// Writes a placeholder frequency to VFO A, so the caller must follow it with the real one, as
// setVFOTS2000 does through Set_Kenwood_VFOS. Nothing is sent unless both frequencies fall in
// bands that radioBand knows.
void CheckSatMode(RadioLink& link, double firstMHz, double secondMHz) {
  if (!link.valid() || radioBand(firstMHz) < 0 || radioBand(secondMHz) < 0) return;
  link.drain();
  // The placeholder depends on the first frequency: 29.4 MHz leads to 144111111 Hz, while 145.9
  // MHz leads to 59111111 Hz. Either way it is far from the first frequency.
  send(link, catFrequencyCommand("FA", firstMHz <= 30.0 ? 144111111 : 59111111, 11));
  link.drain();
}

// True means closed, or that the busy query failed. The result is collected in a flag instead of
// returned early so that the closing drain runs on each path after the link check.
bool SquelchedTS2000(RadioLink& link, VFORecord& vfo) {
  if (!link.valid()) return true;
  link.drain();
  sendText(link, "BY;");
  const Bytes busy = readBytes(link, 5, 30);
  bool squelched = false;
  if (busy.empty()) {
    logPeerError(radioReplyErrors(), QStringLiteral("SquelchedTS2000 2:Error:[%1]").arg(bytesText(busy)));
    vfo.signalStrength = 0;
    squelched = true;
  } else if (busy.size() != 5) {
    logPeerError(radioReplyErrors(), QStringLiteral("SquelchedTS2000 1:Error:[%1]").arg(bytesText(busy)));
    vfo.signalStrength = 0;
    squelched = true;
  } else if (busy[2] != '1') {
    if (link.debug) logLine("squelch closed.");
    squelched = true;
  } else {
    sendText(link, "SM0;");
    const Bytes meter = readBytes(link, 8, 30);
    // The reply has four digits after SM0 and the last two are taken: SM00015; gives 15. If the
    // meter cannot be read the squelch is still reported open, since the busy flag already said
    // so.
    const long long value = meter.size() == 8 ? digitsValue(meter, 5, 6) : -1;
    if (value >= 0) {
      vfo.signalStrength = int32_t(value);
      if (link.debug) logf("squelch open: %lld", value);
    } else if (link.debug) {
      if (meter.size() != 8)
        logPeerError(radioReplyErrors(), QStringLiteral("SquelchedTS2000 3:Error:[%1]").arg(bytesText(meter)));
      else
        logPeerError(radioReplyErrors(), QStringLiteral("SquelchedTS2000: 4Error:[%1]").arg(bytesText(meter)));
    }
  }
  link.drain();
  return squelched;
}

bool DownLinkChangedTS2000(RadioLink& link, long long& hz) {
  hz = 0;
  if (!link.valid()) {
    logLine("DownLinkChangedTS2000:bad fd");
    return false;
  }
  link.drain();
  sendText(link, "FB;");
  const Bytes reply = readBytes(link, 14, 30);
  if (reply.size() < 14) {
    logPeerError(radioReplyErrors(), QStringLiteral("DownLinkChangedTS2000 2:Error:[%1]").arg(bytesText(reply)));
    return false;
  }
  const long long value = digitsValue(reply, 2, 12);
  if (value <= 0) {
    logPeerError(radioReplyErrors(), QStringLiteral("DownLinkChangedTS2000 1:Error:[%1]").arg(bytesText(reply)));
    return false;
  }
  hz = value;
  return true;
}

// Modes are set per VFO on a change, then frequencies are written with FB and FA, which name their
// VFO and need no selection.
bool setVFOTS50(TuneCall& c) {
  RadioLink& link = c.link;
  const int k = c.kind();
  link.drain();
  if (c.changed()) {
    // A null mode means there is none to set for that side. Kind -1 fills in just the downlink,
    // and kinds missing from the chain leave both null while their frequencies still go out below.
    const char* upMode = nullptr;
    const char* downMode = nullptr;
    if (k == -1) {
      downMode = "MD3;";
    } else if (anyOf(k, {1, 6, 13, 20})) {
      upMode = downMode = "MD4;";
    } else if (k == 16) {
      upMode = downMode = "MD5;";
    } else if (k == 17) {
      upMode = downMode = "MD1;";
    } else if (anyOf(k, {2, 11, 12, 19, 23})) {
      upMode = k == 19 ? "MD1;" : "MD4;";
      downMode = "MD4;";
    } else if (anyOf(k, {3, 4, 26, 27})) {
      upMode = "MD1;";
      downMode = "MD2;";
    } else if (anyOf(k, {8, 9, 10, 15})) {
      upMode = downMode = "MD3;";
    } else if (k == 5 || k == 14) {
      upMode = downMode = "MD2;";
    }
    // FN1 must come before the uplink mode, because the mode command applies to the VFO in use.
    // The uplink is handled first so that a call with a downlink ends with FN0 in force.
    if (upMode && c.upHz != 0) {
      sendText(link, "FN1;");
      link.drain();
      sendText(link, upMode);
    }
    if (downMode && c.downHz != 0) {
      sendText(link, "FN0;");
      link.drain();
      sendText(link, downMode);
    }
  }
  if (k != -1 && c.upHz != 0) send(link, catFrequencyCommand("FB", c.upHz, 11));
  if (c.downHz != 0) send(link, catFrequencyCommand("FA", c.downHz, 11));
  return true;
}

// Works in two layouts: the simplex group keeps both frequencies on side DC0 as two VFOs, and the
// satellite group puts the uplink on DC0 and the downlink on DC1. Kinds 0, 7, 24 and 25 send
// nothing and still return true.
bool setVFOTS790(TuneCall& c) {
  RadioLink& link = c.link;
  const int k = c.kind();
  const bool changed = c.changed();
  const std::string fa = catFrequencyCommand("FA", c.downHz, 11);
  const std::string fb = catFrequencyCommand("FB", c.upHz, 11);

  if (k == -1) {
    if (changed) {
      sendText(link, "DC0;");
      sendText(link, "SP0;");
      sendText(link, "FN0;");
      send(link, fa);
      sendText(link, "MD3;");
    } else {
      send(link, fa);
    }
  } else if (anyOf(k, {1, 6, 13, 16, 17, 18, 20})) {
    if (changed) {
      // The MHz values serve the band comparison and its log line. A mismatch is reported but does
      // not stop the tuning.
      const double upMHz = double(c.upHz) / 1e6, downMHz = double(c.downHz) / 1e6;
      if (radioBand(upMHz) != radioBand(downMHz))
        logLine(QString::asprintf("SetTS790VFO:Simplex Band error:up: %g down: %g", upMHz, downMHz));
      const char* mode = k == 16 ? "MD5;" : (k == 17 || k == 18) ? "MD2;" : "MD4;";
      // FN1 is loaded with the uplink, its mode and its tone, then FN0 with the downlink. Ending
      // on FN0 leaves the downlink VFO selected.
      sendText(link, "DC0;");
      sendText(link, "SP1;");
      sendText(link, "FN1;");
      send(link, fb);
      sendText(link, mode);
      if (k != 16 && k != 17) Do790Tone(link, c.tuning.tone);
      sendText(link, "FN0;");
      send(link, fa);
      sendText(link, mode);
    } else {
      send(link, fb);
      send(link, fa);
    }
  } else if (anyOf(k, {2, 11, 12, 21, 22, 23, 3, 4, 8, 9, 26, 27, 5, 10, 14, 15, 19})) {
    if (changed) {
      const bool fmSatellite = anyOf(k, {2, 11, 12, 21, 22, 23});
      const char* upMode = "MD4;";
      const char* downMode = "MD4;";
      if (anyOf(k, {3, 4, 26, 27})) {
        upMode = "MD1;";
        downMode = "MD2;";
      } else if (anyOf(k, {8, 9, 10, 15})) {
        upMode = downMode = "MD3;";
      } else if (k == 5 || k == 14) {
        upMode = downMode = "MD2;";
      } else if (k == 19) {
        upMode = "MD2;";
        downMode = "MD4;";
      }
      sendText(link, "DC0;");
      sendText(link, "SP0;");
      // Set_790_VFOS selects DC0 again before it writes, so the mode that follows lands on the
      // uplink side. The tone belongs to the uplink too and has to be sent before the switch to
      // DC1.
      if (fmSatellite || k == 19) {
        sendText(link, "FN0;");
        Set_790_VFOS(link, c.upHz, 0);
        sendText(link, upMode);
        if (fmSatellite) Do790Tone(link, c.tuning.tone);
      } else {
        Set_790_VFOS(link, c.upHz, 0);
        sendText(link, "FN0;");
        sendText(link, upMode);
      }
      sendText(link, "DC1;");
      sendText(link, "FN0;");
      Set_790_VFOS(link, 0, c.downHz);
      sendText(link, downMode);
    } else {
      Set_790_VFOS(link, c.upHz, c.downHz);
    }
  }
  return true;
}

// Uses satellite mode when the frequencies need two bands, and plain split for FM kinds within one
// band. It fails only when the radio does not answer the first query after a change.
bool setVFOTS2000(TuneCall& c) {
  RadioLink& link = c.link;
  const int k = c.kind();
  const bool changed = c.changed();
  const double upMHz = double(c.upHz) / 1e6, downMHz = double(c.downHz) / 1e6;
  const bool sameBand = radioBand(upMHz) == radioBand(downMHz);

  link.drain();
  if (changed) {
    sendText(link, "SA0100000;");
    link.drain();
    sendText(link, "FR;");
    const Bytes fr = readBytes(link, 4, 30);
    // Stops before modes or frequencies are sent if the radio is not answering. A reply whose
    // third character is not 0 means another receive VFO is in use, and FR0 brings it back.
    if (fr.size() < 4) return false;
    if (fr[2] != '0') {
      sendText(link, "FR0;");
      link.drain();
    }

    const bool fmKind = anyOf(k, {1, 2, 6, 11, 13, 16, 17, 18, 19, 20, 21, 22, 23});
    if (k == -1) {
      if (c.downHz != 0) {
        sendText(link, "SA1010000;");
        sendText(link, "MD3;");
      }
    } else if (fmKind) {
      const char* downMode = k == 16 ? "MD5;" : (k == 17 || k == 18) ? "MD2;" : "MD4;";
      // Within one band the mode is written twice, once under FR1 and once under FR0, so both VFOs
      // get it. FR0 then restores reception there and FT1 moves transmission to the other VFO.
      if (sameBand) {
        for (const char* command : {"SB0;", "RX0;", "TX0;", "DC00;", "FR1;"}) {
          sendText(link, command);
          link.drain();
        }
        sendText(link, downMode);
        if (k == 23) {
          sendText(link, "FW0000;");
          sendText(link, "FR0;");
          sendText(link, "MD4;");
        } else {
          sendText(link, "FR0;");
          sendText(link, downMode);
          if (k == 13) sendText(link, "FW0001;");
        }
        sendText(link, "FR0;");
        sendText(link, "FT1;");
      } else {
        const char* upMode = k == 16 ? "MD5;" : (k == 17 || k == 18 || k == 19) ? "MD2;" : "MD4;";
        // The SA command in front of a mode decides which side gets it: SA1011000 goes with the
        // uplink mode and SA1010000 with the downlink mode. The branches below use the same
        // pairing.
        sendText(link, "SA1011000;");
        sendText(link, upMode);
        if (k == 23) {
          sendText(link, "FW0000;");
          sendText(link, "SA1010000;");
          sendText(link, "MD4;");
          sendText(link, "FW0000;");
        } else {
          sendText(link, "SA1010000;");
          sendText(link, downMode);
          if (k == 13) sendText(link, "FW0001;");
        }
        CheckSatMode(link, upMHz, downMHz);
      }
      // The real frequencies replace the placeholder from CheckSatMode before the tones are set.
      // The shared call at the end then writes them once more.
      Set_Kenwood_VFOS(link, c.upHz, c.downHz);
      const int tone = c.tuning.tone, ctone = c.tuning.ctone;
      // Tone and ctone are independent here, each with its own switch and number, so both can be
      // on together. Tone 8 goes out as TN08;.
      if (tone == 0) {
        sendText(link, "TO0;");
      } else {
        sendText(link, "TO1;");
        send(link, printed("TN%02lld;", tone));
      }
      if (ctone == 0) {
        sendText(link, "CT0;");
      } else {
        sendText(link, "CT1;");
        send(link, printed("CN%02lld;", ctone));
      }
    } else if (anyOf(k, {3, 4, 8, 9, 26, 27})) {
      const bool cw = k == 8 || k == 9;
      sendText(link, "SA1010000;");
      sendText(link, cw ? "MD3;" : "MD2;");
      sendText(link, "SA1011000;");
      sendText(link, cw ? "MD3;" : "MD1;");
      CheckSatMode(link, upMHz, downMHz);
    } else if (anyOf(k, {5, 10, 14, 15})) {
      const char* mode = (k == 5 || k == 14) ? "MD2;" : "MD3;";
      sendText(link, "SA1011000;");
      sendText(link, mode);
      sendText(link, "SA1010000;");
      sendText(link, mode);
      CheckSatMode(link, upMHz, downMHz);
    } else if (k == 12) {
      sendText(link, "SA1011000;");
      sendText(link, "MD4;");
      sendText(link, "SA1010000;");
      sendText(link, "MD2;");
      CheckSatMode(link, upMHz, downMHz);
    }
  }
  // Runs on each call, so later frequency updates need no mode commands. Kind -1 passes zero to
  // leave VFO B alone, and the four excluded kinds have no frequency written.
  if (!anyOf(k, {0, 7, 24, 25})) Set_Kenwood_VFOS(link, k == -1 ? 0 : c.upHz, c.downHz);
  return true;
}

// ---------------------------------------------------------------- receivers

bool SquelchedPCR1000(RadioLink& link, VFORecord& vfo) {
  vfo.signalStrength = 0;
  sendText(link, "I0?\r\n");
  Bytes reply = readBytes(link, 5, 120);
  // A wrong length or a last character of 4 counts as closed, and the strength stays at the zero
  // set above. Otherwise the second query asks for the meter.
  if (reply.size() != 5 || reply[4] == '4') return true;
  sendText(link, "I1?\r\n");
  reply = readBytes(link, 5, 120);
  const long long value = reply.size() == 5 ? digitsValue(reply, 3, 4) : -1;
  if (value >= 0) vfo.signalStrength = int32_t(value);
  return false;
}

// One query answers both questions, because the first character carries the strength or the closed
// mark.
bool SquelchedAOR(RadioLink& link, VFORecord& vfo) {
  if (!link.valid()) return true;
  link.drain();
  vfo.signalStrength = 0;
  sendText(link, "Y\r");
  const Bytes reply = readBytes(link, 4, 30);
  if (reply.empty()) return true;
  const uint8_t first = reply[0];
  if (first >= 'A' && first <= 'P') {
    // Letters A to P map to strengths 1 to 16, so C gives 3. Other characters fall through: a
    // percent sign means closed, and the rest count as open with strength 0.
    vfo.signalStrength = first - 'A' + 1;
    return false;
  }
  return first == '%';
}

// The command carries frequency and mode together, so there is no separate path for a change. The
// receiver's answer is discarded and does not affect the result.
bool setVFOPCR1000(TuneCall& c) {
  send(c.link, pcrTuneCommand(c.downHz, c.kind()));
  c.link.drain();
  return true;
}

bool setVFOAOR(TuneCall& c) {
  if (!c.link.valid()) return false;
  c.link.drain();
  send(c.link, aorTuneCommand(c.downHz, c.kind()));
  // Success depends on a full three-character answer; its content is not examined.
  return readBytes(c.link, 3, 60).size() == 3;
}

}  // namespace zm
