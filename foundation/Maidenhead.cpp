/*
 * Converts positions to Maidenhead locators and back, and checks locator texts. The encoder and
 * mode 1 of the decoder halve the longitude so that both axes span 180 degrees, then split that
 * span pair by pair with the kRange counts; mode 0 works in whole degrees on its own path. Byte
 * checks run through checkedPairs, which mode 1 also uses to learn how many pairs to read, while
 * the validate functions test a QString of fixed length. No state is kept between calls.
 */
#include "foundation/Maidenhead.h"

#include "platform/log.h"

#include <QStringList>

#include <cmath>
#include <cstring>

namespace zm {
namespace {

// Values per pair: letters for pairs 1, 3, 5, digits for pairs 2, 4, 6.
constexpr int kRange[6] = {18, 10, 24, 10, 24, 10};
constexpr bool isDigitPair(int k) { return k % 2 == 1; }  // k counted from 0

// The value of one locator byte in pair k, or -1 when it is out of the pair's range.
int pairValue(unsigned char c, int k) {
  // Letters of either case count from 0. The range check at the end also catches bytes that are no
  // letter or digit, since they come out negative or too large. 'S' is 18, so it fails in pair 1
  // (0..17) but passes in pair 3 (0..23).
  int v;
  if (isDigitPair(k))
    v = c - '0';
  else if (c >= 'A' && c <= 'Z')
    v = c - 'A';
  else
    v = c - 'a';
  return (v < 0 || v >= kRange[k]) ? -1 : v;
}

// Shared by mode 1 and validLocator: the number of pairs, or -1 for an invalid text.
int checkedPairs(const QByteArray& text) {
  if (text.size() < 2) return -1;
  // Integer division drops an odd last byte and the cap drops bytes after the twelfth; neither is
  // examined. "FN3" therefore counts as one pair.
  const int pairs = static_cast<int>(std::min<qsizetype>(text.size() / 2, 6));
  for (int k = 0; k < pairs; ++k)
    for (int axis = 0; axis < 2; ++axis)
      if (pairValue(static_cast<unsigned char>(text.at(2 * k + axis)), k) < 0) return -1;
  return pairs;
}

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
int letterValue(char c) { return (c >= 'a' && c <= 'z') ? c - 'a' : c - 'A'; }

bool validateGrid(const QString& grid, qsizetype length) {
  if (grid.size() != length) return false;
  const QString upper = grid.toUpper();
  // Upper-casing can lengthen a text (a sharp s becomes "SS"), so the length is tested again
  // before characters are read by position.
  if (upper.size() != length) return false;
  const auto fieldLetter = [](QChar c) { return c >= u'A' && c <= u'R'; };
  const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
  if (!fieldLetter(upper.at(0)) || !fieldLetter(upper.at(1)) || !digit(upper.at(2)) || !digit(upper.at(3)))
    return false;
  if (length == 6) {
    const auto letter = [](QChar c) { return c >= u'A' && c <= u'Z'; };
    if (!letter(upper.at(4)) || !letter(upper.at(5))) return false;
  }
  return true;
}

}  // namespace

int longlat2locator(char* buffer, int pairCount, double longitude, double latitude) {
  if (!buffer || pairCount < 1 || pairCount > 6) return -1;
  if (!std::isfinite(longitude) || !std::isfinite(latitude)) return -1;
  for (int axis = 0; axis < 2; ++axis) {
    // Axis 0 fills the first character of each pair, axis 1 the second. For longitude -72.7,
    // latitude 41.7 the shifted ordinates are about 53.65 and 131.7, giving F, 3, P and N, 1, Q:
    // "FN31PQ".
    double ordinate = axis == 0 ? longitude / 2.0 : latitude;
    // Shift -90..+90 onto 0..180; the extra millionth keeps values rounded onto a boundary in the upper square.
    ordinate = std::fmod(ordinate + 270.000001, 180.0);
    if (ordinate < 0) ordinate += 180.0;  // only far outside the valid range
    int divisions = 1;
    for (int k = 0; k < pairCount; ++k) {
      divisions *= kRange[k];
      const double size = 180.0 / divisions;
      int value = static_cast<int>(ordinate / size);
      // Rounding in the division can reach the next step up; without the clamp the character would
      // leave the pair's range.
      if (value >= kRange[k]) value = kRange[k] - 1;
      if (value < 0) value = 0;
      ordinate -= value * size;
      buffer[2 * k + axis] = static_cast<char>((isDigitPair(k) ? '0' : 'A') + value);
    }
  }
  buffer[2 * pairCount] = '\0';
  return 0;
}

QString LatLon2Grid(bool sixCharacters, double latitude, double longitude) {
  // Three pairs need 7 bytes. Note that longlat2locator takes the longitude first, the reverse of
  // this function.
  char buffer[16];
  const int pairs = sixCharacters ? 3 : 2;
  if (longlat2locator(buffer, pairs, longitude, latitude) != 0) return QString("");
  QString grid = QString::fromLatin1(buffer);
  if (sixCharacters) grid = grid.left(4) + grid.mid(4).toLower();
  return grid;
}

int Grid2LatLon(const QString& locator, double* longitude, double* latitude, int mode) {
  if (mode == 1) {
    if (!longitude || !latitude) {
      logLine("locator2longlat:null pointers passed");
      return 0;
    }
    const QByteArray text = locator.toUtf8();
    const int pairs = checkedPairs(text);
    if (pairs < 0) return 0;
    double axes[2];
    for (int axis = 0; axis < 2; ++axis) {
      double ordinate = -90.0;
      int divisions = 1;
      for (int k = 0; k < pairs; ++k) {
        divisions *= kRange[k];
        // The divisions multiply up (18, 180, 4320, ...), so each pair adds steps of the square
        // size reached so far.
        ordinate += pairValue(static_cast<unsigned char>(text.at(2 * k + axis)), k) * 180.0 / divisions;
      }
      // Half a square moves the corner to the centre. "FN31" gives -36.5 and 41.5 here, so
      // longitude -73 and latitude 41.5; mode 0 gives the corner -74, 41.
      axes[axis] = ordinate + 90.0 / divisions;
    }
    *longitude = 2.0 * axes[0];
    *latitude = axes[1];
    return 1;
  }
  if (mode != 0 || !longitude || !latitude) return 0;
  // Five characters would leave half a pair, so they are refused; with seven or eight the rest is
  // ignored.
  if (locator.size() < 4 || locator.size() > 8 || locator.size() == 5) return 0;
  // Only the first six characters are read; they must be ASCII to be letters or digits.
  const QString head = locator.left(6);
  char text[10] = {0};
  for (qsizetype i = 0; i < head.size(); ++i) {
    const char16_t u = head.at(i).unicode();
    if (u >= 128) return 0;
    text[i] = static_cast<char>(u);
  }
  const bool six = head.size() == 6;
  if (!isAsciiLetter(text[0]) || !isAsciiLetter(text[1]) || !isAsciiDigit(text[2]) || !isAsciiDigit(text[3])) return 0;
  if (six && (!isAsciiLetter(text[4]) || !isAsciiLetter(text[5]))) return 0;
  double lon = 20.0 * letterValue(text[0]) + 2.0 * (text[2] - '0');
  double lat = 10.0 * letterValue(text[1]) + (text[3] - '0');
  if (six) {
    // A 2 by 1 degree square is cut into 24 parts each way: 1/12 degree of longitude, 1/24 of
    // latitude.
    lon += letterValue(text[4]) / 12.0;
    lat += letterValue(text[5]) / 24.0;
  }
  *longitude = lon - 180.0;
  *latitude = lat - 90.0;
  return 1;
}

int validLocator(const QByteArray& locator) { return checkedPairs(locator) < 0 ? -1 : 0; }

bool validateShortGrid(const QString& grid) { return validateGrid(grid, 4); }
bool validateLongGrid(const QString& grid) { return validateGrid(grid, 6); }
bool validateAnyGrid(const QString& grid) { return validateShortGrid(grid) || validateLongGrid(grid); }

bool validGrid(const QString& text) {
  return text.size() >= 2 && text.size() <= 8 && validLocator(text.toUtf8()) == 0;
}

bool validGrids(const QString& text) {
  // A text under four characters, the empty one included, passes without a check.
  if (text.size() < 4) return true;
  for (const QString& item : text.split(u',')) {
    QString trimmed = item.toUpper();
    qsizetype s = 0, e = trimmed.size();
    while (s < e && (trimmed.at(s) == u' ' || trimmed.at(s) == u'\t')) ++s;
    while (e > s && (trimmed.at(e - 1) == u' ' || trimmed.at(e - 1) == u'\t')) --e;
    // An empty item fails here, so "FN31," is refused.
    if (validLocator(trimmed.mid(s, e - s).toUtf8()) != 0) return false;
  }
  return true;
}

bool validGridsOld(const QString& text) {
  if (text.size() < 4) return true;
  for (const QString& item : text.split(u',')) {
    QString trimmed = item.toUpper();
    qsizetype s = 0, e = trimmed.size();
    while (s < e && (trimmed.at(s) == u' ' || trimmed.at(s) == u'\t')) ++s;
    while (e > s && (trimmed.at(e - 1) == u' ' || trimmed.at(e - 1) == u'\t')) --e;
    trimmed = trimmed.mid(s, e - s);
    // Short and empty items are skipped, unlike in validGrids, and longer ones are judged by their
    // first four characters.
    if (trimmed.size() < 4) continue;
    if (!validateShortGrid(trimmed.left(4))) return false;
  }
  return true;
}

bool sameGrid4Chars(const QString& text, const QString& other) {
  // The comparison is case-sensitive: "FN31pr" matches "FN31ab" but not "fn31". A text under four
  // characters matches nothing.
  return text.size() >= 4 && other.size() >= 4 && QStringView(text).left(4) == QStringView(other).left(4);
}

}  // namespace zm
