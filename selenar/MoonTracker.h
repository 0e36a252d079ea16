#pragma once
// The moon calculation loop: every calc_interval seconds the moon's place for the station, shown in the
// window and, while the rotor switch is on, handed to the main program as "com.brambleworks.selenar_rotate".
// Plain logic over the dispatch layer, so it runs on virtual time in tests.

#include "platform/dispatch.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace zm {

inline constexpr const char* kSelenarRotateNotification = "com.brambleworks.selenar_rotate";
inline constexpr const char* kSelenarRotateObject = "string object";
inline constexpr double kRotationMinimumElevation = -5.0;  // degrees; the moon must be above it
inline constexpr int kZelmoraMinimumVersionHundredths = 246;  // 2.46

// The station, pre-computed (longitude East positive).
struct MoonSiteRec {
  double siteLongRads = 0, siteLatRads = 0;
  double siteAltitudeGEOC = 0;  // km from the earth's centre
  double SinSiteLat = 0, sinSiteLong = 0, CosSiteLat = 0, cosSiteLong = 0;
  double siteLatDegs = 0, siteLongDegs = 0;
  double siteAltitude_M = 0, siteAltitude_kM = 0;
};

// One calculation's result, handed on by value.
struct MoonRecord {
  double declination = 0;  // topocentric, degrees
  double hourAngle = 0;    // topocentric right ascension minus Greenwich sidereal time, degrees
  double elevation = 0;    // topocentric, degrees
  double azimuth = 0;      // degrees from north through east, 0 to below 360
  double distance = 0;     // earth-moon distance, km
};

MoonSiteRec preCalcSite(double latitudeDegs, double longitudeDegs, double altitudeMeters);
// Hours, 0 to below 24.
double greenwichMeanSiderealTime(double jd);
// Azimuth (degrees from north, 0 to below 360) of a body at hour angle H and declination (all degrees).
double azimuthFromHourAngle(double longitude, double latitude, double hourAngle, double declination);

// The moon for the station at the instant (Unix seconds, fractions dropped). code is the position
// component's refusal code, 0 when the record holds a result.
struct MoonCalculation {
  int32_t code = 0;
  MoonRecord record;
};
MoonCalculation calculateMoon(const MoonSiteRec& site, double unixSeconds);

// The rotation message is wanted for this calculation.
bool rotationWanted(bool rotorEnabled, bool predictionsOpen, double elevationDegs);
// A version text read as decimal "M.mm" in hundredths ("2.5" -> 250, "2.46" -> 246, "2.10" -> 210);
// a text without a leading number reads as 0.
int versionHundredths(const QString& version);

enum class Bulb { Grey, Green, Yellow, Blue };

// How long a flash lasts, given the seconds since the last completed one: half of that, at most
// 0.5 s; nothing (no flash) below 0.01 s.
std::optional<double> flashDuration(double secondsSinceLastFlash);

// The rotor bulb: a flash shows the image for up to 0.5 s, half the time since the last completed
// flash; flashes closer than 0.01 s to it are ignored. Callable from any queue; the bulb changes on
// the main queue.
class RotorBulb {
 public:
  using Show = std::function<void(Bulb)>;
  explicit RotorBulb(Show show);
  void flash(Bulb image);

 private:
  struct Shared {
    Show show;
    std::atomic<double> lastFlash;  // monotonic seconds of the last completed flash
  };
  std::shared_ptr<Shared> shared_;
};

class MoonTracker {
 public:
  struct Hooks {
    std::function<void(const MoonRecord&, bool ascending)> display;  // on the main queue
    std::function<void(Bulb)> showBulb;                              // on the main queue
  };
  explicit MoonTracker(Hooks hooks = {});
  ~MoonTracker();
  MoonTracker(const MoonTracker&) = delete;
  MoonTracker& operator=(const MoonTracker&) = delete;

  // preCalcSite from the station fields' values.
  void setStation(double latitudeDegs, double longitudeDegs, double altitudeMeters);
  MoonSiteRec site() const;

  void setRotorEnabled(bool on) { rotorEnabled_ = on; }
  bool rotorEnabled() const { return rotorEnabled_; }
  void setDebugEnabled(bool on) { debugEnabled_ = on; }
  // At least 1; takes effect with the next calculationsLoop().
  void setCalcSeconds(int64_t seconds);
  int64_t calcSeconds() const { return calcSeconds_; }
  // While a predictions run exists the loop pauses and nothing is sent.
  void setPredictionsRunning(bool running) { predictionsRunning_ = running; }
  bool predictionsRunning() const { return predictionsRunning_; }

  // (Re)creates the loop timer on the background queue; the first calculation comes at once.
  void calculationsLoop();
  void stopCalculationsLoop();

  // One calculation for the instant: shown, and the rotation message sent when wanted (never for a
  // predictions step). Nothing (logged) when the position component refuses it.
  std::optional<MoonRecord> calculate(double unixSeconds, bool forPredictions = false);
  // Posts the rotation message when a main program of 2.46 or later runs; true when it went out.
  bool sendRotationToZelmora(const MoonRecord& record);

  double lastElevationDegrees() const { return lastElevationDegrees_; }
  bool ascending() const { return ascending_; }
  SerialQueue& backgroundQueue() { return selenar_background_queue; }

 private:
  Hooks hooks_;
  RotorBulb bulb_;
  mutable std::mutex siteMutex_;
  MoonSiteRec site_;
  std::atomic<bool> rotorEnabled_{false};
  std::atomic<bool> debugEnabled_{false};
  std::atomic<bool> predictionsRunning_{false};
  std::atomic<int64_t> calcSeconds_{1};
  std::atomic<double> lastElevationDegrees_{0.0};
  std::atomic<bool> ascending_{false};
  std::atomic<bool> stopping_{false};  // the tracker goes: a wait for the main program ends
  SerialQueue selenar_background_queue{"com.brambleworks.selenar_background_queue"};
  std::mutex timerMutex_;
  std::shared_ptr<RepeatingTimer> selenar_timer;
};

}  // namespace zm
