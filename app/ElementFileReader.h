#pragma once
// Reads an element file (a name line followed by the two element lines, per satellite) into
// catalogue satellites ready to propagate. The shell uses it to load its catalogue at start-up while
// the catalogue controller's loader (with merging, modes and the Sun and Moon) is not attached.

#include "orbit/model/SatelliteObject.h"

#include <QString>

#include <vector>

namespace zm {

// A satellite from its name and element lines (angles turned into radians, precession computed);
// null when the lines are refused.
SatellitePtr satelliteFromElements(const QString& name, const QString& line1, const QString& line2);

// Every decodable set of the file, in file order, the first of each name kept; empty when the file
// cannot be read (logged).
std::vector<SatellitePtr> readElementFile(const QString& path);

// The element file to load: the user's copy when readable, else the data folder's "kepler.dat", else
// the resources' "kepler.dat".
QString chooseElementFile(const QString& userKepsPath, const QString& dataPath, const QString& resourcesPath);

}  // namespace zm
