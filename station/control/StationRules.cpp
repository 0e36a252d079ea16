// Plain rules of the station: which channels read their dial back, the rotor's flip, the move
// filter, the moon companion's message and the manual elevation slider.

#include "station/control/StationInternals.h"

namespace zm {

// Mode kinds whose dial is never read back: FM, packet and digital voice.
bool dialReadAllowedForKind(int kind) {
  switch (kind) {
    case 1: case 2: case 6: case 7: case 11: case 13: case 20: case 21: case 23: case 24: case 25:
      return false;
    default:
      return true;
  }
}

AzEl flippedAzEl(double azimuth, double elevation) {
  return {azimuth > 180.0 ? azimuth - 180.0 : azimuth + 180.0, 180.0 - elevation};
}

RotorCommand rotorCommandFiltered(double azimuth, double elevation, double lastAzimuth, double lastElevation,
                                  double filter, bool ignoreFilter) {
  RotorCommand c;
  const double dA = azimuth - lastAzimuth;
  const double dE = elevation - lastElevation;
  if (std::fabs(dA) <= filter && std::fabs(dE) <= filter && !ignoreFilter) return c;
  c.send = true;
  if (std::fabs(dA) < 2 * filter && std::fabs(dE) < 2 * filter) {
    // Lead by half the last change so a slow pass is met rather than chased.
    c.azimuth = std::clamp(azimuth + dA / 2, 0.0, 360.0);
    c.elevation = elevation + dE / 2;
    c.speed = 1;
  } else {
    c.azimuth = std::clamp(azimuth, 0.0, 360.0);
    c.elevation = elevation;
    c.speed = 4;
  }
  c.elevation = std::clamp(c.elevation, 0.0, 180.0);
  return c;
}

std::optional<SelenarPosition> selenarPositionFromMessage(const QVariantMap& userInfo) {
  SelenarPosition p;
  struct Field {
    const char* key;
    double* out;
    double lo, hi;
  };
  const Field fields[] = {{"azimuth", &p.azimuth, -360.0, 720.0},
                          {"elevation", &p.elevation, -90.0, 90.0},
                          {"range", &p.range, 0.0, 1.0e7}};
  for (const Field& f : fields) {
    const QString key = QString::fromLatin1(f.key);
    const std::optional<double> v = bus::numberFrom(userInfo, key);
    if (!v || !std::isfinite(*v) || *v < f.lo || *v > f.hi) {
      logf("distributedRotateNotificationCallback:dropped, %s %s", f.key,
           userInfo.contains(key) ? "not a usable number" : "missing");
      return std::nullopt;
    }
    *f.out = *v;
  }
  return p;
}

std::optional<double> rotorElevationForSlider(int sliderValue) {
  if (sliderValue >= 0 && sliderValue <= 90) return sliderValue + 90.0;
  if (sliderValue >= 270) return sliderValue - 270.0;
  return std::nullopt;
}

int wholeDegrees(double degrees) {
  if (!std::isfinite(degrees)) return 0;
  return static_cast<int>(std::clamp(degrees, -1.0e6, 1.0e6));
}

int sliderForRotorElevation(double elevation) {
  const int e = wholeDegrees(elevation);
  return elevation >= 90.0 ? e - 90 : e + 270;
}

}  // namespace zm
