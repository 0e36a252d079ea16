#pragma once
// Two-line element sets: decoding, the validity test of a downloaded file, the writer of the
// catalogue and the encoder of the assumed-decimal exponent fields. Number texts never follow the
// user's locale.

#include "foundation/FileHelpers.h"
#include "orbit/model/KepObject.h"
#include "orbit/model/SatelliteObject.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace zm {

// Cuts trailing blanks, tabs, carriage returns and line feeds.
std::string_view stripTrailingBlanks(std::string_view line);

// Fills the element set from the two lines; angles stay in degrees. Each line is checked and
// decoded on its own (an accepted line fills its fields even when the other is refused). A line is
// accepted when it is 69 characters long after stripping and starts with its line number. A line with a
// field outside the physical range is refused and logged with the set's name (or its catalogue number
// when no name is given) and the field: line 1's epoch day (0 to below 367), mean-motion derivatives
// and drag term (magnitude below 1); line 2's mean motion (above 0, at most 20 revolutions a day),
// eccentricity (below 0.99), inclination (0..180 degrees) and the other angles (0..360 degrees).
// True when both lines were accepted; otherwise problem (when given) says why, as the operator is told.
bool decodeTLE(std::string_view line1, std::string_view line2, KepObject& kep, std::string_view setName = {},
               std::string* problem = nullptr);
bool decodeTLE(const QString& line1, const QString& line2, KepObject& kep, const QString& setName = {});
inline bool decodeTLE(const char* line1, const char* line2, KepObject& kep) {
  return decodeTLE(std::string_view(line1), std::string_view(line2), kep);
}

// Reads an assumed-decimal exponent field (" 12345-3" is 0.00012345).
double readNoradExponent(std::string_view field);
// Writes one (8 characters).
std::string noradEvalue(double value);

// The mod-10 checksum of an element line's first 68 columns (digits count their value, '-' one).
int tleChecksum(std::string_view line);

// The two element lines of an element set whose angles are in radians.
std::string tleLine1(const KepObject& kep);
std::string tleLine2(const KepObject& kep);

// True when the text holds at least one decodable element set.
bool validKeps(const QString& text);

// The element file text of these satellites (Sun and Moon left out) and how many sets it holds.
std::string keplerFileText(const std::vector<SatellitePtr>& satellites, int* count = nullptr);
// Writes it to the path through a temporary file renamed into place once every byte is on disk;
// false (logged, told as the caller asks) on failure, with the old file left whole.
// keptVerbatim (refused sets as read) follows the written sets unchanged.
bool writeKepsFile(const QString& path, const std::vector<SatellitePtr>& satellites,
                   const QByteArray& keptVerbatim = {}, TellOperator tell = TellOperator::onceByNotification);

// Logs one line with the satellite's elements.
void displayKeps(const SatelliteObject& sat);

}  // namespace zm
