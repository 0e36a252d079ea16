// The radio tuning cycle: the gates, the dispatch by driver, the poll with its dial read-back and
// squelch read, the error count and the activity light.

#include "station/control/StationInternals.h"

namespace zm {

using namespace station_detail;

// The test for radio traffic, made before work is queued and again in tuneSerial when the task
// runs. The descriptor is compared with -1 alone, so a marker such as kSdrMarker (100) counts as
// open.
bool StationController::radioGatesOpen() const {
  ShellContext& s = shell_.state;
  return s.getSiteRec().vfo_enabled && radioFd_ != -1 && !s.programQuitting() && !s.programReloading() &&
         !drainRadio_;
}

// One tuning tick. The frequencies are computed before the radio gates are tested, so mVFO and the
// virtual VFO stay current even with no radio open. After that exactly one path sends: SDR, UDP
// or, for other drivers, the serial queue.
void StationController::updateVFO(SatelliteObject& sat, bool changed) {
  ShellContext& s = shell_.state;
  if (s.programQuitting() || s.programReloading() || s.timeSliding()) return;
  const ChannelListPtr modes = sat.modes();
  if (!modes || modes->empty()) return;
  SiteRec& site = s.getSiteRec();
  VFORecord& vfo = s.mVFO();
  calculateFrequencies(sat, site, vfo, nullptr);
  if (site.rotor_enabled && (rotorDriver_ == 12 || rotorDriver_ == 13)) updatePrimetecVirtualVFO(sat);
  if (!radioGatesOpen()) return;

  const int driver = radioDriver_;
  const bool betweenPasses = !sat.aos && betweenPassesEnabled();
  // Below the horizon the chosen channel's own uplink and downlink go out, with no Doppler and
  // none of the values just computed. They are sent as changed on every tick.
  if (betweenPasses) {
    const ChannelPtr bp = betweenPassesChannel();
    if (!bp) return;
    const int kind = bp->cModeInt();
    if (driver == kRadioDriverSdr) {
      bwsdrVFO(bp->uplink, bp->downlink, kind, bp->tone, bp->cTone, true);
      flashRadioBulb(StationLight::green);
    } else if (driver == kRadioDriverUdp) {
      broadcastVFO(bp->uplink, bp->downlink, kind, bp->tone, bp->cTone);
      flashRadioBulb(StationLight::green);
    } else {
      tuneSerial(QString(), kind, bp->cMode.get(), bp->tone, bp->cTone, true,
                 std::make_pair(static_cast<double>(bp->uplink), static_cast<double>(bp->downlink)));
    }
    return;
  }

  const ChannelPtr ch = sat.selectedChannel();
  if (!ch) return;
  const bool beacon = site.listenForBeacon;
  // Kind -1 stands for the beacon and overrides the channel's own kind, matching the Beacon rule
  // of calculateFrequencies, which has set vfo.up to 0.
  const int kind = beacon ? -1 : static_cast<int>(ch->cModeInt());
  const QString modeStr = beacon ? QStringLiteral("Beacon") : ch->cMode.get();
  if (driver == kRadioDriverSdr) {
    bwsdrVFO(vfo.up, vfo.down, kind, ch->tone, ch->cTone, changed);
    flashRadioBulb(StationLight::green);
  } else if (driver == kRadioDriverUdp) {
    broadcastVFO(vfo.up, vfo.down, kind, ch->tone, ch->cTone);
    flashRadioBulb(StationLight::green);
  } else {
    tuneSerial(sat.name(), kind, modeStr, ch->tone, ch->cTone, changed, std::nullopt);
  }
}

// Posts one tuning command to the radio queue, where serial traffic runs in order with the polls.
// Everything is captured by value because the caller's satellite and channel may change before the
// task runs. When fixed is set it supplies uplink and downlink; otherwise they are read from mVFO
// inside the task.
void StationController::tuneSerial(const QString& satName, int modeInt, const QString& modeStr, double tone,
                                   double ctone, bool changed, std::optional<std::pair<double, double>> fixed) {
  // The model and address of the radio that is open now: a preference change queues the radio's
  // close behind this task and applies the new choice at once.
  const int driver = radioDriver_;
  const int civ = shell_.state.getSiteRec().icomAddress;
  auto alive = alive_;
  radioQueue().post([this, alive, satName, modeInt, modeStr, tone, ctone, changed, fixed, driver, civ] {
    // The gates may have closed while the task waited, for instance after radioError shut the
    // port, so they are tested again before the descriptor is used.
    if (!*alive || !radioGatesOpen()) return;
    SiteRec& site = shell_.state.getSiteRec();
    VFORecord& vfo = shell_.state.mVFO();
    const bool debug = shell_.state.radioDebug();
    RadioTuning t;
    t.satName = satName;
    t.radioDriver = driver;
    t.civ = civ;
    // The newest values: a late task sends what the tick computed last.
    t.up = fixed ? fixed->first : static_cast<double>(vfo.up);
    t.down = fixed ? fixed->second : static_cast<double>(vfo.down);
    t.modeInt = modeInt;
    t.modeStr = modeStr;
    // The index depends on the driver's tone table: 88.5 Hz is 9 in the fifty-tone table but 8 in
    // the Kenwood one. The plain tone travels along in toneD.
    t.tone = ToneToIndex(driver, radioModelTitle(driver), debug, tone);
    t.ctone = ToneToIndex(driver, radioModelTitle(driver), debug, ctone);
    t.toneD = tone;
    t.ctoneD = ctone;
    t.changed = changed;
    t.uplinkFilter = site.uplinkFilter;
    t.debug = debug;
    t.checkTX = site.checkTX;
    t.icomEcho = site.icomEcho;
    SerialRadioLink link(radioFd_, debug);
    const bool ok = setRadioVFO(link, radioDriverState(), t);
    // Saved before anything else runs, since the calls below may change errno.
    const int err = errno;
    if (ok) {
      // A success clears the count, so only failures with no success between them add up towards
      // closing the port.
      shell_.state.setRadioErrors(0);
      flashRadioBulb(StationLight::green);
    } else {
      radioError(QString(), err);
    }
  });
}

// Feeds the virtual VFO for rotor drivers 12 and 13. It follows the same choice as updateVFO,
// fixed channel between passes and corrected values otherwise, but does not depend on the radio
// gates.
void StationController::updatePrimetecVirtualVFO(SatelliteObject& sat) {
  SiteRec& site = shell_.state.getSiteRec();
  VFORecord& vfo = shell_.state.mVFO();
  const bool betweenPasses = !sat.aos && betweenPassesEnabled();
  if (betweenPasses) {
    if (const ChannelPtr bp = betweenPassesChannel())
      SetVirtualVFO(virtualVFO_, bp->cModeInt(), radioDriver_, site.icomAddress, radioBaud_, bp->uplink, bp->downlink);
    return;
  }
  const ChannelPtr ch = sat.selectedChannel();
  if (!ch) return;
  const int kind = site.listenForBeacon ? -1 : static_cast<int>(ch->cModeInt());
  // Frequencies are in MHz, so 1e-6 is 1 Hz. A drift from 145.9000000 to 145.9000005 sends
  // nothing, and because last_up is stored only after a send, slow drifts add up until they pass
  // the limit.
  if (std::fabs(vfo.up - vfo.last_up) > 1e-6 || std::fabs(vfo.down - vfo.last_down) > 1e-6) {
    SetVirtualVFO(virtualVFO_, kind, radioDriver_, site.icomAddress, radioBaud_, vfo.up, vfo.down);
    vfo.last_up = static_cast<double>(vfo.up);
    vfo.last_down = static_cast<double>(vfo.down);
  }
}

// Schedules one read from the radio: the dial if allowed, otherwise or additionally the squelch.
// The task holds the satellite by shared pointer, so it stays valid through the delay.
void StationController::radioPollingWork(const SatellitePtr& sat, bool visible, int radioDriver, bool debug) {
  if (!sat || !radioGatesOpen()) return;
  // The floor keeps the division below finite when the rate is zero.
  const double rate = std::max(shell_.state.radioUpdatesPerSecond(), 0.01);
  const ChannelPtr ch = sat->selectedChannel();
  auto alive = alive_;
  // The read waits two thirds of an update period, which places it between two tuning commands. At
  // 2 updates a second that is about 0.33 s.
  radioQueue().postAfter((1.0 / rate) * 0.6666, [this, alive, sat, ch, visible, radioDriver, debug] {
    if (!*alive) return;
    const SiteRec& site = shell_.state.getSiteRec();
    const int kind = ch ? static_cast<int>(ch->cModeInt()) : -1;
    if (visible && site.dial_tracking_enabled && dialReadAllowedForKind(kind) && radioCanReadTuningDial(radioDriver)) {
      if (checkTuningDialChanged(sat.get(), radioDriverState().lastDownLinkSentMHz, radioDriver, visible, debug)) {
        // The retune touches the views, so it leaves the radio queue. updateVFO then posts its own
        // serial command back to it.
        show([this, sat] {
          updateVFO(*sat, false);
          updateVFOPanel(*sat);
        });
        // A moved dial ends this poll; the squelch is read at the next one.
        return;
      }
    }
    if (site.s_meter_enabled && radioCanReadSMeter(radioDriver)) checkSquelch(radioDriver, debug);
  });
}

// Returns true only when a dial change was taken over, which tells the poll to retune. Failed
// reads count as radio errors and return false, as does a dial that needs no action.
bool StationController::checkTuningDialChanged(SatelliteObject* sat, double shouldBeMHz, int radioDriver,
                                               bool visible, bool debug) {
  ShellContext& s = shell_.state;
  if (!sat || s.programQuitting() || s.timeSliding() || s.programReloading() || drainRadio_) return false;
  // One copy of the descriptor serves both the check and the link, so a close in between cannot
  // switch them to different values.
  const int fd = radioFd_;
  if (!descriptorLinked(fd)) {
    radioError("checkTuningDialChanged:bad fd", errno);
    return false;
  }
  SiteRec& site = s.getSiteRec();
  const ChannelPtr ch = sat->selectedChannel();
  if (!ch || !site.vfo_enabled || !site.dial_tracking_enabled) return false;
  if (debug) logLine(QString("checkTuningDialChanged:sat:[%1]").arg(sat->name()));
  SerialRadioLink link(fd, debug);
  const auto hz = radioReadDownlink(radioDriver, link, site.icomAddress, site.icomEcho, radioDriverState());
  if (!hz) {
    radioError("checkTuningDialChanged:bad read", errno);
    return false;
  }
  // A good read clears the error count even when the satellite is not visible and the reading is
  // then ignored.
  shell_.state.setRadioErrors(0);
  if (!visible) return false;
  double diff = 0;
  // The reading is in Hz while shouldBeMHz and diff are in MHz, hence the 1e6 factors in the log
  // line. The inverting flag comes from the last calculateFrequencies.
  if (!takeOverDialChange(radioDriver, *hz, shouldBeMHz, *ch, site.listenForBeacon, site.vfo_locked,
                          s.mVFO().inverting, &diff))
    return false;
  flashRadioBulb(StationLight::green);
  if (debug)
    logLine(QString::asprintf("checkTuningDialChanged:sat:[%s] downMHz:[%0.6f] expected:[%0.6f] diff Hz:[%0.6f]",
                              qPrintable(sat->name()), *hz / 1e6, shouldBeMHz, diff * 1e6));
  return true;
}

// Reads the squelch and, while it is open, passes the signal strength to the meter. The conditions
// repeat those of the poll because settings may change during its delay.
void StationController::checkSquelch(int radioDriver, bool debug) {
  ShellContext& s = shell_.state;
  SiteRec& site = s.getSiteRec();
  if (s.programQuitting() || s.timeSliding() || s.programReloading() || drainRadio_) return;
  if (!site.vfo_enabled || !site.s_meter_enabled) return;
  if (debug) logLine("checkSquelch");
  const int fd = radioFd_;
  if (!descriptorLinked(fd)) {
    radioError("checkSquelch:bad fd", errno);
    return;
  }
  VFORecord& vfo = s.mVFO();
  const double start = nowMono();
  SerialRadioLink link(fd, debug);
  const auto squelched = radioSquelchRead(radioDriver, link, vfo, site.icomAddress, site.icomEcho, radioDriverState());
  const int err = errno;
  if (squelched) {
    vfo.squelched = *squelched;
    if (!*squelched) displaySMeterOnMainQueue(radioScaledSMeter(radioDriver, vfo.signalStrength), debug);
    // A reading that arrives but took more than 0.5 s still updates the squelch and the meter, yet
    // counts as an error, so a sluggish port can reach the closing limit.
    if (nowMono() - start > kSquelchTimeOut) {
      radioError("checkSquelch:time out", err);
      return;
    }
  }
  s.setRadioErrors(0);
  flashRadioBulb(StationLight::green);
}

void StationController::displaySMeterOnMainQueue(int value, bool debug) {
  // At most one meter update waits on the main queue. Readings that come meanwhile are dropped, so
  // a busy main queue does not build up a backlog of old values.
  if (sMeterPending_.exchange(true)) {
    if (debug) logLine("displaySMeterOnMainQueue:dumped");
    return;
  }
  auto alive = alive_;
  mainQueue().post([this, alive, value, debug] {
    if (!*alive) return;
    if (debug) logf("displaySMeterOnMainQueue:val: %02d/20", value);
    views_.sMeter(value);
    sMeterPending_ = false;
  });
}

// Counts a failure, then either shows yellow or closes the port. Callers pass errno in because the
// work here could overwrite it.
void StationController::radioError(const QString& message, int err) {
  const int count = shell_.state.radioErrors();
  const RadioErrorStep step = radioErrorStep(count, shell_.state.radioDebug());
  shell_.state.setRadioErrors(step.count);
  const QString port = radioPortName();
  // count is the value before this error. The 16th error sees 15 and goes on to close; the 17th
  // sees 16 and stops here.
  if (step.closePort && count >= 16) {
    // The 16th error closed the port already; a tuning task queued before the close must not close
    // it (and beep) a second time.
    logLine(QString::asprintf("Radio Error %02d: %s port:[%s] already closed", step.count, qPrintable(message),
                              qPrintable(port)));
    return;
  }
  if (!step.closePort) {
    if (step.log)
      logLine(QString::asprintf("Radio Error %02d: %s fd:[%04d] port:[%s] [%d %s]", step.count, qPrintable(message),
                                radioFd_.load(), qPrintable(port), err, std::strerror(err)));
    flashRadioBulb(StationLight::yellow);
    return;
  }
  logLine(QString::asprintf("Radio Error %02d: %s fd:[%04d] port:[%s] Closing Radio Port.", step.count,
                            qPrintable(message), radioFd_.load(), qPrintable(port)));
  show([this] {
    views_.beep();
    views_.radioSwitch(false, closedRadioToolTip());
    auto alive = alive_;
    // The close runs on the radio queue, behind any serial task already there. vfo_enabled is
    // cleared before the driver stops, so tuning tasks queued later find the gates shut.
    radioQueue().post([this, alive] {
      if (!*alive) return;
      shell_.state.getSiteRec().vfo_enabled = false;
      stopRadioDriver(radioDriver_, shell_.state.radioDebug());
    });
  });
}

void StationController::flashRadioBulb(StationLight light) {
  radioLight_.flash(light, alive_, [this](StationLight shown) {
    views_.radioLight(shown);
  });
}

void StationController::radioUpdateStats(bool reset) {
  if (reset) {
    show([this] {
      views_.updateRate("00.00");
    });
    return;
  }
  const double now = nowMono();
  // The exchange stores the time of every call, shown or not, so dt spans just the last two calls.
  // Calls 0.2 s apart show 05.00, a momentary rate and not an average.
  const double dt = now - lastRadioUpdate_.exchange(now);
  // The text changes at most about once a second, and the test on dt prevents a division by zero.
  if (now - lastRadioStat_ > 1.0 && dt > 0) {
    lastRadioStat_ = now;
    const QString text = QString::asprintf("%05.2f", 1.0 / dt);
    show([this, text] {
      views_.updateRate(text);
    });
  }
}

}  // namespace zm
