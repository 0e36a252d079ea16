/*
 * Drives the serial radios by driver number: a switch picks the model's own routine, and the
 * checks common to the models sit around it. A tuning call goes from setRadioVFO to tuneChecked,
 * which turns MHz into whole Hz, compares them with the pair remembered for that driver and hands
 * a TuneCall to the model body when something has to go out. A dial read yields Hz that
 * takeOverDialChange measures against an expected downlink and adds to the channel's offsets.
 * Start commands need the open port, and stop commands must go out before it closes.
 */
#include "station/radio/RadioDriver.h"

#include "orbit/model/ChannelObject.h"
#include "platform/log.h"
#include "station/radio/IcomCiv.h"
#include "station/radio/RadioModels.h"
#include "station/radio/TextCat.h"
#include "station/radio/YaesuCat.h"

#include <chrono>
#include <cmath>

namespace zm {

namespace {

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The case numbers are the row indices of the model table, so a new serial model needs a case here
// as well as a row there. The UDP and SDR drivers are turned away by tuneChecked before they get
// here.
bool runModelBody(TuneCall& call) {
  switch (call.tuning.radioDriver) {
    case 0: return setVFOFT736(call);
    case 1: return setVFOFT847(call);
    case 2: return setVFOFT817(call);
    case 3: return setVFOFT100(call);
    case 4: return setVFOVR5000(call);
    case 5: return setVFOFT991(call);
    case 6: case 7: case 10: case 13: case 16: return setVFOIcomSplit(call);
    case 8: case 9: case 12: return setVFOIcomTwoBand(call);
    case 11: return setVFOIC910(call);
    case 14: return setVFOIC9100(call);
    case 15: return setVFOIC9700(call);
    case 17: return setVFOPCR1000(call);
    case 18: return setVFOTS50(call);
    case 19: return setVFOTS790(call);
    case 20: return setVFOTS2000(call);
    case 21: return setVFOAOR(call);
    default: return false;
  }
}

// The order matters: the port and both frequencies are checked before the memory is touched, so a
// call refused for either reason does not count as sent.
bool tuneChecked(RadioLink& link, RadioDriverState& state, const RadioTuning& t) {
  const RadioModel* model = radioModel(t.radioDriver);
  if (!model || !radioIsSerial(t.radioDriver)) return false;
  // The device may have gone away under an open descriptor.
  if (!link.valid()) return false;

  const std::optional<long long> downHz = radioFrequencyHz(t.radioDriver, t.down);
  std::optional<long long> upHz = radioFrequencyHz(t.radioDriver, t.up);
  // An uplink outside the model's range must not block a radio that only tunes its downlink, so it
  // becomes 0 and the call goes on.
  if (!model->tunesUplink && !upHz) upHz = 0;  // a receiver never sends the uplink
  if (!downHz || !upHz) {
    logLine(QString::asprintf("setRadioVFO:frequency out of range up:[%0.6f] down:[%0.6f]", t.up, t.down));
    return false;
  }

  RadioModelMemory& memory = state.model(t.radioDriver);
  // Compared after rounding, so a shift smaller than the radio's step costs no traffic: with 10 Hz
  // rounding, 145.900001 and 145.900003 MHz both become 145900000 Hz and the second call sends
  // nothing.
  const bool same = memory.sent && memory.downHz == *downHz && (!model->comparesUplink || memory.upHz == *upHz);
  if (!t.changed && same) return true;
  memory.sent = true;
  memory.downHz = *downHz;
  if (model->comparesUplink) memory.upHz = *upHz;

  // TuneCall holds references to the link, state and tuning, so it must not outlive this call.
  TuneCall call{link, state, t, *upHz, *downHz};
  return runModelBody(call);
}

void readOneByte(RadioLink& link, int ticks) { readBytes(link, 1, ticks); }

// Reads a "CM1;"-style answer and switches the function off when it is on.
void switchOffWhenOn(RadioLink& link, const char* query, const char* off) {
  // The reply must repeat the two letters of the query before its third byte counts: "CM;"
  // answered by "CM1;" sends "CM0;", while "CM0;", a short reply or silence for half a second (30
  // ticks) sends nothing.
  sendText(link, query);
  const Bytes reply = readBytes(link, 4, 30);
  if (reply.size() >= 3 && reply[0] == uint8_t(query[0]) && reply[1] == uint8_t(query[1]) && reply[2] == '1') {
    sendText(link, off);
    link.drain();
  }
}

}  // namespace

std::optional<long long> radioFrequencyHz(int radioDriver, double mhz) {
  const RadioModel* model = radioModel(radioDriver);
  if (!model || !std::isfinite(mhz)) return std::nullopt;
  const double hz = mhz * 1e6;
  // Checked before the conversion to an integer, because casting a double that does not fit a long
  // long is undefined. The half Hz on either side admits values that still round into the range.
  if (!(hz > -0.5) || !(hz < double(model->maxHz) + 0.5)) return std::nullopt;
  long long value;
  if (model->tenHzRounding) {
    value = (long long)std::trunc(hz);
    // Works on the last decimal digit: 435123456 ends in 6, so 4 is added to give 435123460, while
    // 435123453 loses 3 and gives 435123450.
    const long long last = value % 10;
    value += last >= 5 ? 10 - last : -last;
  } else {
    value = std::llround(hz);
  }
  if (value < 0) value = 0;
  // Rounding up can leave the range again: with a limit of 999999999, an input of 999999997 Hz
  // passes the first check but becomes 1000000000, one digit too long for the frame.
  if (value > model->maxHz) return std::nullopt;
  return value;
}

bool setRadioVFO(RadioLink& link, RadioDriverState& state, const RadioTuning& t) {
  // Stored unrounded and ahead of the checks, so it follows the requested downlink even when the
  // call fails or finds nothing to send.
  state.lastDownLinkSentMHz = t.down;
  const auto start = std::chrono::steady_clock::now();
  // The link keeps its own debug flag, which the start and stop commands also consult, so each
  // tuning call refreshes it.
  link.debug = t.debug;
  if (t.debug) {
    logLine(QString::asprintf(
        "setRadioVFO:%s c:%d civ:%0x up:[%0.6f] down:[%0.6f] mode:[%d %s] [tone:%d %0.1f, ctone:%d %0.1f] "
        "upFilter:%0.1f",
        qUtf8Printable(t.satName), t.changed ? 1 : 0, unsigned(t.civ), t.up, t.down, t.modeInt,
        qUtf8Printable(t.modeStr), t.tone, t.toneD, t.ctone, t.ctoneD, t.uplinkFilter));
  }
  const bool ok = tuneChecked(link, state, t);
  if (t.debug) logLine(QString::asprintf("setRadioVFO:result:%d elapsed:%0.1f ms.", ok ? 1 : 0, msSince(start)));
  return ok;
}

// The cases match the drivers that have a nonzero sMeterScale and a true entry in the S-meter
// table; keep all three in step when adding a model. An empty result means there is no squelch
// read, which is different from false, an open squelch.
std::optional<bool> radioSquelchRead(int radioDriver, RadioLink& link, VFORecord& vfo, int civ, bool icomEcho,
                                     RadioDriverState& state) {
  (void)state;
  const Civ bus{link, uint8_t(civ), icomEcho};
  switch (radioDriver) {
    case 0: return Squelched736R(link, vfo);
    case 1: return Squelched847(link, vfo);
    case 2: return Squelched817(link, vfo);
    case 5: return SquelchedFT991(link, vfo);
    case 6: case 10: case 13: case 14: case 15: return SquelchedIcom(bus, vfo);
    case 17: return SquelchedPCR1000(link, vfo);
    case 19: return SquelchedTS790(link, vfo);
    case 20: return SquelchedTS2000(link, vfo);
    case 21: return SquelchedAOR(link, vfo);
    default: return std::nullopt;
  }
}

// The drivers handled here are the ones with a nonzero dialThresholdMHz, which takeOverDialChange
// requires before it accepts a reading.
std::optional<long long> radioReadDownlink(int radioDriver, RadioLink& link, int civ, bool icomEcho,
                                           RadioDriverState& state) {
  long long hz = 0;
  bool ok = false;
  const Civ bus{link, uint8_t(civ), icomEcho};
  switch (radioDriver) {
    case 1: ok = DownLinkChanged847(link, state.ft847SatMode, hz); break;
    case 2: ok = DownLinkChanged817(link, hz); break;
    case 3: ok = DownLinkChanged100(link, hz); break;
    case 5: ok = DownLinkChangedFT991(link, hz); break;
    case 6: case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 15:
      ok = DownLinkChangedIcom(bus, hz);
      break;
    case 18: ok = DownLinkChangedTS50(link, hz); break;
    case 19: ok = DownLinkChangedTS790(link, hz); break;
    case 20: ok = DownLinkChangedTS2000(link, hz); break;
    default: return std::nullopt;
  }
  // Zero or a negative value is no usable dial position, so it is treated like a failed read and
  // cannot move an offset.
  if (!ok || hz <= 0) return std::nullopt;
  return hz;
}

void startRadioDriverCommands(int radioDriver, RadioLink& link, RadioDriverState& state, int civ) {
  // Starts the uplink throttle at port opening: uplinkDue then answers false until more than
  // uplinkFilter seconds have passed, unless the call is marked changed. Without it the empty time
  // would let the first uplink out at once.
  auto renew = [&] { state.model(radioDriver).lastUplinkTime = state.now(); };
  switch (radioDriver) {
    case 0:
      link.drain();
      for (auto op : {0x00, 0x8E, 0x89}) sendYaesu(link, 0, 0, 0, 0, uint8_t(op));
      sendYaesu(link, 0x08, 0, 0, 0, 0x07);
      sendYaesu(link, 0, 0, 0, 0, 0x8A);
      break;
    case 1:
      // Draining between the commands discards bytes that have already arrived, so they are not
      // taken for the answer to a later read.
      link.drain();
      sendYaesu(link, 0, 0, 0, 0, 0x00);
      link.drain();
      sendYaesu(link, 0, 0, 0, 0, 0x8E);
      link.drain();
      sendYaesu(link, 0x89, 0, 0, 0, 0x09);
      link.drain();
      CTCSS847(link, 0, 0, state.ft847SatMode);
      break;
    case 2:
      if (link.valid()) {
        link.drain();
        renew();
      }
      break;
    case 4:
      link.drain();
      sendYaesu(link, 0, 0, 0, 0, 0x00);
      sendYaesu(link, 0x88, 0x21, 0, 0, 0x07);
      break;
    case 5:
      if (link.valid()) {
        link.drain();
        sendText(link, "OS00;");
        link.drain();
      }
      renew();
      break;
    case 11: case 14: case 15:
      if (link.debug) {
        const char* name = radioDriver == 11 ? "Start910" : radioDriver == 14 ? "Start9100" : "Start9700";
        logf("%s:fd:%d civ:%02x Hex", name, link.descriptor(), unsigned(civ));
      }
      renew();
      break;
    case 17:
      for (const char* command : {"H101\r\n", "G300\r\n", "J40FF\r\n", "J4100\r\n", "J4700\r\n", "J4380\r\n",
                                  "J4500\r\n", "J5000\r\n", "J4600\r\n", "J4A80\r\n"}) {
        // Commands go out one at a time, and the drain after each does not wait for an answer.
        sendText(link, command);
        link.drain();
      }
      break;
    case 18:
      if (link.valid()) link.drain();
      break;
    case 19:
      link.drain();
      break;
    case 20:
      if (link.valid()) {
        link.drain();
        // The bare carriage return is a probe: if anything arrives within 6 ticks (0.1 s), "TC 1;"
        // follows. The two switch-off queries below are sent either way.
        sendText(link, "\r");
        // A drain that does not wait could never see the answer; give the radio a moment.
        if (!readBytes(link, 2047, 6).empty()) {
          sendText(link, "TC 1;");
          link.drain();
        }
        switchOffWhenOn(link, "CM;", "CM0;");
        switchOffWhenOn(link, "AM;", "AM0;");
      }
      break;
    default:
      break;
  }
}

// Drains on entry and on exit for every driver, including those without closing commands, so no
// received bytes are left pending when the port is closed. Drivers 0, 1 and 4 end with the 0x80
// command, after any other settings have gone out.
void stopRadioDriverCommands(int radioDriver, RadioLink& link, RadioDriverState& state, int civ) {
  (void)state;
  link.drain();
  switch (radioDriver) {
    case 0:
      if (link.debug) logf("Stop736R:fd:%d", link.descriptor());
      link.drain();
      sendYaesu(link, 0, 0, 0, 0, 0x8E);
      sendYaesu(link, 0, 0, 0, 0, 0x89);
      sendYaesu(link, 0x08, 0, 0, 0, 0x07);
      sendYaesu(link, 0, 0, 0, 0, 0x8A);
      sendYaesu(link, 0, 0, 0, 0, 0x80);
      break;
    case 1:
      link.drain();
      sendYaesu(link, 0, 0, 0, 0, 0x80);
      // Gives the radio up to half a second to answer before the final drain, which itself does
      // not wait.
      readOneByte(link, 30);
      break;
    case 2: case 18:
      if (link.valid()) link.drain();
      break;
    case 4:
      link.drain();
      sendYaesu(link, 0x88, 0x21, 0, 0, 0x07);
      sendYaesu(link, 0, 0, 0, 0, 0x80);
      break;
    case 11: case 14: case 15:
      if (link.debug) {
        const char* name = radioDriver == 11 ? "Stop910" : radioDriver == 14 ? "Stop9100" : "Stop9700";
        logf("%s:fd:%d civ:%02x Hex", name, link.descriptor(), unsigned(civ));
      }
      break;
    case 19:
      link.drain();
      sendText(link, "SP0;");
      break;
    case 20:
      if (link.debug) logf("StopTS2000:fd:%d", link.descriptor());
      break;
    default:
      break;
  }
  link.drain();
}

bool takeOverDialChange(int radioDriver, long long readHz, double expectedMHz, ChannelObject& channel,
                        bool listenForBeacon, bool vfoLocked, bool inverting, double* diffMHz) {
  const RadioModel* model = radioModel(radioDriver);
  if (!model || model->dialThresholdMHz <= 0 || readHz <= 0 || !std::isfinite(expectedMHz)) return false;
  // Compared in whole milli-Hz so that a move of exactly one step, or exactly 10 kHz, is judged
  // by its size and not by the binary rounding of MHz values.
  const double diffHz = std::round((double(readHz) - expectedMHz * 1e6) * 1000.0) / 1000.0;
  const double diff = diffHz / 1e6;
  // Reported before the limits are applied, so the caller sees the difference even when the move
  // is refused; the early return above leaves it untouched.
  if (diffMHz) *diffMHz = diff;
  const double thresholdHz = std::round(model->dialThresholdMHz * 1e6 * 1000.0) / 1000.0;
  // With a 10 Hz threshold and 145.9 MHz expected, a reading of 145900009 Hz is ignored, 145900010
  // Hz is taken over and 145910000 Hz is refused because the upper limit is exclusive.
  if (!(std::fabs(diffHz) >= thresholdHz && std::fabs(diffHz) < 10000.0)) return false;
  if (listenForBeacon) {
    channel.beOffset = channel.beOffset + diff;
  } else {
    channel.rxOffset = channel.rxOffset + diff;
    // On an inverting channel the uplink moves against the downlink: a dial turn of +10 Hz adds
    // 0.00001 MHz to rxOffset and takes the same amount from txOffset.
    if (vfoLocked) channel.txOffset = channel.txOffset + (inverting ? -diff : diff);
  }
  return true;
}

// Only computes the step: the caller stores the count and must start again from 0 after a success.
// An input of 2 gives count 3 with a log line; 15 gives count 16 and asks to close, as does any
// higher input.
RadioErrorStep radioErrorStep(int errorsSoFar, bool debug) {
  if (errorsSoFar < 0) errorsSoFar = 0;
  RadioErrorStep step{errorsSoFar + 1, false, false};
  if (errorsSoFar < 15)
    step.log = errorsSoFar > 1 || debug;
  else
    step.log = step.closePort = true;
  return step;
}

}  // namespace zm
