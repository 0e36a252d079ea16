/*
 * Works out where the moon stands for a station at an instant and passes the result to the window
 * and the rotor. The loop timer runs calculate on the background queue; calculate copies the
 * station, calls calculateMoon, updates the last elevation and direction, posts the record to the
 * main queue and may go on to sendRotationToZelmora, which shows its outcome on the bulb.
 * Predictions call calculate from their own queue, so switches and last values are atomics and the
 * station and timer each have a mutex. Until setStation is called, results are for latitude 0 and
 * longitude 0.
 */
#include "selenar/MoonTracker.h"

#include "foundation/TimedLock.h"
#include "platform/bus.h"
#include "platform/log.h"
#include "selenar/sampa/sampa.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <numbers>
#include <utility>

namespace zm {
namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr double kRadToDeg = 180.0 / std::numbers::pi;

}  // namespace

MoonSiteRec preCalcSite(double latitudeDegs, double longitudeDegs, double altitudeMeters) {
  MoonSiteRec s;
  s.siteLatDegs = latitudeDegs;
  s.siteLongDegs = longitudeDegs;
  s.siteLatRads = latitudeDegs * kDegToRad;
  s.siteLongRads = longitudeDegs * kDegToRad;
  s.siteAltitude_M = altitudeMeters;
  s.siteAltitude_kM = altitudeMeters / 1000.0;
  logLine(QString::asprintf("Station latitude:%0.2f%s, longitude:%0.2f%s, altitude:%0.1fm", latitudeDegs, "°",
                            longitudeDegs, "°", altitudeMeters));
  s.SinSiteLat = std::sin(s.siteLatRads);
  s.CosSiteLat = std::cos(s.siteLatRads);
  s.sinSiteLong = std::sin(s.siteLongRads);
  s.cosSiteLong = std::cos(s.siteLongRads);
  // The cosine of twice the latitude makes the factor 1 at the equator and about 0.99665 at the
  // poles, so sea level lies 6378.16 km or about 6356.8 km from the centre.
  s.siteAltitudeGEOC =
      (0.9983235540653814 + 0.0016764459346186086 * std::cos(2.0 * s.siteLatRads)) * 6378.16 + s.siteAltitude_kM;
  return s;
}

// Takes the sidereal time at the preceding midnight and adds the part of the day since then,
// stretched to sidereal length. For jd 2451545.0, a noon, j0 is 2451544.5 and dayFraction 0.5; the
// sum is about 2418.697, which fmod brings to about 18.697 hours.
double greenwichMeanSiderealTime(double jd) {
  const double j0 = std::floor(jd + 0.5) - 0.5;  // the preceding 0 h UT
  const double t = (j0 - 2415020.0) / 36525.0;
  const double dayFraction = jd + 0.5 - std::floor(jd + 0.5);
  double gmst = dayFraction * 24.0 * 1.002737908 + 6.6460656 + 2400.051262 * t + 0.00002581 * t * t;
  gmst = std::fmod(gmst, 24.0);
  // fmod keeps the sign of its argument, so a sum below zero for an early date needs one more
  // turn.
  if (gmst < 0) gmst += 24.0;
  return gmst;
}

// Expects an hour angle with the sign calculateMoon records, right ascension minus sidereal time.
// Taking off the east longitude then gives an angle that is positive while the body is east of the
// meridian: with longitude, latitude and declination 0, an hour angle of 90 gives azimuth 90 and
// -90 gives 270.
double azimuthFromHourAngle(double longitude, double latitude, double hourAngle, double declination) {
  const double w = (hourAngle - longitude) * kDegToRad;
  const double phi = latitude * kDegToRad;
  const double delta = declination * kDegToRad;
  double a = std::atan2(std::sin(w) * std::cos(delta),
                        std::cos(phi) * std::sin(delta) - std::sin(phi) * std::cos(delta) * std::cos(w));
  a = std::fmod(a, 2.0 * std::numbers::pi);
  if (a < 0) a += 2.0 * std::numbers::pi;
  return a * kRadToDeg;
}

MoonCalculation calculateMoon(const MoonSiteRec& site, double unixSeconds) {
  MoonCalculation out;
  // NaN and infinity have no time_t value, so they are refused before the cast. The code -1 is set
  // here, not by the position component.
  if (!std::isfinite(unixSeconds)) {
    out.code = -1;
    return out;
  }
  const std::time_t whole = static_cast<std::time_t>(std::floor(unixSeconds));
  std::tm utc{};
  if (!::gmtime_r(&whole, &utc)) {
    out.code = -1;
    return out;
  }
  sampa_data d;
  // gmtime_r counts years from 1900 and months from 0, while the component wants calendar numbers.
  // The fields are in UTC, which is why timezone is 0 below.
  d.spa.year = utc.tm_year + 1900;
  d.spa.month = utc.tm_mon + 1;
  d.spa.day = utc.tm_mday;
  d.spa.hour = utc.tm_hour;
  d.spa.minute = utc.tm_min;
  d.spa.second = utc.tm_sec;
  d.spa.delta_ut1 = 0;
  d.spa.delta_t = 66.4;
  d.spa.timezone = 0;
  d.spa.longitude = site.siteLongDegs;
  d.spa.latitude = site.siteLatDegs;
  d.spa.elevation = 200;  // fixed: the moon's parallax hardly changes with the station's height
  d.spa.pressure = 1000;
  d.spa.temperature = 11;
  d.spa.atmos_refract = 0.5667;
  // This mode leaves out the irradiance estimate, the part that the bird_ values feed.
  d.function = SAMPA_NO_IRR;
  d.bird_ozone = 0.3;
  d.bird_pwv = 1.5;
  d.bird_aod = 0.07637;
  d.bird_ba = 0.85;
  d.bird_albedo = 0.2;
  out.code = sampa_calculate(&d);
  // On refusal the record keeps its zeros, so callers must look at code before using it.
  if (out.code != 0) return out;

  MoonRecord& r = out.record;
  r.declination = d.mpa.delta_prime;
  // Sidereal hours times 15 are degrees. The line needs jd, which the component fills in, so it
  // must follow the call. Only values below -180 are shifted: -200 becomes 160, while 200 stays
  // 200.
  double h = d.mpa.alpha_prime - 15.0 * greenwichMeanSiderealTime(d.spa.jd);
  if (h < -180.0) h += 360.0;
  r.hourAngle = h;
  // The component's values are already topocentric; no second parallax correction on top of them.
  // The elevation is the geometric one (no refraction), as a rotor wants it.
  r.elevation = d.mpa.e0;
  r.azimuth = d.mpa.azimuth;
  r.distance = d.mpa.cap_delta;
  return out;
}

// The limit itself is excluded: at exactly -5 degrees no message is wanted.
bool rotationWanted(bool rotorEnabled, bool predictionsOpen, double elevationDegs) {
  return rotorEnabled && !predictionsOpen && elevationDegs > kRotationMinimumElevation;
}

int versionHundredths(const QString& version) {
  qsizetype i = 0;
  const qsizetype n = version.size();
  while (i < n && version.at(i).isSpace()) ++i;
  long long major = 0;
  bool digits = false;
  while (i < n && version.at(i) >= u'0' && version.at(i) <= u'9') {
    // Further digits are passed over once major has seven of them, so the result stays at or below
    // 999'999'999 and fits an int.
    if (major < 1'000'000) major = major * 10 + version.at(i).digitValue();
    ++i;
    digits = true;
  }
  if (!digits) return 0;
  int minor = 0;
  if (i < n && version.at(i) == u'.') {
    ++i;
    // Two decimal places: "2.5" is 2.50; further places cannot lift a version past the next hundredth.
    for (int place = 0; place < 2 && i < n && version.at(i) >= u'0' && version.at(i) <= u'9'; ++place, ++i)
      minor += version.at(i).digitValue() * (place == 0 ? 10 : 1);
  }
  return static_cast<int>(std::min<long long>(major * 100 + minor, std::numeric_limits<int>::max()));
}

// A pause of 0.3 s gives a flash of 0.15 s, and anything from 1 s up gives 0.5 s. The negated test
// also rejects NaN.
std::optional<double> flashDuration(double secondsSinceLastFlash) {
  if (!(secondsSinceLastFlash >= 0.01)) return std::nullopt;
  return std::min(0.5, secondsSinceLastFlash / 2.0);
}

RotorBulb::RotorBulb(Show show) : shared_(std::make_shared<Shared>()) {
  shared_->show = std::move(show);
  // Minus infinity makes the first pause infinite, so the first flash gets the full 0.5 s.
  shared_->lastFlash = -std::numeric_limits<double>::infinity();
}

void RotorBulb::flash(Bulb image) {
  const double now = scheduler().monotonicNow();
  // No flash yet: a very long pause.
  const std::optional<double> duration = flashDuration(now - shared_->lastFlash.load());
  if (!duration) return;
  const double delay = *duration;
  // The posted tasks hold the shared state and not the bulb, so they may run after the bulb is
  // destroyed.
  auto shared = shared_;
  mainQueue().post([shared, image] {
    if (shared->show) shared->show(image);
  });
  mainQueue().postAfter(delay, [shared, now] {
    if (shared->show) shared->show(Bulb::Grey);
    // Stores the time the flash was requested, but only once it has ended. A request made during a
    // flash is therefore still measured from the flash before it.
    shared->lastFlash = now;
  });
}

// hooks_ is declared before bulb_ and so is initialised first; the bulb depends on that order to
// get its function.
MoonTracker::MoonTracker(Hooks hooks) : hooks_(std::move(hooks)), bulb_(hooks_.showBulb) {}

MoonTracker::~MoonTracker() {
  // Must come first: it releases a calculation that is waiting for an answer from the main
  // program, which drain would otherwise wait for. The drain then lets queued work that uses this
  // object finish before its members go.
  stopping_ = true;
  stopCalculationsLoop();
  selenar_background_queue.drain();
}

void MoonTracker::setStation(double latitudeDegs, double longitudeDegs, double altitudeMeters) {
  // Computed before the lock is taken, so a calculation waiting for the station is held up only
  // for the copy.
  const MoonSiteRec s = preCalcSite(latitudeDegs, longitudeDegs, altitudeMeters);
  std::lock_guard<std::mutex> lock(siteMutex_);
  site_ = s;
}

MoonSiteRec MoonTracker::site() const {
  std::lock_guard<std::mutex> lock(siteMutex_);
  return site_;
}

void MoonTracker::setCalcSeconds(int64_t seconds) { calcSeconds_ = seconds < 1 ? 1 : seconds; }

void MoonTracker::calculationsLoop() {
  const uint64_t interval = static_cast<uint64_t>(calcSeconds_.load()) * 1'000'000'000ULL;
  auto timer = bw_create_dispatch_timer(interval, interval / 10, selenar_background_queue, [this] {
    // The timer keeps ticking during a predictions run and just skips the work, so live results
    // return by themselves once the flag is cleared.
    if (predictionsRunning_) return;
    calculate(scheduler().wallNow());
  });
  // A failed creation still replaces the old timer with null and cancels it, so no loop runs
  // afterwards.
  if (!timer) logLine("calculationsLoop:timer not created");
  std::shared_ptr<RepeatingTimer> old;
  {
    std::lock_guard<std::mutex> lock(timerMutex_);
    old = std::exchange(selenar_timer, std::move(timer));
  }
  if (old) old->cancel();
}

void MoonTracker::stopCalculationsLoop() {
  std::shared_ptr<RepeatingTimer> old;
  {
    std::lock_guard<std::mutex> lock(timerMutex_);
    old = std::exchange(selenar_timer, nullptr);
  }
  if (old) old->cancel();
}

std::optional<MoonRecord> MoonTracker::calculate(double unixSeconds, bool forPredictions) {
  const MoonCalculation calc = calculateMoon(site(), unixSeconds);
  if (calc.code != 0) {
    logf("Calculations Error Code: %d", calc.code);
    return std::nullopt;
  }
  const MoonRecord rec = calc.record;
  // Checked before anything is stored, because a NaN kept as the last elevation would make the
  // next comparison false.
  if (!std::isfinite(rec.elevation) || !std::isfinite(rec.azimuth) || !std::isfinite(rec.distance)) {
    logLine("calculate:result is not a number, nothing shown or sent");
    return std::nullopt;
  }
  // Compared before the old value is overwritten; an equal elevation counts as not rising. Live
  // and predictions results share this value, so the first result after a change between them is
  // compared with the other's last one.
  const bool up = rec.elevation > lastElevationDegrees_.load();
  ascending_ = up;
  lastElevationDegrees_ = rec.elevation;
  if (hooks_.display) {
    auto display = hooks_.display;
    mainQueue().post([display, rec, up] { display(rec, up); });
  }
  // predictionsRunning_ is tested again here because a run can begin after the loop's own test,
  // while a live calculation is under way.
  if (!forPredictions && rotationWanted(rotorEnabled_, predictionsRunning_, rec.elevation))
    sendRotationToZelmora(rec);
  return rec;
}

// Blocks its queue while it asks for the main program. Each way out requests a bulb flash, green
// for a sent message and yellow for the rest.
bool MoonTracker::sendRotationToZelmora(const MoonRecord& record) {
  // A main program that never answers holds the calculation, never the quit.
  const bus::RunningApp app = bus::appIsRunning(QStringLiteral("Zelmora"), [this] { return !stopping_.load(); });
  // A program whose version cannot be read counts as absent.
  if (!app.running || app.version.isEmpty()) {
    bulb_.flash(Bulb::Yellow);
    logLine("Zelmora is not running");
    return false;
  }
  // Versions compare as decimals: 2.5 reads as 250 and passes 246, while 2.10 reads as 210 and
  // does not.
  if (versionHundredths(app.version) < kZelmoraMinimumVersionHundredths) {
    bulb_.flash(Bulb::Yellow);
    logLine("Zelmora v2.46 or later is required");
    return false;
  }
  if (debugEnabled_)
    logLine(QString::asprintf("sendRotationToZelmora:azimuth:%0.2f%s, elevation:%0.2f%s, range:%0.1fkm",
                              record.azimuth, "°", record.elevation, "°", record.distance));
  QVariantMap userInfo;
  userInfo.insert(QStringLiteral("azimuth"), record.azimuth);
  userInfo.insert(QStringLiteral("elevation"), record.elevation);
  userInfo.insert(QStringLiteral("range"), record.distance);
  const bool sent = bus::post(QString::fromLatin1(kSelenarRotateNotification),
                              QString::fromLatin1(kSelenarRotateObject), userInfo);
  // Green only for a message that went out.
  bulb_.flash(sent ? Bulb::Green : Bulb::Yellow);
  return sent;
}

}  // namespace zm
