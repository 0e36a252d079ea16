/*
 * Checks conversion in both directions between coordinates and Maidenhead grid text, then the
 * validators that accept or refuse such text. Argument order differs between the calls:
 * LatLon2Grid takes latitude first, while longlat2locator and Grid2LatLon put longitude first.
 * Success codes differ too: longlat2locator and validLocator give 0 for success and -1 for
 * refusal, but Grid2LatLon gives 1 and 0. Fixed tables cover edges and refusals, and the last test
 * compares results with a reference data file.
 */
#include "foundation/Maidenhead.h"

#include "tests/support/LogCapture.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zm;

TEST(Locator, PositionToLocator) {
  struct Case {
    double lat, lon;
    const char* four;
    const char* six;
  };
  const Case cases[] = {
      {41.714775, -72.727260, "FN31", "FN31pr"},
      {0, 0, "JJ00", "JJ00aa"},
      {-0.0000001, 0, "JJ00", "JJ00aa"},  // the millionth guard keeps it in the upper square
      {90, 180, "AA00", "AA00aa"},        // both axes wrap to field A
      {-90, -180, "AA00", "AA00aa"},
  };
  for (const Case& c : cases) {
    // For 41.714775, -72.727260, longitude plus 180 is 107.27, giving field F (5 x 20), digit 3 (3
    // x 2) and letter p (15 x 5 minutes). Latitude plus 90 is 131.71, giving N, 1 and r.
    EXPECT_EQ(LatLon2Grid(false, c.lat, c.lon), c.four) << c.lat << " " << c.lon;
    EXPECT_EQ(LatLon2Grid(true, c.lat, c.lon), c.six) << c.lat << " " << c.lon;
  }
}

TEST(Locator, NonFiniteAndBadArgumentsGiveNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(LatLon2Grid(true, nan, 0), "");
  EXPECT_EQ(LatLon2Grid(false, 0, inf), "");
  // Six pairs need 12 characters and a terminator, so 16 bytes are enough.
  char buffer[16];
  EXPECT_EQ(longlat2locator(nullptr, 2, 0, 0), -1);
  EXPECT_EQ(longlat2locator(buffer, 0, 0, 0), -1);
  EXPECT_EQ(longlat2locator(buffer, 7, 0, 0), -1);
  EXPECT_EQ(longlat2locator(buffer, 6, -inf, 0), -1);
  // This must stop the test on failure, because the next check reads the buffer that only a
  // successful call has filled.
  ASSERT_EQ(longlat2locator(buffer, 6, 0, 0), 0);
  EXPECT_STREQ(buffer, "JJ00AA00AA00");
}

TEST(Locator, LocatorToPosition) {
  struct Case {
    const char* grid;
    // Mode 0 gives the south-west corner and mode 1 the centre. FN31 starts at -80 + 6 = -74 and
    // 40 + 1 = 41; half a square adds 1 and 0.5, giving -73 and 41.5.
    int mode;
    int result;
    double lon, lat;
  };
  const Case cases[] = {
      {"FN31", 0, 1, -74, 41},
      {"fn31", 0, 1, -74, 41},
      {"FN31", 1, 1, -73, 41.5},
      {"FN31pr", 0, 1, -72.75, 41.708333333},
      {"FN31pr", 1, 1, -72.708333333, 41.729166667},
      {"FN31prAB", 0, 1, -72.75, 41.708333333},  // only six characters are read
      {"JJ", 1, 1, 10, 5},
      {"FN3", 1, 1, -70, 45},  // read as FN
      {"FN31p", 0, 0, 0, 0},
      {"FN31YA", 1, 0, 0, 0},  // Y is beyond X in pair 3
      {"SA00", 1, 0, 0, 0},    // S is beyond R
      {"F", 1, 0, 0, 0},
      {"FN3", 0, 0, 0, 0},
      {"FN31pr00a", 0, 0, 0, 0},  // more than 8 characters
      {"F131", 0, 0, 0, 0},
      {"FN31p1", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // 999 is no possible coordinate, so an output left unwritten after a reported success fails
    // the comparison below.
    double lon = 999, lat = 999;
    ASSERT_EQ(Grid2LatLon(c.grid, &lon, &lat, c.mode), c.result) << c.grid << " mode " << c.mode;
    if (c.result) {
      EXPECT_NEAR(lon, c.lon, 1e-6) << c.grid;
      EXPECT_NEAR(lat, c.lat, 1e-6) << c.grid;
    }
  }
}

TEST(Locator, MissingOutputsAndNonAsciiAreRefused) {
  test::LogCapture log;
  double v = 0;
  EXPECT_EQ(Grid2LatLon("FN31", nullptr, &v, 1), 0);
  EXPECT_EQ(log.count("locator2longlat:null pointers passed"), 1);
  EXPECT_EQ(Grid2LatLon("FN31", &v, nullptr, 0), 0);
  // Four characters whose bytes run past the working copy: refused, never overrun.
  double lon = 0, lat = 0;
  EXPECT_EQ(Grid2LatLon(QString::fromUtf8("ÄÖÜ€"), &lon, &lat, 0), 0);
  EXPECT_EQ(Grid2LatLon(QString::fromUtf8("FN31prÄÖ"), &lon, &lat, 0), 1);
  EXPECT_NEAR(lon, -72.75, 1e-9);
}

TEST(Locator, Validation) {
  EXPECT_FALSE(validateShortGrid("SA00"));
  EXPECT_TRUE(validateShortGrid("fn31"));
  EXPECT_FALSE(validateShortGrid("FN31pr"));
  EXPECT_TRUE(validateLongGrid("FN31ZZ"));  // subsquare letters are not limited to X
  EXPECT_TRUE(validateLongGrid("FN31pr"));
  EXPECT_FALSE(validateLongGrid("FN3prr"));
  EXPECT_TRUE(validateAnyGrid("FN31pr"));
  EXPECT_TRUE(validateAnyGrid("FN31"));
  EXPECT_FALSE(validateAnyGrid("FN31p"));

  EXPECT_EQ(validLocator("FN31pr"), 0);
  EXPECT_EQ(validLocator("fn31PR00aa11"), 0);
  EXPECT_EQ(validLocator("F"), -1);
  EXPECT_EQ(validLocator("FN31YA"), -1);

  EXPECT_TRUE(validGrid("FN31"));
  EXPECT_FALSE(validGrid("FN31pr00a"));  // 9 characters
  // Text under four characters passes here, so a true result doesn't prove that a usable grid is
  // present.
  EXPECT_TRUE(validGrids("FN3"));        // too short to judge
  EXPECT_TRUE(validGrids("fn31, FN32\t,FN42pr"));
  EXPECT_FALSE(validGrids("FN31,XX99"));
  EXPECT_TRUE(validGridsOld("FN31,ab,FN42"));  // short items are skipped
  EXPECT_FALSE(validGridsOld("FN31,SA00xx"));
  EXPECT_TRUE(sameGrid4Chars("FN31pr", "FN31aa"));
  EXPECT_FALSE(sameGrid4Chars("FN31", "fn31"));
  // Identical text still doesn't count as the same grid when it has fewer than four characters.
  EXPECT_FALSE(sameGrid4Chars("FN3", "FN3"));
}

// Random interior points against hamlib's own conversion (tests/tools/locator_hamlib.py).
TEST(Locator, AgreesWithHamlib) {
  QFile file(ZM_SOURCE_DIR "/tests/tools/locator_hamlib.txt");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  int points = 0;
  while (!file.atEnd()) {
    const QString line = QString::fromLatin1(file.readLine()).trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const QStringList f = line.split(' ');
    // Two input coordinates, the 12-character locator and six longitude/latitude pairs make 15
    // fields. Stopping here keeps the indexing below in range.
    ASSERT_EQ(f.size(), 15);
    const double lon = f[0].toDouble(), lat = f[1].toDouble();
    char buffer[16];
    ASSERT_EQ(longlat2locator(buffer, 6, lon, lat), 0);
    EXPECT_EQ(QString::fromLatin1(buffer), f[2]) << line.toStdString();
    // Each prefix is checked against its own centre: three pairs read fields 7 and 8. Mode 1
    // accepts all 12 characters.
    for (int pairs = 1; pairs <= 6; ++pairs) {
      double clon = 0, clat = 0;
      ASSERT_EQ(Grid2LatLon(f[2].left(2 * pairs), &clon, &clat, 1), 1);
      EXPECT_NEAR(clon, f[3 + 2 * (pairs - 1)].toDouble(), 1e-6) << f[2].left(2 * pairs).toStdString();
      EXPECT_NEAR(clat, f[4 + 2 * (pairs - 1)].toDouble(), 1e-6) << f[2].left(2 * pairs).toStdString();
    }
    ++points;
  }
  // Without this, a file holding only comments would pass with nothing compared.
  EXPECT_GE(points, 50);
}
