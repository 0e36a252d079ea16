#pragma once
// Elements of the Sun and Moon pseudo-satellites: fixed elements for the Sun, a yearly file with
// one block per month for the Moon. Angles are stored in radians.

#include "orbit/model/KepObject.h"

#include <QString>

namespace zm {

// The Sun's fixed elements (epoch 1990 January 1, 0h UT).
void loadSunKeps(KepObject& kep);

// The number after the first ':' of a line, blanks stripped; 0 without a ':'.
double moonKepValue(const QString& line);

// Reads the Moon's elements for that month from "<year>.txt" in the data folder, else in the
// resources. False (logged) when the file is missing, unreadable or too short. source, when given,
// receives "Disk" or "App Bundle".
bool loadMoonKeps(KepObject& kep, int year, int month, const QString& dataPath, const QString& resourcesPath,
                  QString* source = nullptr);
// The same from a file's text (for the readers and tests); sourceName only serves the log.
bool loadMoonKepsFromText(KepObject& kep, const QString& text, int year, int month, const QString& sourceName);

}  // namespace zm
