#pragma once
// One element set. Filled by the element decoder or the Sun and Moon loaders and completed by
// kepPreCalc before its satellite joins the catalogue; it is not changed after that, so every queue
// may read it without a lock. Angles in radians once loaded (the decoder itself gives degrees).

#include <QString>

namespace zm {

struct KepObject {
  QString designator;
  int catalogNumber = 0;
  double kepsEpochDay = 0;   // day of the year with fraction, as in line 1
  double epochDay = 0;       // day number (days since 1979 January 0.0 UT)
  int epochYear = 0;         // two-digit year
  double nddot6 = 0;
  double bstar = 0;
  int elementSet = 0;
  double inclination = 0;
  double epochRAAN = 0;
  double eccentricity = 0;
  double epochArgPerigee = 0;
  double epochMeanAnomaly = 0;
  double epochMeanMotion = 0;  // revolutions per day
  double orbitalDecay = 0;     // revolutions per day squared (mean motion grows by twice this a day)
  int orbitNum = 0;
  int checksum = 0;
  double semiMajorAxis = 0;    // km, at epoch
  double referenceOrbit = 0;   // revolutions
  bool geostationary = false;
};

}  // namespace zm
