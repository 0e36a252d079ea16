#pragma once
// Maidenhead locators: positions (degrees, East and North positive) to locators and back.

#include <QByteArray>
#include <QString>

namespace zm {

// Writes the locator of pairCount pairs (1 to 6) and a terminating zero into buffer, which holds at
// least 2 * pairCount + 1 bytes. 0, or -1 without a buffer, with a pair count outside 1..6 or with a
// coordinate that is not a finite number.
int longlat2locator(char* buffer, int pairCount, double longitude, double latitude);
// "FN31" or, with the flag, "FN31pr"; empty when the position cannot be converted.
QString LatLon2Grid(bool sixCharacters, double latitude, double longitude);
// Mode 0: south-west corner of a 4- or 6-character square; mode 1: centre of the smallest square of a
// locator of 1 to 6 pairs. 1 when both outputs were written, else 0.
int Grid2LatLon(const QString& locator, double* longitude, double* latitude, int mode);
// 0 when the bytes are a valid locator of 1 to 6 pairs in either case, else -1.
int validLocator(const QByteArray& locator);
bool validateShortGrid(const QString& grid);
bool validateLongGrid(const QString& grid);
bool validateAnyGrid(const QString& grid);

bool validGrid(const QString& text);
bool validGrids(const QString& text);
bool validGridsOld(const QString& text);
bool sameGrid4Chars(const QString& text, const QString& other);

}  // namespace zm
