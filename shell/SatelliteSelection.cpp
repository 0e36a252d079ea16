/*
 * Decides which satellite is the main one and keeps the tracked list in step with the catalogue.
 * The automatic choice and the choice by name both go through makeMain; the first leaves the
 * hand-over to its caller, the second calls handleNewSatellite itself. endSat closes a pass and
 * may schedule the rotor's parking. Satellites, lists and site values live in the shared context,
 * where the tracked list is reached under its timed lock.
 */
#include "shell/SatelliteSelection.h"

#include "platform/dispatch/MainQueue.h"
#include "platform/log.h"

#include <cmath>

namespace zm {

namespace {
constexpr double kBestTimeStart = 345600.0;  // four days: above any seconds to AOS
}

SatelliteSelection::SatelliteSelection(ShellContext& context, RadioPort& radio, RotorPort& rotor, SpeechPort& speech)
    : context_(context), radio_(radio), rotor_(rotor), speech_(speech) {}

// Outside the Track List the wait grows with the over-horizon angle, whatever its sign: -5 degrees
// gives 5 * 26 + 5 = 135 seconds.
double SatelliteSelection::parkDelaySeconds(bool useTrackList, double overHorizonDegrees) {
  return useTrackList ? 5.0 : std::fabs(overHorizonDegrees) * 26.0 + 5.0;
}

// The old satellite's tweaks are saved while it is still the main one. Clearing the old flag
// before setting the new one also leaves the flag true when both are the same satellite. `sat`
// must not be null.
void SatelliteSelection::makeMain(const SatellitePtr& sat) {
  const SatellitePtr old = context_.mainSatObj();
  if (old) {
    radio_.saveTweaksForSat(*old);
    old->mainSatellite = false;
  }
  sat->mainSatellite = true;
  context_.setMainSatObj(sat);
}

bool SatelliteSelection::findNextSatInList() {
  const auto catalogue = context_.allSatellitesArray("findNextSatInList");
  if (!catalogue || catalogue->empty()) return false;

  const SatellitePtr current = context_.mainSatObj();
  // The candidates are a local list: the heartbeat queue and the time slider's heartbeat on the main
  // queue may both be here.
  std::vector<SatellitePtr> findSatsArray;
  const double minElevation = context_.getSiteRec().siteMinElevDegs;
  {
    TimedLockGuard guard(context_.trackedSatsArrayLock(), "findNextSatInList", "trackedArray");
    // Without the lock nothing is changed, and the caller sees the same result as for no new
    // choice.
    if (!guard) return false;
    for (const SatellitePtr& sat : context_.trackedSatsArray())
      if (sat->enabled != 0 && sat->satActivePass && sat->maxElevation > minElevation) findSatsArray.push_back(sat);
  }

  SatellitePtr best;
  double bestTime = kBestTimeStart;  // whole seconds
  for (const SatellitePtr& candidate : findSatsArray) {
    TimedLockGuard guard(&candidate->satObjectLock, "findNextSatInList", candidate->name());
    // A satellite whose lock can't be had in time is passed over in this search only.
    if (!guard) continue;
    const double s = candidate->secondsToAOS;
    if (bestTime > s) {
      best = candidate;
      bestTime = std::trunc(s);
    } else if (s == bestTime) {
      // At equal times the lower priority number wins.
      if (candidate->priority < best->priority) {
        best = candidate;
      } else if (candidate->priority == best->priority && !candidate->altitudeAscending && best->altitudeAscending) {
        best = candidate;  // coming down from apogee wins over climbing
      }
    }
  }

  // Keeping the current satellite returns false, so the caller does no hand-over.
  if (!best || best == current) return false;
  makeMain(best);
  return true;
}

// Either satellite may be null. The radio statistics are updated even when no parking follows.
void SatelliteSelection::endSat(const SatellitePtr& ended, const SatellitePtr& next, bool byTrackList) {
  if (ended) speech_.noLongerVisibleWarning(*ended);
  radio_.radioUpdateStats(true);

  SiteRec& site = context_.getSiteRec();
  if (!site.park || site.rotorParkSent) return;
  // This return comes before rotorParkSent is set, so a later endSat can still park the rotor.
  if (byTrackList && next && next->elevationDegs > 0.0) return;  // the next pass is already up
  site.rotorParkSent = true;
  const double delay = parkDelaySeconds(context_.useTrackList(), site.overHorizonDegrees);
  RotorPort* rotor = &rotor_;
  // The task holds a plain pointer to the rotor port, which must therefore outlive the delay.
  mainQueue().postAfter(delay, [rotor] { rotor->parkRotorTask(false); });
}

void SatelliteSelection::updateTrackedArray() {
  const auto catalogue = context_.allSatellitesArray("updateTrackedArray");
  if (!catalogue) return;
  const SatellitePtr main = context_.mainSatObj();
  std::vector<SatellitePtr> tracked;
  int index = 0;
  for (const SatellitePtr& sat : *catalogue) {
    if (!sat->tracked) continue;
    sat->mainSatellite = (sat == main);
    // Indexes count only tracked satellites, so they run 0, 1, 2 without gaps.
    sat->trackIndex = index++;
    tracked.push_back(sat);
  }
  // The new list is built before locking, so the lock covers just the swap. If it can't be had,
  // the previous list stays in place.
  TimedLockGuard guard(context_.trackedSatsArrayLock(), "updateTrackedArray", "trackedArray");
  if (!guard) return;
  context_.trackedSatsArray().swap(tracked);
}

void SatelliteSelection::setTrackList(bool on) {
  context_.setUseTrackList(on);
  if (!context_.getSiteRec().wants_speech) return;
  speech_.dumpSpeechBuffer();
  speech_.announce(on ? QStringLiteral("track list enabled") : QStringLiteral("track list disabled"));
}

void SatelliteSelection::selectSatelliteWithName(const QString& name) {
  logLine(QStringLiteral("selectSatelliteWithName:%1").arg(name));
  const SatellitePtr sat = context_.findSatellite(name);
  // An unknown name leaves the main satellite as it is.
  if (!sat) return;
  makeMain(sat);
  if (handleNewSatellite) handleNewSatellite(sat);
}

}  // namespace zm
