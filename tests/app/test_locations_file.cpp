// Saved locations: the file format, the key rule, the loader's choice of file, the grid squares and
// the editor actions against a private data folder.

#include "shell/Locations.h"
#include "foundation/ui/Alerts.h"
#include "orbit/model/SiteRec.h"
#include "platform/defaults.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cmath>

namespace zm {
namespace {

// Exercises the location code at two levels. The format tests call free functions on literal bytes
// or on the cities.dat fixture, while the LocationsTest cases drive a Locations object whose data
// and resource folders lie under a temporary home. Its fixture puts the default list in the
// resource folder, so a case picks its source by writing or deleting files and then calling
// loadLocations; selecting and editing come after that. Results are read back from the list, the
// snapshot, the site, the defaults and two callback counters. A file that can't be opened reads as
// empty bytes.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs it; a failed open leaves only this helper, and the
// calling test goes on. WriteOnly truncates, so each call replaces the whole file, and the QFile
// destructor closes it before the caller loads.
void writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

// The key joins the non-empty parts with commas and keeps a "?" state, while the long name drops
// that state. An empty country leaves a trailing space in the long name: Austin, TX gives the key
// "Austin, TX" but the long name "Austin TX ".
TEST(LocationsFormat, KeyRuleAndLongName) {
  struct Case {
    const char *city, *state, *country, *key, *longName;
  } cases[] = {
      {"Springfield", "IL", "USA", "Springfield, IL, USA", "Springfield IL USA"},
      {"Paris", "", "France", "Paris, France", "Paris France"},
      {"Austin", "TX", "", "Austin, TX", "Austin TX "},
      {"Oslo", "", "", "Oslo", "Oslo "},
      {"Austin", "?", "USA", "Austin, ?, USA", "Austin USA"},
  };
  for (const auto& c : cases) {
    Location l;
    l.city = c.city;
    l.state = c.state;
    l.country = c.country;
    EXPECT_EQ(locationKey(l.city, l.state, l.country), QString(c.key));
    EXPECT_EQ(locationLongName(l), QString(c.longName));
  }
}

TEST(LocationsFormat, ParsesSkipsAndRemembers) {
  // Starts at -2, which is neither an index nor the "not found" value -1, so the checks below
  // prove that the parser wrote it.
  int remembered = -2;
  const auto list = parseLocations(readAll(ZM_FIXTURES_DIR "/app/cities.dat"), "Austin", &remembered);
  ASSERT_EQ(list.size(), 5u);  // comment, blank, case-duplicate, short and city-less lines skipped
  EXPECT_EQ(list[0].key, "Springfield, IL, USA");
  EXPECT_EQ(list[0].name, "Capitol");
  EXPECT_DOUBLE_EQ(*list[0].elevation, 180.0);
  // Compared in single precision because the expected value is also computed in float: 39.7817
  // degrees is about 0.6943 radians.
  EXPECT_FLOAT_EQ(static_cast<float>(list[0].latRads), static_cast<float>(39.7817f * static_cast<float>(M_PI / 180)));
  EXPECT_FALSE(list[1].elevation.has_value());  // exactly five fields: no name, no elevation
  EXPECT_TRUE(list[1].name.isEmpty());
  // "Austin" names two locations: the later one is chosen. Case matters for the city.
  EXPECT_EQ(remembered, 3);
  EXPECT_EQ(list[3].key, "Austin, ?, USA");
  // The same variable still holds 3 from the first call, so a city without a match must overwrite
  // it with -1.
  parseLocations(readAll(ZM_FIXTURES_DIR "/app/cities.dat"), "austin", &remembered);
  EXPECT_EQ(remembered, -1);

  // A position that is not a number stays not-a-number.
  const auto bad = parseLocations("X\t\t\tnorth\t1\n", {}, nullptr);
  ASSERT_EQ(bad.size(), 1u);
  // NaN is unequal even to itself, so only isnan can check it; the line itself is kept, not
  // skipped.
  EXPECT_TRUE(std::isnan(bad[0].latDegs));
}

TEST(LocationsFormat, WrittenLine) {
  const auto list = parseLocations("Paris\t\tFrance\t48.8566\t2.3522\n", {}, nullptr);
  // Five fields in, seven out: the missing name becomes an empty column and the missing elevation
  // a 0, and positions get seven decimals.
  EXPECT_EQ(printLocationLine(list[0]), QByteArray("Paris\t\tFrance\t48.8566000\t2.3522000\t\t0\n"));
  Location l;
  l.city = "Oslo";
  // A state holding the text "(null)" must come out as an empty column.
  l.state = "(null)";
  l.name = "Home";
  l.elevation = 12.5;
  l.setPosition(59.91, 10.75);
  EXPECT_EQ(printLocationLine(l), QByteArray("Oslo\t\t\t59.9100000\t10.7500000\tHome\t12.5\n"));
}

TEST(LocationsFormat, GridSquares) {
  // Three lines survive. fn31 is upper-cased, the repeated FN31 stays because squares are not
  // de-duplicated, and JO59 is kept despite its extra field. The six-character FN31pr, ZZ00
  // (Maidenhead field letters end at R) and EM10 without a description are dropped.
  const auto grids = parseUserGrids("// mine\nfn31\tHome\nFN31\tAgain\nFN31pr\tSix\nZZ00\tBad\nEM10\n\nJO59\tOslo\textra\n");
  ASSERT_EQ(grids.size(), 3u);
  EXPECT_EQ(grids[0].gridSquareName, "FN31");
  EXPECT_EQ(grids[0].description, "Home");
  // The south-west corner of the square, east positive: N is 13, so 13 * 10 - 90 + 1 = 41, and F
  // is 5, so 5 * 20 - 180 + 3 * 2 = -74.
  EXPECT_DOUBLE_EQ(grids[0].latitude, 41.0);
  EXPECT_DOUBLE_EQ(grids[0].longitude, -74.0);
  EXPECT_EQ(grids[1].gridSquareName, "FN31");
  EXPECT_EQ(grids[2].gridSquareName, "JO59");
}

TEST(LocationsFormat, MarkerOnTheGlobe) {
  // Latitude 0, longitude 0 faces -z after the half turn; the north pole is +y.
  const GlobeMarker m = globeMarker(0, 0);
  // Point and label lie on the same ray at radius 1.01 and 1.1, both just outside a unit globe.
  // The arguments are radians, latitude first.
  EXPECT_NEAR(m.point[2], -1.01f, 1e-5);
  EXPECT_NEAR(m.label[2], -1.1f, 1e-5);
  const GlobeMarker n = globeMarker(static_cast<float>(M_PI / 2), 0);
  EXPECT_NEAR(n.point[1], 1.01f, 1e-5);
}

class LocationsTest : public ::testing::Test {
 protected:
  // The folders must exist before the copy, since QFile::copy does not create them.
  LocationsTest() {
    QDir().mkpath(dataPath());
    QDir().mkpath(resources());
    QFile::copy(ZM_FIXTURES_DIR "/app/cities.dat", resources() + "/cities.dat");
    locations.beep = [this] { ++beeps; };
    locations.savePrefs = [this] { ++saves; };
  }
  // The responder is set through a free function and not on this object, so it is reset here to
  // keep one test's answer from reaching the next.
  ~LocationsTest() override { ui::setAlertResponder(nullptr); }
  QString dataPath() const { return home.file("data"); }
  QString resources() const { return home.file("res"); }
  // Matches the key exactly, case included, and returns its index; without a match it returns -1
  // and leaves the selection alone.
  int selectKey(const QString& key) {
    const auto& list = locations.mLocations();
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].key == key) {
        locations.setSelectedIndex(static_cast<int>(i));
        return static_cast<int>(i);
      }
    return -1;
  }

  test::TempHome home;
  Defaults defaults{"com.brambleworks.Zelmora.test"};
  SiteRec site;
  // Must stay below home, defaults and site: members are built in declaration order, and
  // dataPath() and resources() already read home here.
  Locations locations{dataPath(), resources(), defaults, site};
  int beeps = 0, saves = 0;
};

TEST_F(LocationsTest, SourceFileOrder) {
  test::LogCapture log;
  QFile::remove(resources() + "/cities.dat");
  EXPECT_FALSE(locations.loadLocations());
  EXPECT_TRUE(log.contains("loadLocations: No Locations file found"));
  EXPECT_FALSE(log.contains("loadUserGrids"));

  // An empty file still counts as found, so the load succeeds with no locations and goes on to
  // look for the grids.
  writeFile(dataPath() + "/cities.dat", "");
  EXPECT_TRUE(locations.loadLocations());
  EXPECT_TRUE(log.contains("loadLocations array:length:[0]"));
  EXPECT_TRUE(log.contains("loadUserGrids: No user grid file found"));

  writeFile(dataPath() + "/cities.dat", "Lima\t\tPeru\t-12\t-77\n");
  // The user file takes precedence over cities.dat and is not merged with it, so Lima disappears.
  writeFile(dataPath() + "/user_locations.dat", "Quito\t\tEcuador\t0\t-78\tQ\t2850\n");
  writeFile(dataPath() + "/user_grids.dat", "FN31\tHome\n");
  locations.loadLocations();
  ASSERT_EQ(locations.mLocations().size(), 1u);
  EXPECT_EQ(locations.mLocations()[0].key, "Quito, Ecuador");
  const auto snap = locations.snapshot();
  // A location is labelled by its name column, a grid square by the square and not its description
  // "Home".
  EXPECT_EQ(snap->locationMarkerNames, QStringList({"Q", "FN31"}));
  EXPECT_EQ(snap->markers.size(), 2u);
  EXPECT_EQ(snap->gridSquares.size(), 1u);
}

TEST_F(LocationsTest, MarkersFullLeaveLaterNamesAndSquaresOut) {
  QByteArray many;
  // One line more than the marker limit; distinct cities keep the duplicate rule from dropping
  // any.
  for (int i = 0; i < kMaxLocationMarkers + 1; ++i) many += QString("C%1\t\t\t1\t2\tN%1\n").arg(i).toUtf8();
  writeFile(dataPath() + "/user_locations.dat", many);
  writeFile(dataPath() + "/user_grids.dat", "FN31\tHome\n");
  locations.loadLocations();
  const auto snap = locations.snapshot();
  // Only the markers are capped, not the list. Locations take their places first, so nothing is
  // left for the FN31 square.
  EXPECT_EQ(snap->locations.size(), static_cast<size_t>(kMaxLocationMarkers + 1));
  EXPECT_EQ(snap->markers.size(), static_cast<size_t>(kMaxLocationMarkers));
  EXPECT_TRUE(snap->gridSquares.empty());
}

TEST_F(LocationsTest, ChooseSetsSiteAndRemembersCity) {
  locations.loadLocations();
  ASSERT_GE(selectKey("Springfield, IL, USA"), 0);
  ASSERT_TRUE(locations.locationChosen());
  EXPECT_DOUBLE_EQ(site.siteLatDegs, 39.7817);
  EXPECT_DOUBLE_EQ(site.siteLongDegs, 89.6501);  // West positive
  EXPECT_DOUBLE_EQ(site.siteAltitude_M, 180.0);
  EXPECT_EQ(site.ns_location_name.get(), "Springfield IL USA");
  // Only the city is stored, not the whole key, so among several entries with that city the next
  // load takes the last.
  EXPECT_EQ(defaults.stringForKey("location_city"), "Springfield");
  EXPECT_EQ(saves, 1);
  // The next load selects it again.
  locations.loadLocations();
  EXPECT_EQ(locations.selectedKey(), "Springfield, IL, USA");

  locations.setSelectedIndex(-1);
  EXPECT_FALSE(locations.locationChosen());
  EXPECT_EQ(beeps, 1);
}

TEST_F(LocationsTest, EditorReplacesSameKeyAndWritesUserFile) {
  locations.loadLocations();
  selectKey("Austin, TX");
  // The form starts from the selected location, so changing only name and elevation leaves its key
  // as it was.
  auto form = locations.editLocation();
  ASSERT_TRUE(form.has_value());
  form->name = "Office";
  form->elevation = 200;
  ASSERT_TRUE(locations.locationOK(*form));
  // State set and country empty: the same key, so it is replaced, not added.
  const auto& list = locations.mLocations();
  EXPECT_EQ(list.size(), 5u);
  EXPECT_EQ(locations.findLocationByKey("austin, tx")->name, "Office");
  EXPECT_EQ(locations.selectedKey(), "Austin, TX");  // the later Austin of the rewritten file
  // Stored West positive like the site's longitude, hence no minus sign for Texas.
  EXPECT_DOUBLE_EQ(defaults.doubleForKey("site_longitude"), 97.7431);
  // Written sorted by city.
  const QList<QByteArray> lines = readAll(locations.userLocationsPath()).split('\n');
  // Each line ends in a newline, so split adds an empty last element; indexes 0 to 4 are the five
  // locations.
  EXPECT_TRUE(lines[0].startsWith("Austin\t"));
  EXPECT_TRUE(lines[4].startsWith("Springfield\t"));

  EXPECT_FALSE(locations.locationOK(LocationForm{}));  // empty city
  EXPECT_EQ(beeps, 1);
}

TEST_F(LocationsTest, RemoveAndDefaults) {
  writeFile(dataPath() + "/user_locations.dat", "Quito\t\tEcuador\t0\t-78\tQ\t2850\n");
  locations.loadLocations();
  // The responder returns the number of the pressed button; 0 confirms.
  ui::setAlertResponder([](const QString&, const QString&) { return 0; });
  // Removing the only location leaves the file as it was, so the reload brings it back.
  EXPECT_TRUE(locations.removeLocation());
  EXPECT_EQ(locations.mLocations().size(), 1u);

  // Defaults delete the user file and reload the default list.
  EXPECT_TRUE(locations.locationsDefaults());
  EXPECT_FALSE(QFile::exists(locations.userLocationsPath()));
  EXPECT_EQ(locations.mLocations().size(), 5u);
  // Without a user file nothing further happens.
  EXPECT_FALSE(locations.locationsDefaults());

  // "Cancel" keeps the location.
  ui::setAlertResponder([](const QString&, const QString&) { return 1; });
  selectKey("Oslo");
  EXPECT_FALSE(locations.removeLocation());
  EXPECT_TRUE(locations.findLocationByKey("Oslo").has_value());
}

}  // namespace
}  // namespace zm
