#include "orbit/propagation/Predictions.h"

#include "orbit/model/ProgramTime.h"
#include "orbit/propagation/Propagation.h"

#include <QLocale>
#include <QTimeZone>

#include <cmath>

namespace zm {
namespace {

const QLocale& posix() {
  static const QLocale locale(QLocale::English, QLocale::UnitedStates);
  return locale;
}

QDateTime shown(const QDateTime& date, bool utc) { return utc ? date.toUTC() : date.toLocalTime(); }

QString elevationLine(double metres, bool km) {
  return km ? QString::asprintf("Elevation:\t\t%0.1lf m\n", metres)
            : QString::asprintf("Elevation:\t\t%0.1lf ft\n", metres * 3.28084);
}

}  // namespace

QString predictionsLoopText(const QDateTime& date, bool utc) {
  return posix().toString(shown(date, utc), QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

QString predictionsClockText(const QDateTime& date, bool utc) {
  const QDateTime d = shown(date, utc);
  const QString zone = utc ? QStringLiteral("UTC") : d.timeZoneAbbreviation();
  return posix().toString(d, QStringLiteral("yyyy/MM/dd HH:mm:ss")) + QLatin1Char(' ') + zone;
}

QString predictionsHeader(const PredictionsHeaderInput& in) {
  QString out;
  out += QStringLiteral("Zelmora Predictions:\t%1 (%2)\n").arg(in.satName).arg(in.catalogNumber, 5, 10, QLatin1Char('0'));
  out += QStringLiteral("Times:\t\t\t%1\n").arg(in.displayUTC ? QStringLiteral("UTC") : QStringLiteral("Local Time"));
  out += QStringLiteral("Location:\t\t%1\n").arg(in.locationName);
  out += QString::asprintf("Latitude:\t\t%0.6lf", in.siteLatDegs) + QStringLiteral("°\n");
  out += QString::asprintf("Longitude:\t\t%0.6lf", -in.siteLongDegs) + QStringLiteral("°\n");
  out += elevationLine(in.siteAltitudeM, in.displayKM);
  if (in.second) {
    out += QStringLiteral("\nSecond Station:\t%1\n").arg(in.second->longName);
    out += QString::asprintf("Latitude:\t\t%0.4lf", in.second->latDegs) + QStringLiteral("°\n");
    out += QString::asprintf("Longitude:\t\t%0.4lf", in.second->lonDegs) + QStringLiteral("°\n");
    out += elevationLine(in.second->elevationM, in.displayKM);
    out += QLatin1Char('\n');
  }
  out += QStringLiteral("Run on:\t\t\t%1\nTLE:\t\t\t%2\n\n").arg(predictionsClockText(in.start, in.displayUTC), in.kepsDate);
  out += QStringLiteral("      Date       Time           Azimuth   Elevation     Downlink      Uplink\n");
  out += QStringLiteral("      ----------------------------------------------------------------------\n\n");
  return out;
}

PredictionsRun::PredictionsRun(SatellitePtr sat, const SiteGeometry& site, std::optional<SecondStation> second,
                               QDateTime start, bool displayUTC, PredictionTuning tuning)
    : sat_(std::move(sat)), site_(site), second_(std::move(second)), loopDate_(std::move(start)), utc_(displayUTC),
      tuning_(std::move(tuning)) {
  orbit::kepPreCalc(*sat_);
  sat_->elevationRising = false;
  sat_->aos = false;
  sat_->maxElevation = 0.0;
}

QString PredictionsRun::eventLine(const char* tag, double az, double el, bool secondSees, double secondEl) const {
  QString line = QString::asprintf("%s %s      %8.1f    %8.1f    %9.5f   %9.5f\n", tag,
                                   predictionsLoopText(loopDate_, utc_).toUtf8().constData(), az, el, down_, up_);
  if (secondSees) line += QString::asprintf("Sec:                                       %8.1f\n", secondEl);
  return line;
}

QString PredictionsRun::step(int count) {
  QString out;
  const KepObject& kep = sat_->satKep;
  for (int i = 0; i < count; ++i) {
    const double t = dateToEpochTime(loopDate_);
    const double D = std::floor(t);
    const double g = newcombSiderealFraction(D);
    const orbit::KeplerSolution k = orbit::solveKepler(kep, t);
    const orbit::SatState satState =
        orbit::getSatPosition(kep, sat_->satRAANPrecession, sat_->perigeePrecession, k.semiMajorAxis, t, k.trueAnomaly);
    const orbit::SitePosition site =
        orbit::getSitePosition(site_.siteLatRads, site_.siteLongRads, site_.siteAltitude_kM, t, D, g);
    const orbit::LookAngles look = orbit::lookAngles(satState, site);
    const double az = look.azimuthDegs();
    const double el = look.elevationDegs();
    bool secondSees = false;
    double secondEl = 0;
    if (second_) {
      const orbit::SitePosition other =
          orbit::getSitePosition(second_->latDegs * orbit::kRadsPerDegree, -second_->lonDegs * orbit::kRadsPerDegree,
                                 second_->elevationM / 1000.0, t, D, g);
      secondEl = orbit::lookAngles(satState, other).elevationDegs();
      secondSees = secondEl >= 0.0;
    }
    if (el > 0.0) {
      if (tuning_) tuning_(look.satVelocity(), down_, up_);
      if (!aos_) out += eventLine("Rise:", az, el, secondSees, secondEl);
      if (el > maxElevation_) {
        maxElevation_ = el;
      } else if (!maxDone_) {
        out += eventLine("Max: ", az, el, secondSees, secondEl);
        maxDone_ = true;
      }
      aos_ = true;
    } else {
      if (aos_) {
        out += eventLine("Set: ", az, 0.0, secondSees, secondEl);
        out += QLatin1Char('\n');
        maxDone_ = false;
        maxElevation_ = 0;
      }
      aos_ = false;
    }
    loopDate_ = loopDate_.addSecs(1);
  }
  sat_->aos = aos_;
  sat_->maxElevation = maxElevation_;
  return out;
}

}  // namespace zm
