/*
 * Drives the station from the main satellite's elevation and its aos flag. checkVisibility
 * compares the two on each tick: when they agree it carries on with the pass or the wait, and when
 * they differ it handles the rise or the set once and flips the flag. handleNewSatellite restores
 * a satellite's saved channel, announces the satellite and ends in startNewSatCycle, which clears
 * the flag and tunes afresh. The Doppler shifts pass from one tick to the next through the shared
 * VFO record.
 */
#include "shell/TrackingTick.h"

#include "shell/UdpReports.h"
#include "platform/bus.h"
#include "platform/defaults.h"
#include "platform/dispatch/Scheduler.h"
#include "platform/log.h"

#include <algorithm>
#include <cmath>

namespace zm {

namespace {
constexpr double kSelenarPauseSeconds = 5.0;
constexpr double kPreTuneBelowOverHorizon = 0.5;
}  // namespace

TrackingTick::TrackingTick(ShellContext& context, StatusDisplayPort& status, RadioPort& radio, RotorPort& rotor,
                           SpeechPort& speech, Defaults& defaults)
    : context_(context), status_(status), radio_(radio), rotor_(rotor), speech_(speech), defaults_(defaults) {
  postSatChanged = [](const QString& satName, const QString& channelName) {
    bus::post(kSatChangedNotification, QStringLiteral("string object"),
              QVariantMap{{QStringLiteral("sat"), satName}, {QStringLiteral("channel"), channelName}});
  };
}

// False means the lock was not obtained and the flag is unchanged. The caller then skips its rise
// or set actions, and the next tick finds the same difference and tries again.
bool TrackingTick::setAos(SatelliteObject& sat, bool on) {
  // The main satellite's aos belongs to the tick, but like every live field it is written under the
  // satellite's lock.
  TimedLockGuard guard(&sat.satObjectLock, "checkVisibility", sat.name());
  if (!guard) return false;
  sat.aos = on;
  return true;
}

void TrackingTick::storeDoppler(const ChannelObject* channel, double satVelocity) {
  VFORecord& vfo = context_.mVFO();
  // Zeroes all three shifts when there is nothing to compute from, so that no earlier shift stays
  // in the record.
  if (!channel || !std::isfinite(satVelocity)) {
    vfo.dopplerTX = 0.0;
    vfo.dopplerRX = 0.0;
    vfo.dopplerBE = 0.0;
    return;
  }
  vfo.dopplerTX = dopplerShift(channel->uplink, satVelocity);
  vfo.dopplerRX = dopplerShift(channel->downlink, satVelocity);
  vfo.dopplerBE = dopplerShift(channel->beacon, satVelocity);
}

void TrackingTick::checkVisibility(const SatellitePtr& sat) {
  // Comes before the satellite checks, so radio errors are shown even when there is no satellite
  // or channel.
  if (!context_.programQuitting() && !context_.programReloading())
    radio_.showRadioErrors(context_.radioErrors());
  if (!sat) return;
  const ChannelPtr channel = sat->selectedChannel();
  if (!channel) return;

  SiteRec& site = context_.getSiteRec();
  const double elevation = sat->elevationDegs;
  // Read once, before setAos can change it, so a tick takes exactly one of the four branches
  // below.
  const bool inView = sat->aos;
  const double overHorizon = site.overHorizonDegrees;
  const int driver = context_.radioDriver();
  const bool radioDebug = context_.radioDebug();

  // The tuning of this tick uses the shifts the previous tick stored; this tick's are stored after it.
  if (elevation >= 0.0) {
    if (inView) {
      radio_.updateVFO(*sat, false);
      radio_.updateVFOPanel(*sat);
      radio_.radioPollingWork(true, driver, radioDebug);
    } else if (setAos(*sat, true)) {
      speech_.visibleWarning(*sat);
      radio_.updateVFO(*sat, true);
    }
    storeDoppler(channel.get(), sat->satVelocity);
    radio_.radioUpdateStats(false);
    speech_.overheadWarning(*sat);
  } else {
    if (inView) {
      if (setAos(*sat, false)) {
        if (endSat) endSat(sat, nullptr, false);
        if (context_.useTrackList()) startNewSatCycle(sat);
      }
    } else {
      // Pre-tuning starts half a degree before the limit, while the shifts are stored only above
      // it. With a limit of -3, an elevation of -3.2 updates the VFO but stores zero shifts; -2.9
      // does both with real shifts.
      if (elevation > overHorizon - kPreTuneBelowOverHorizon)
        radio_.updateVFO(*sat, false);
      radio_.radioPollingWork(!radio_.betweenPassesEnabled(), driver, radioDebug);
    }
    storeDoppler(elevation > overHorizon ? channel.get() : nullptr, sat->satVelocity);
    speech_.minuteWarnings(*sat);
    speech_.scheduleWarning(*sat);
    radio_.radioUpdateStats(false);
  }

  // Called after storeDoppler on both paths, so the VFO record already holds this tick's shifts.
  radio_.updateVFOPanel(*sat);

  // The rotor stays where the moon companion put it for a while after its last command; its panel
  // then shows the moon and what the rotor reads back.
  if (scheduler().wallNow() - context_.lastSelenarCommand() > kSelenarPauseSeconds) {
    rotor_.updateRotors(*sat, context_.rotorDebug());
    rotor_.updateRotorPanel(*sat);
  } else {
    rotor_.updateMoonRotorPanel();
  }

  if (adjustTimer) adjustTimer(sat);
}

// Also run for a satellite that is already up. With aos cleared, the next tick at 0 degrees or
// more takes the rise branch and gives its warning and forced VFO update.
void TrackingTick::startNewSatCycle(const SatellitePtr& sat) {
  if (context_.radioDebug()) logLine("startNewSatCycle");
  if (!sat) return;
  {
    // The lock is held only for these two fields and released before the radio is called. If it is
    // not obtained, they keep their values and the rest of the preparation still runs.
    TimedLockGuard guard(&sat->satObjectLock, "startNewSatCycle", sat->name());
    if (guard) {
      sat->satVelocity = 0.0;
      sat->aos = false;
    }
  }
  SiteRec& site = context_.getSiteRec();
  site.deadSpotCrossed = false;
  site.rotorPrepWarningGiven = false;
  site.rotorParkSent = false;
  // The frequencies must be worked out into the VFO record before the forced update that follows.
  radio_.calculateFrequencies(*sat, context_.mVFO());
  radio_.updateVFO(*sat, true);
  radio_.updateVFOPanel(*sat);
}

void TrackingTick::handleNewSatellite(const SatellitePtr& sat) {
  if (context_.programQuitting() || context_.programReloading()) return;
  if (!sat) {
    // No main satellite any more: the station's panels stop showing the one that was.
    logLine("handleNewSatellite:satObject is nil");
    status_.fillChannelPopup(QStringList{QStringLiteral("No Modes")}, 0);
    status_.displaySatName(nullptr);
    return;
  }
  context_.mVFO().squelched = true;  // closed until the next poll
  const int active = sat->numberOfActiveChannels;
  context_.setNewSatellite(true);
  radio_.loadTweaksForSat(*sat);
  radio_.resetVFOSlider();

  // The channel pop-up.
  QStringList titles;
  int selected = 0;
  if (active < 1) {
    titles << QStringLiteral("No Modes");
  } else {
    const ChannelListPtr modes = sat->modes();
    // Bounded by the list's real size as well, since the active count is a separate field and the
    // list may be null.
    const int n = std::min<int>(active, modes ? static_cast<int>(modes->size()) : 0);
    for (int i = 0; i < n; ++i) titles << (*modes)[static_cast<size_t>(i)]->channelName.get();
    if (titles.isEmpty()) titles << QStringLiteral("No Modes");
    const QVariant saved = defaults_.namedValue(kSelectedChannelGroup, sat->name());
    bool ok = false;
    const long long stored = saved.isValid() ? saved.toLongLong(&ok) : 0;
    // A missing or unreadable setting gives 0, and an index from a longer list is pulled in: with
    // 3 titles, a stored 7 becomes 2 and -1 becomes 0.
    selected = static_cast<int>(std::clamp<long long>(ok ? stored : 0, 0, titles.size() - 1));
    sat->selectedModeIndex = selected;
  }
  status_.fillChannelPopup(titles, selected);

  const ChannelPtr channel = sat->selectedChannel();
  SiteRec& site = context_.getSiteRec();
  // A beacon frequency of 0.0 means the channel has none. The request is dropped here, before
  // startNewSatCycle computes the frequencies.
  if (site.listenForBeacon && (!channel || channel->beacon == 0.0)) {
    logLine("handleNewSatellite:beacon requested with no beacon frequency");
    radio_.turnBeaconSwitchOff();
    site.listenForBeacon = false;
  }

  // A satellite without a name is not reported to the outside, but it is still announced,
  // displayed and prepared below.
  const QString name = sat->name();
  if (!name.isEmpty()) {
    const QString channelName = channel ? channel->channelName.get() : QString();
    if (postSatChanged) postSatChanged(name, channelName);
    sendBroadcastPacket(newSatelliteStatusReport(name, channelName), context_.radioDebug());
  } else {
    logLine("handleNewSatellite:No Satellite Name");
  }

  speech_.nextSatelliteAnnouncement(*sat);
  status_.displaySatName(sat.get());
  startNewSatCycle(sat);
}

}  // namespace zm
