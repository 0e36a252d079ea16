// Rotor control: the target of a satellite, the filter and send step, pre-positioning, parking,
// moon following, read-back, the error count and the activity light.

#include "station/control/StationInternals.h"

namespace zm {

using namespace station_detail;

// Turns a target from a satellite, the park position or the moon into a rotor move, and brings the
// measured position back. The target methods store the target in the site record's rotor_az and
// rotor_el, then use rotorReport for the UDP driver or moveOnRotorQueue once another driver has
// started. On that queue SendAzElFiltered filters the request and moves the rotor under the rotor
// lock, which doReadBackNow also takes to read the position. Both paths zero the error count on
// success and call rotorError on failure, so only an unbroken run of errors closes the port.
// Queued work checks alive_ before it touches the controller.
bool StationController::rotorsFlipped() const {
  if (!rotorCanFlip(rotorDriver_)) return false;
  const SiteRec& site = shell_.state.getSiteRec();
  // With a dead spot state set, only the crossing flag decides; the manual flip setting counts
  // when that state is 0.
  return site.deadSpotState != 0 ? static_cast<bool>(site.deadSpotCrossed) : static_cast<bool>(site.flip_manual);
}

// The filter is read now, on the caller's thread, and travels with the task, so a later preference
// change does not affect a report already queued. The bulb flashes only when the call returns
// true.
void StationController::rotorReport(double az, double el, bool ignoreFilter, const QString& satName) {
  const double filter = shell_.state.getSiteRec().rotor_filter;
  // The copied shared pointer keeps the flag itself alive, so the task can still read it after the
  // controller is destroyed.
  auto alive = alive_;
  mainQueue().post([this, alive, az, el, filter, ignoreFilter, satName] {
    if (!*alive) return;
    if (udpAzElRotorFiltered(udpRotor_, az, el, filter, ignoreFilter, satName, shell_.state.rotorDebug()))
      flashRotorBulb(StationLight::green);
  });
}

// The target and filter are fixed when the move is posted, but the driver and descriptors are read
// when it runs, so a queued move uses the ports as they are by then.
void StationController::moveOnRotorQueue(double az, double el, bool ignoreFilter, const QString& failureText) {
  const double filter = shell_.state.getSiteRec().rotor_filter;
  auto alive = alive_;
  rotorQueue().post([this, alive, az, el, filter, ignoreFilter, failureText] {
    if (!*alive) return;
    lastRotorCommand_ = nowWall();
    const bool ok = SendAzElFiltered(rotorDriver_, rotor1Fd_, rotor2Fd_, az, el, filter, ignoreFilter);
    // Copied at once, because later calls may overwrite errno before rotorError logs it.
    const int err = errno;
    if (ok)
      rotorErrors_ = 0;
    else
      rotorError(failureText, err);
  });
}

void StationController::updateRotors(SatelliteObject& sat, bool /*debug*/) {
  ShellContext& s = shell_.state;
  if (s.programQuitting() || s.programReloading() || s.timeSliding()) return;
  SiteRec& site = s.getSiteRec();
  double az = sat.azimuthDegs, el = sat.elevationDegs;
  // An advance of 5 aims at where the satellite will be in 5 seconds; a negative one aims behind
  // it. With 0 the live position is used and no lock is needed.
  if (site.rotorPassAdvance != 0.0) {
    TimedLockGuard guard(&sat.satObjectLock, "updateRotors", sat.name());
    if (!guard) return;
    const auto geometry = site.geometry();
    if (!geometry) return;
    const double t = unixTimeToEpochTime(nowWall() + site.rotorPassAdvance + s.virtualTimeOffsetSeconds());
    // The look-ahead position is the rotor's alone: the live values stay as the tick set them.
    const orbit::RealTimePosition p = orbit::satelliteRealTimePosition(sat, *geometry, t);
    az = p.azimuthDegs;
    el = p.elevationDegs;
  }
  // In manual mode the target set by the sliders must stay, so this return comes before rotor_az
  // and rotor_el are written.
  if (site.rotor_manual) return;
  if (!std::isfinite(az) || !std::isfinite(el)) return;
  // Below the horizon these plain values remain as the stored target; above it they are replaced
  // further down by the flipped and offset ones.
  site.rotor_az = az;
  site.rotor_el = el;
  // The elevation may be the look-ahead one while aos is the live flag, so with a positive advance
  // the rotor can start before the satellite has risen.
  if (!sat.aos && !(el > site.overHorizonDegrees)) return;
  double raz = az, rel = el;
  // The flip comes before the offsets, so the offsets apply to the angles the rotor is actually
  // given.
  if (rotorsFlipped()) {
    const AzEl f = flippedAzEl(az, el);
    raz = f.azimuth;
    rel = f.elevation;
  }
  raz += site.siteAzOffset;
  rel += site.siteElOffset;
  site.rotor_az = raz;
  site.rotor_el = rel;
  if (!site.rotor_enabled) return;
  // Only the sent elevation is limited. Elevation 2 with an offset of -5 stores -3 as the target
  // but sends 0; the upper limit is 180 rather than 90 so that over-the-top positions pass.
  const double sendEl = std::clamp(rel, 0.0, 180.0);
  if (rotorDriver_ == kRotorDriverUdp) {
    const SatellitePtr main = s.mainSatObj();
    rotorReport(raz, sendEl, false, main ? main->name() : sat.name());
  } else if (rotorDriverStarted_) {
    moveOnRotorQueue(raz, sendEl, false, "updateRotors:SendAzElFiltered");
  }
}

// True means that nothing failed, not that the rotor moved: a request held back by the filter also
// returns true, and moveOnRotorQueue then clears the error count.
bool StationController::SendAzElFiltered(int driver, int fd, int fdElev, double requestedAzimuth,
                                         double requestedElevation, double filter, bool ignoreFilter) {
  // errno names each failure for the caller's error line.
  if (driver == kRotorDriverServer) {
    // The rotor server has no serial descriptor to test, so its connection state is checked
    // instead.
    if (!rotorCtx_.rotorServer || !rotorCtx_.rotorServer->isConnected()) {
      errno = ENOTCONN;
      return false;
    }
  } else if (fd < 0 || !serialDescriptorIsOpen(fd)) {
    errno = EBADF;
    return false;
  }
  // Rejected before the filter, so a NaN never becomes the last requested position that later
  // requests are filtered against.
  if (!std::isfinite(requestedAzimuth) || !std::isfinite(requestedElevation)) {
    errno = EINVAL;
    return false;
  }
  const RotorCommand c = rotorCommandFiltered(requestedAzimuth, requestedElevation, lastRequestedAzimuth_,
                                              lastRequestedElevation_, filter, ignoreFilter);
  if (!c.send) return true;
  const bool debug = shell_.state.rotorDebug();
  if (debug)
    logf("SendAzElFiltered:filter:%0.1f, Advance:%0.1f, Azimuth:%0.2f/%0.2f, Elevation:%0.2f/%0.2f",
         static_cast<double>(shell_.state.getSiteRec().rotor_filter),
         static_cast<double>(shell_.state.getSiteRec().rotorPassAdvance), requestedAzimuth, c.azimuth,
         requestedElevation, c.elevation);
  // The raw request is remembered, not the command values in c, because the next call hands these
  // to the filter beside its own raw request.
  lastRequestedAzimuth_ = requestedAzimuth;
  lastRequestedElevation_ = requestedElevation;
  // A read-back may hold the same lock. The wait ends after 5 seconds, so a stuck driver call
  // elsewhere turns into a counted error instead of blocking this queue for good.
  Lock* lock = shell_.app.rotorLock();
  if (!acquireWithin(*lock, std::chrono::milliseconds(5000))) {
    logLine("SendAzElFiltered:_rotorLock failed");
    errno = ETIMEDOUT;
    return false;
  }
  const bool ok = moveRotorDriver(rotorCtx_, driver, fd, fdElev, c.azimuth, c.elevation, c.speed, debug);
  lock->unlock();
  if (ok) flashRotorBulb(StationLight::green);
  return ok;
}

// Points the rotor at the satellite's current azimuth while it is still down, the case in which
// updateRotors without an advance sends nothing. The filter is bypassed, so a small correction
// goes out too. Unflipped and without an offset, elevation -3 is sent as 0.
void StationController::prepRotorTask() {
  SiteRec& site = shell_.state.getSiteRec();
  const SatellitePtr sat = shell_.state.mainSatObj();
  if (!sat || !site.rotor_enabled || site.rotor_manual) return;
  if (sat->aos || sat->elevationDegs > site.overHorizonDegrees) return;
  AzEl t{sat->azimuthDegs, sat->elevationDegs};
  if (rotorsFlipped()) t = flippedAzEl(t.azimuth, t.elevation);
  site.rotor_az = t.azimuth + site.siteAzOffset;
  site.rotor_el = t.elevation + site.siteElOffset;
  const double sendEl = std::clamp(static_cast<double>(site.rotor_el), 0.0, 180.0);
  if (rotorDriver_ == kRotorDriverUdp)
    rotorReport(site.rotor_az, sendEl, true, sat->name());
  else if (rotorDriverStarted_)
    moveOnRotorQueue(site.rotor_az, sendEl, true, "prepRotorTask:SendAzElFiltered");
}

void StationController::parkRotorTask(bool evenIfSatIsVisible) {
  ShellContext& s = shell_.state;
  const bool debug = s.rotorDebug();
  if (s.timeSliding()) {
    if (debug) logLine("parkRotorTask:timeSliding");
    return;
  }
  SiteRec& site = s.getSiteRec();
  const SatellitePtr sat = s.mainSatObj();
  // Without a satellite the elevation counts as far below the horizon, so parking is not held up.
  const double el = sat ? static_cast<double>(sat->elevationDegs) : -90.0;
  // With overHorizonDegrees at 0, a satellite at 10 degrees blocks parking unless
  // evenIfSatIsVisible is set; one at -5 does not.
  if (!site.rotor_enabled || site.rotor_manual || !(el < site.overHorizonDegrees || evenIfSatIsVisible)) {
    if (debug)
      logLine(QString::asprintf("parkRotorTask:not acted on, %s is at %g degrees, evenIfSatIsVisible:[%s]",
                                sat ? qPrintable(sat->name()) : "Sat?", el, evenIfSatIsVisible ? "YES" : "NO"));
    return;
  }
  // The park position is used exactly as stored, with neither flip nor site offsets.
  const double parkAz = site.siteParkAz, parkEl = site.siteParkEl;
  if (site.wants_speech || site.wants_sounds) {
    const QString text = QString::asprintf("Parking rotors at %0.1f degrees azimuth and %0.1f degrees elevation",
                                           parkAz, parkEl);
    // Either half can be off: sounds alone pass an empty text, speech alone passes kNoSound.
    announcer_.queueAnnouncement(site.wants_speech ? text : QString(), site.wants_sounds ? kParkSound : kNoSound);
  }
  site.rotor_az = parkAz;
  site.rotor_el = parkEl;
  if (debug)
    logLine(QString::asprintf("parkRotorTask:%s, current elevation:%g parking at az:%g el:%g",
                              sat ? qPrintable(sat->name()) : "Sat?", el, parkAz, parkEl));
  if (rotorDriver_ == kRotorDriverUdp)
    rotorReport(parkAz, parkEl, true, sat ? sat->name() : QString());
  else if (rotorDriverStarted_)
    moveOnRotorQueue(parkAz, parkEl, true, "parkRotorTask:SendAzElFiltered");
}

void StationController::selenarRotate(double azimuth, double elevation, double range) {
  SiteRec& site = shell_.state.getSiteRec();
  if (!site.rotor_enabled) {
    logLine("selenarRotate:rotor not connected");
    return;
  }
  // With an offset of -5 an azimuth of 120 becomes 115, and that value goes to the stored target,
  // the compass, the moon panel and the command alike.
  const double az = azimuth + site.siteAzOffset;
  const double el = elevation + site.siteElOffset;
  if (shell_.state.rotorDebug())
    logf("selenarRotate:azimuth:%0.1f (offset:%0.1f), elevation:%0.1f (offset:%0.1f), range:%0.1f", az,
         static_cast<double>(site.siteAzOffset), el, static_cast<double>(site.siteElOffset), range);
  shell_.state.setLastSelenarCommand(nowWall());
  // Kept for updateMoonRotorPanel, which redraws from these values without a new notification.
  moonAz_ = az;
  moonEl_ = el;
  moonRange_ = range;
  site.rotor_az = az;
  site.rotor_el = el;
  show([this, az, el, range] { views_.compass(az, el, range, "Moon"); });
  if (rotorDriver_ == kRotorDriverUdp)
    rotorReport(az, el, true, "Moon");
  else if (rotorDriverStarted_)
    moveOnRotorQueue(az, el, true, "selenarRotate:SendAzElFiltered");
}

void StationController::distributedRotateNotification(const QVariantMap& userInfo) {
  // A malformed message never becomes a rotor command.
  if (const auto p = selenarPositionFromMessage(userInfo)) selenarRotate(p->azimuth, p->elevation, p->range);
}

bool StationController::shouldDoReadBack() const {
  const SiteRec& site = shell_.state.getSiteRec();
  const int d = rotorDriver_;
  // The rotor server is reached over the network: the serial speed does not apply to it.
  const bool serialSpeedOk = !rotorDriverIsSerial(d) || rotorBaud_ >= 1200;
  // An interval of 0 switches the periodic read-back off.
  return site.rotor_enabled && rotorCanReadBack(d) && serialSpeedOk && rotorDriverStarted_ &&
         site.rotor_readback_interval != 0.0;
}

// The tick only decides whether a read is due. With an interval of 2, ticks come every 0.1 seconds
// and the first one more than 2 seconds after the last request starts the next read.
void StationController::readBackTask() {
  if (shell_.state.programQuitting() || shell_.state.programReloading()) return;
  if (shouldDoReadBack() &&
      nowWall() - lastReadBackCommand_ > shell_.state.getSiteRec().rotor_readback_interval)
    doReadBackNow();
}

// Any earlier timer is stopped first, so calling this twice leaves one timer running. The period
// is given in nanoseconds: 100000000 is 0.1 seconds.
bool StationController::startReadBackTimer() {
  stopReadBackTimer();
  auto alive = alive_;
  readBackTimer_ = scheduler().makeTimer(shell_.app.queue(AppController::Queue::rotor), 100000000ull, 10000000ull,
                                         [this, alive] {
                                           if (*alive) readBackTask();
                                         });
  return readBackTimer_ != nullptr;
}

void StationController::stopReadBackTimer() {
  if (readBackTimer_) readBackTimer_->cancel();
  readBackTimer_.reset();
}

void StationController::doReadBackNow() {
  // Stamped at the request, not at the answer, so the 10 Hz tick does not queue another read while
  // a slow one is pending.
  lastReadBackCommand_ = nowWall();
  if (rotorDriver_ == kRotorDriverServer) {
    // The answer is not awaited here; it arrives through the azimuthRead and elevationRead hooks
    // set in the constructor.
    if (rotorCtx_.rotorServer) rotorCtx_.rotorServer->sendRotctlSocketMessage("get_pos", true);
    return;
  }
  auto alive = alive_;
  rotorQueue().post([this, alive] {
    if (!*alive) return;
    Lock* lock = shell_.app.rotorLock();
    if (!acquireWithin(*lock, std::chrono::milliseconds(5000))) {
      logLine("doReadBackNow _rotorLock failed");
      return;
    }
    lastRotorCommand_ = nowWall();
    double az = 0, el = 0;
    const bool debug = shell_.state.rotorDebug();
    const bool ok = GetAzEl(rotorCtx_, rotorDriver_, rotor1Fd_, rotor2Fd_, &az, &el, debug);
    // Saved before the unlock and the logging, either of which may change errno.
    const int err = errno;
    lock->unlock();
    SiteRec& site = shell_.state.getSiteRec();
    if (debug)
      logf("doReadBackNow:valueRead:%s interval:%0.1f, az_read:%0.1f, el_read:%0.1f", ok ? "YES" : "NO",
           static_cast<double>(site.rotor_readback_interval), az, el);
    // A failed read leaves the last measured position in place instead of overwriting it with the
    // zeros above.
    if (ok) {
      rotorErrors_ = 0;
      site.rotor_az_read = az;
      site.rotor_el_read = el;
      flashRotorBulb(StationLight::blue);
    } else {
      rotorError("doReadBackNow:GetAzEl", err);
    }
  });
}

// Errors 1 and 2 are logged only in debug mode, 3 to 15 always, and each of these flashes yellow.
// The 16th, where previous is 15, closes the rotor; later ones are only logged. The atomic
// fetch_add gives each caller its own number, so just one of them sees 15 in a run.
void StationController::rotorError(const QString& where, int err) {
  const int previous = rotorErrors_.fetch_add(1);
  const int count = previous + 1;
  const bool debug = shell_.state.rotorDebug();
  QString port;
  {
    // The port name is a QString, not an atomic, so it is copied under the mutex and the lock is
    // released before logging.
    std::lock_guard<std::mutex> lock(namesMutex_);
    port = rotor1Port_;
  }
  if (previous < 15) {
    if (count >= 3 || debug)
      logLine(QString::asprintf("Rotor Error %02d: %s fd:[%04d] port:[%s] [%d %s]", count, qPrintable(where),
                                rotor1Fd_.load(), qPrintable(port), err, std::strerror(err)));
    flashRotorBulb(StationLight::yellow);
    return;
  }
  if (previous >= 16) {
    // Closed at the 16th error already: a read-back queued before the close must not close again.
    logLine(QString::asprintf("Rotor Error %02d: %s port:[%s] already closed", count, qPrintable(where),
                              qPrintable(port)));
    return;
  }
  logLine(QString::asprintf("Rotor Error %02d: %s fd:[%04d] port:[%s] [%d %s] Closing Rotor Port.", count,
                            qPrintable(where), rotor1Fd_.load(), qPrintable(port), err, std::strerror(err)));
  rotorSwitchOn_ = false;
  show([this] {
    views_.beep();
    views_.rotorSwitch(false, rotorDriverNameNow() + " Not Connected");
  });
  auto alive = alive_;
  // The close waits its turn behind moves already queued, so it cannot pull the port away from one
  // in progress.
  rotorQueue().post([this, alive] {
    if (!*alive) return;
    shell_.state.getSiteRec().rotor_enabled = false;
    closeRotorPorts(rotorDriver_);
    // The server connection closes with the rotor, so switching on again connects afresh instead of
    // finding it "already connected" with nothing started.
    if (rotorDriver_ == kRotorDriverServer && rotorCtx_.rotorServer) rotorCtx_.rotorServer->closeHamlibNETrigctlRotor();
  });
}

void StationController::flashRotorBulb(StationLight light) {
  rotorLight_.flash(light, alive_, [this](StationLight shown) {
    views_.rotorLight(shown);
  });
}

}  // namespace zm
