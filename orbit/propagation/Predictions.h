#pragma once
// The pass-predictions text file: its header and the rise, culmination and set lines of one
// satellite, stepped one simulated second at a time from a start date. Plain functions and a small
// stepping record; the window and its queue drive them.

#include "orbit/model/SatelliteObject.h"
#include "orbit/model/SiteRec.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace zm {

// A second station: latitude and longitude in degrees (East positive), height in metres.
struct SecondStation {
  QString longName;
  double latDegs = 0, lonDegs = 0, elevationM = 0;
};

struct PredictionsHeaderInput {
  QString satName;
  int catalogNumber = 0;
  bool displayUTC = true;
  bool displayKM = true;
  QString locationName;
  double siteLatDegs = 0, siteLongDegs = 0 /* West positive */, siteAltitudeM = 0;
  std::optional<SecondStation> second;
  QDateTime start;
  QString kepsDate;
};

// "yyyy/MM/dd HH:mm:ss" (loopFormat) and with " z" (clockFormat), in UTC or local time.
QString predictionsLoopText(const QDateTime& date, bool utc);
QString predictionsClockText(const QDateTime& date, bool utc);

QString predictionsHeader(const PredictionsHeaderInput& in);

// Downlink and uplink in MHz for the step's range rate (satVelocity, km/s positive approaching).
using PredictionTuning = std::function<void(double satVelocity, double& downlinkMhz, double& uplinkMhz)>;

// One run's state: the copy of the satellite, the simulated time and the pass state.
class PredictionsRun {
 public:
  // sat must be a copy that nothing else touches; its precessions are recomputed here.
  PredictionsRun(SatellitePtr sat, const SiteGeometry& site, std::optional<SecondStation> second,
                 QDateTime start, bool displayUTC, PredictionTuning tuning);

  // Advances count simulated seconds and returns the lines written in that span.
  QString step(int count);
  QDateTime loopDate() const { return loopDate_; }
  const SatelliteObject& satellite() const { return *sat_; }

 private:
  QString eventLine(const char* tag, double az, double el, bool secondSees, double secondEl) const;

  SatellitePtr sat_;
  SiteGeometry site_;
  std::optional<SecondStation> second_;
  QDateTime loopDate_;
  bool utc_;
  PredictionTuning tuning_;
  bool aos_ = false;
  bool maxDone_ = false;
  double maxElevation_ = 0;
  double down_ = 0, up_ = 0;
  QString stepText_;
};

}  // namespace zm
