/*
 * Runs the satellite and the Sun and Moon calculations as tasks on two serial queues and posts the
 * display updates to the main queue. Callers leave their requests in atomic flags, and a request
 * that finds a cycle waiting merges into it. A satellite cycle computes the main satellite first,
 * refreshes the displays if due, then computes one other satellite, so the display doesn't wait
 * for the second calculation. Queued tasks use this object, so it must outlive them.
 */
#include "shell/CalculationCycle.h"

#include "orbit/model/ProgramTime.h"
#include "orbit/propagation/Propagation.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/Scheduler.h"
#include "platform/log.h"

namespace zm {

namespace {
// The selector U+FE0E after each arrow asks for the plain text glyph instead of the emoji form.
const QString kUpArrow = QStringLiteral("\u2B06\uFE0E");
const QString kDownArrow = QStringLiteral("\u2B07\uFE0E");
const QString kDegree = QStringLiteral("\u00B0");

bool isSunOrMoon(const QString& name) {
  return name.compare(QLatin1String("Sun"), Qt::CaseInsensitive) == 0 ||
         name.compare(QLatin1String("Moon"), Qt::CaseInsensitive) == 0;
}
}  // namespace

CalculationCycle::CalculationCycle(ShellContext& context, StatusDisplayPort& status, CataloguePort& catalogue, MapsPort& maps,
                                   Executor& satCalculationsQueue, Executor& sunCalculationsQueue)
    : context_(context),
      status_(status),
      catalogue_(catalogue),
      maps_(maps),
      satQueue_(satCalculationsQueue),
      sunQueue_(sunCalculationsQueue) {}

// The time and the forced refresh are stored before the pending flag is tested. A request that is
// merged has thus already left its data for the waiting cycle to pick up.
void CalculationCycle::satCalcTask(bool throttle) {
  if (context_.programQuitting() || context_.programReloading()) return;
  context_.setTimeBaseSecs(timeBase() + context_.virtualTimeOffsetSeconds());
  if (!throttle) forceRefresh_ = true;
  if (cyclePending_.exchange(true)) {
    // The waiting cycle reads the time just set and honours a forced refresh.
    ++cyclesCoalesced_;
    return;
  }
  satQueue_.post([this] { satelliteCycle(); });
}

void CalculationCycle::satelliteCycle() {
  // Cleared at the start, not the end: a request arriving while this cycle runs queues a new one
  // instead of being lost.
  cyclePending_ = false;
  ++cyclesRun_;
  // Read once, so the day number and the main satellite's calculation use the same instant even if
  // a tick changes the stored time meanwhile.
  const double timeBaseSecs = context_.timeBaseSecs();
  context_.setCurrentTime(epochTime(timeBaseSecs));
  SiteRec& site = context_.getSiteRec();

  const SatellitePtr main = context_.mainSatObj();
  if (main) catalogue_.satelliteCalculations(*main, kMainLookAheadDays, timeBaseSecs, site);

  const double now = scheduler().wallNow();
  const bool forced = forceRefresh_.exchange(false);
  // The time of the last refresh starts far in the past, so the first cycle refreshes. A forced
  // refresh also restarts the one-second interval.
  if (forced || now - lastTableUpdate_ >= 1.0) {
    lastTableUpdate_ = now;
    refresh(main);
  }

  const SatellitePtr other = getNextCycleSat();
  // Takes the clock afresh, since the main satellite's calculation may have used up noticeable
  // time.
  if (other) catalogue_.satelliteCalculations(*other, kCycledLookAheadDays, timeBase() + context_.virtualTimeOffsetSeconds(), site);
}

// The pass length is shown as "Remaining" during a pass and as "Length" before one. Maximum
// elevation is left out once a satellite in a pass is descending, when its peak is behind it.
QString CalculationCycle::statusText(const SatelliteObject* sat, double overHorizonDegrees) {
  if (!sat) return QStringLiteral("Sat?");
  QString name = sat->name();
  if (name.isEmpty()) name = QStringLiteral("Sat?");
  const QString remaining = tableTimeElapsed(sat->passLength);
  const QString arrow = sat->elevationRising ? kUpArrow : kDownArrow;
  const double elevation = sat->elevationDegs;
  const QString el = QString::asprintf("%0.1f", elevation) + kDegree;
  const QString maxEl = QString::asprintf("%0.1f", static_cast<double>(sat->maxElevation)) + kDegree;
  if (sat->aos) {
    if (sat->elevationRising) return QStringLiteral("%1 %2 Remaining: %3 Elevation: %4/%5").arg(name, arrow, remaining, el, maxEl);
    return QStringLiteral("%1 %2 Remaining: %3 Elevation: %4").arg(name, arrow, remaining, el);
  }
  const QString next = tableTimeElapsed(sat->secondsToAOS);
  // Outside a pass but above the given limit, the text still shows the direction and elevation
  // with the time to the next pass. With a limit of 0, an elevation of 2.0 comes here and -5.0
  // falls through to the last form.
  if (elevation > overHorizonDegrees)
    return QStringLiteral("%1 %2 Next: %3 Elevation: %4").arg(name, arrow, next, el);
  return QStringLiteral("%1 Next: %2 Length: %3 Elevation: %4/%5").arg(name, next, remaining, el, maxEl);
}

// Text and colours are worked out here on the calculation queue and copied into the task, so the
// main queue shows one consistent set of values. Red marks a pass and excludes green.
void CalculationCycle::refresh(const SatellitePtr& main) {
  const double overHorizon = context_.getSiteRec().overHorizonDegrees;
  const QString text = statusText(main.get(), overHorizon);
  const bool red = main && main->aos;
  const bool green = main && !red && main->elevationDegs > overHorizon;
  StatusDisplayPort* status = &status_;
  MapsPort* maps = &maps_;
  mainQueue().post([status, maps, text, red, green] {
    status->updateTrackList();
    maps->updateHorizonView();
    status->showMapStatus(text, red, green);
  });
}

// Goes round the tracked list, one satellite per call, passing over the main satellite and the Sun
// and Moon. With main, Sun and B tracked and the index at 0, it returns B and stores 3; the next
// call finds 3 out of range and starts at 0 again. Null comes back when the lock isn't had, fewer
// than two are tracked, or none qualifies.
SatellitePtr CalculationCycle::getNextCycleSat() {
  Lock* lock = context_.trackedSatsArrayLock();
  TimedLockGuard guard(lock, "getNextCycleSat", "trackedArray");
  if (!guard) return nullptr;
  const std::vector<SatellitePtr>& tracked = context_.trackedSatsArray();
  const int count = static_cast<int>(tracked.size());
  if (count < 2) return nullptr;
  const SatellitePtr main = context_.mainSatObj();
  // The list may have shrunk since the last call, so a stale index restarts at the front.
  int position = cycleSatIndex_ < count ? cycleSatIndex_ : 0;
  for (int looked = 0; looked < count; ++looked) {
    const SatellitePtr& sat = tracked[static_cast<size_t>(position)];
    cycleSatIndex_ = position + 1;
    if (sat != main && !isSunOrMoon(sat->name())) return sat;
    position = (position + 1) % count;
  }
  return nullptr;
}

void CalculationCycle::sunCalcTask(bool withMoon) {
  if (context_.programQuitting() || context_.programReloading()) return;
  // Set before the pending test, so a wish for the Moon survives even when this call merges into a
  // waiting cycle that was asked for the Sun alone.
  if (withMoon) moonWanted_ = true;
  if (sunPending_.exchange(true)) return;
  sunQueue_.post([this] { sunCycle(); });
}

void CalculationCycle::sunCycle() {
  sunPending_ = false;
  const bool withMoon = moonWanted_.exchange(false);
  SatellitePtr sun = context_.findSatellite("Sun");
  SatellitePtr moon = context_.findSatellite("Moon");
  // Loading is tried only when both are absent. If either is still absent afterwards, its
  // calculation is skipped and the next cycle looks again.
  if (!sun && !moon) {
    catalogue_.loadSunAndMoon();
    sun = context_.findSatellite("Sun");
    moon = context_.findSatellite("Moon");
  }
  SiteRec& site = context_.getSiteRec();
  const double utc = context_.timeBaseSecs();
  if (sun) {
    // A tracked body is computed 16 hours ahead, an untracked one 6 hours.
    catalogue_.satelliteCalculations(*sun, sun->tracked ? kSunMoonTrackedLookAheadDays : kSunMoonLookAheadDays, utc, site);
    MapsPort* maps = &maps_;
    mainQueue().post([maps] { maps->sunCalculated(); });
  }
  if (withMoon && moon)
    catalogue_.satelliteCalculations(*moon, moon->tracked ? kSunMoonTrackedLookAheadDays : kSunMoonLookAheadDays, utc, site);
}

}  // namespace zm
