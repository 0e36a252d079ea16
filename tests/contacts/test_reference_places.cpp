// Bearing prefixes, country labels, cities, zip codes and grid-to-zone suggestions of the DXCC
// reference data, and the park list records.

#include "contacts/reference/BWDXCCController.h"
#include "contacts/reference/Park.h"
#include "foundation/KeyedArchive.h"
#include "tests/contacts/ReferenceTestSupport.h"
#include "tests/support/LogCapture.h"

#include <QVariantMap>
#include <gtest/gtest.h>

namespace zm {
namespace {

using test::TestReferenceDelegate;

// Sets a reference data controller on top of a delegate that supplies its folders. Tests put files
// there, request a load and wait for it, since a request can return before its rows are in place.
// Lookups give a reference that is empty when nothing was found.
class ReferencePlaces : public ::testing::Test {
 protected:
  // Writes, loads and waits, so the new rows can be asked for on return. A failed write leaves
  // only this helper, and the test goes on with the old rows.
  void loadBearings(const QByteArray& text) {
    ASSERT_TRUE(delegate.writeData("bearings.dat", text));
    controller.loadBearings();
    controller.waitForLoads();
  }
  QString bearingFor(const QString& call) const {
    const BearingRef row = controller.getBearing(call);
    return row ? row->country : QStringLiteral("<none>");
  }

  TestReferenceDelegate delegate;
  // Declared after the delegate whose address it takes, so it is built after it and destroyed
  // before it.
  BWDXCCController controller{&delegate};
};

TEST(BearingScore, CountsFromTheStart) {
  struct Case {
    const char* call;
    const char* prefix;
    int score;
  };
  // A matching character adds 2, a "*" in the prefix adds 1, and a mismatch ends the count with
  // what was reached: "*1" gives 1 + 2 = 3, "VE3*" gives 6 + 1 = 7, and "W2" keeps the 2 for its
  // W. The shorter text ends the count as well. A dash adds nothing itself: "K1-" stays at 4, and
  // an equal letter after it brings "K1-A" to 6.
  const Case cases[] = {
      {"W1AW", "W", 2},      {"W1AW", "W1", 4},     {"W1AW", "K1", 0},       {"W1AW", "*1", 3},
      {"VE3ABC", "VE3*", 7}, {"VE3", "VE3ABC", 6},  {"K1-A", "K1-A", 6},     {"K1-A", "K1-B", 4},
      {"K1-", "K1-", 4},     {"K-A", "K-A", 2},     {"W1AW", "W2", 2},       {"", "W", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(bearingScore(c.call, c.prefix), c.score) << c.call << " " << c.prefix;
}

TEST_F(ReferencePlaces, BearingsLoadAndBestRow) {
  // Before a load the lookup answers empty rather than failing.
  EXPECT_FALSE(controller.getBearing("W1AW"));  // before the load
  ASSERT_TRUE(delegate.copyFixtureToData("bearings.dat"));
  controller.loadBearings();
  controller.waitForLoads();
  const auto rows = controller.bearingsArray();
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 5u);  // the comment and the short line give nothing

  const BearingRef w = controller.getBearing("w1aw");
  ASSERT_TRUE(w);
  EXPECT_EQ(w->prefix, "W");
  EXPECT_FLOAT_EQ(w->longitude, -75.5f);  // the file's West-positive degrees turned East-positive
  EXPECT_FLOAT_EQ(w->latitude, 39.95f);
  const BearingRef ja = controller.getBearing("JA1XYZ");
  ASSERT_TRUE(ja);
  EXPECT_EQ(ja->country, "Japan");  // a double tab separates like one
  EXPECT_FLOAT_EQ(ja->longitude, 139.69f);
  // VE3 scores 6 here, so a longer matching prefix beats a shorter one.
  EXPECT_EQ(controller.getBearing("VE3ABC")->prefix, "VE3");
  EXPECT_FALSE(controller.getBearing("ZX1"));
  EXPECT_FALSE(controller.getBearing(""));
}

TEST_F(ReferencePlaces, BearingTiesFollowTheWalk) {
  // Five rows, the middle one "S5": calls after "S" walk backward, others forward.
  loadBearings(
      "G\tEngland first\tEU\t14\t0.1\t51.5\n"
      "G\tEngland second\tEU\t14\t0.1\t51.5\n"
      "S5\tSlovenia\tEU\t15\t-14.5\t46.0\n"
      "W\tUSA first\tNA\t5\t77.0\t38.9\n"
      "W\tUSA second\tNA\t3\t122.4\t37.8\n");
  // Both G rows score 2, and a later row replaces an earlier one only with a higher score, so the
  // first one met wins. G comes before the middle row's S, so the walk starts at the top. W comes
  // after it, so the walk starts at the bottom and meets "USA second" first.
  EXPECT_EQ(bearingFor("G4ABC"), "England first");
  EXPECT_EQ(bearingFor("W1AW"), "USA second");
  EXPECT_EQ(bearingFor("ZZ1"), "<none>");

  // A "*" row scores for every call; the first one met is the answer when nothing else scores.
  loadBearings(
      "*\tAnywhere first\t--\t0\t0\t0\n"
      "DL\tGermany\tEU\t14\t-13.4\t52.5\n"
      "*\tAnywhere second\t--\t0\t0\t0\n");
  EXPECT_EQ(bearingFor("ZZ1"), "Anywhere second");  // 'Z' > 'D': backward
  EXPECT_EQ(bearingFor("A1"), "Anywhere first");
  // Germany scores 4 against 1 for the "*" rows, so the direction of the walk doesn't matter.
  EXPECT_EQ(bearingFor("DL1"), "Germany");
}

TEST_F(ReferencePlaces, BearingReadFailureKeepsRows) {
  ASSERT_TRUE(delegate.copyFixtureToData("bearings.dat"));
  controller.loadBearings();
  controller.waitForLoads();
  test::LogCapture log;
  // The byte 0xff can't occur in UTF-8, so the whole file is refused, and the rows loaded before
  // stay in use. A failed country load behaves differently and empties its list.
  loadBearings(QByteArray("W\tBroken \xff\tNA\t5\t1\t2\n"));
  EXPECT_TRUE(log.contains("loadBearings:Error:["));
  EXPECT_EQ(controller.bearingsArray()->size(), 5u);
}

TEST_F(ReferencePlaces, CountriesAbsentWhileLoading) {
  EXPECT_FALSE(controller.countryArray());
  ASSERT_TRUE(delegate.copyFixtureToData("countries.dat"));
  controller.loadCountries();
  controller.waitForLoads();
  ASSERT_TRUE(controller.countryArray());
  EXPECT_TRUE(controller.countriesLoaded());
  const auto countries = controller.countryArray();
  ASSERT_EQ(countries->size(), 4u);  // the three-field line gives no label
  EXPECT_EQ((*countries)[0].abbreviation, "US");
  EXPECT_DOUBLE_EQ((*countries)[0].latitude, 39.8);
  EXPECT_DOUBLE_EQ((*countries)[0].longitude, -98.6);
  EXPECT_EQ((*countries)[0].country, "United States");
  EXPECT_EQ((*countries)[2].country, "Japan");  // double tab
  EXPECT_DOUBLE_EQ((*countries)[2].latitude, 36.2);

  // A new request makes the list absent until its load ends; a reader keeps its own snapshot.
  ASSERT_TRUE(delegate.writeData("countries.dat", "FR\t46.6\t2.2\tFrance\n"));
  // Holds the load back so that the state between request and end can be looked at without a race.
  delegate.holdLoads();
  controller.loadCountries();
  EXPECT_FALSE(controller.countriesLoaded());
  EXPECT_FALSE(controller.countryArray());
  // Has to come before the wait, because a load that is held can't end.
  delegate.releaseLoads();
  controller.waitForLoads();
  ASSERT_EQ(controller.countryArray()->size(), 1u);
  // The list fetched earlier still has its four rows after the reload: a load puts a new list in
  // place instead of changing the one readers hold.
  EXPECT_EQ(countries->size(), 4u);

  // A read failure gives an empty list that counts as loaded.
  test::LogCapture log;
  // 0xe9 opens a longer UTF-8 sequence, but a plain "n" follows, so decoding fails.
  ASSERT_TRUE(delegate.writeData("countries.dat", QByteArray("FR\t46.6\t2.2\tFr\xe9nce\n")));
  controller.loadCountries();
  controller.waitForLoads();
  EXPECT_TRUE(log.contains("loadCountries:Error:["));
  EXPECT_TRUE(controller.countriesLoaded());
  ASSERT_TRUE(controller.countryArray());
  EXPECT_TRUE(controller.countryArray()->empty());
}

// The files are put in the resources folder, not the data folder, so this also shows that a start
// can do with the shipped copies.
TEST_F(ReferencePlaces, StartLoadsReadsTheShippedStyleFiles) {
  for (const char* name : {"dxcclist.dat", "bearings.dat", "countries.dat"})
    ASSERT_TRUE(delegate.copyFixtureToResources(name));
  controller.startLoads();
  controller.waitForLoads();
  EXPECT_TRUE(controller.dxccsLoaded());
  EXPECT_TRUE(controller.countriesLoaded());
  EXPECT_EQ(controller.bearingsArray()->size(), 5u);
  EXPECT_FALSE(controller.citiesArray());  // cities and zip codes are not part of the start
  EXPECT_FALSE(controller.zipsDictionary());
}

// The starter files shipped in the resources folder load and answer the common prefixes.
TEST(ShippedReferenceData, LoadsAndAnswers) {
  // Redirects only the resources folder to the source tree; the data folder remains the test
  // delegate's own. The test therefore depends on the real files, and editing those can break it.
  struct ShippedDelegate : TestReferenceDelegate {
    QString resourcesDataPath() const override { return QString(ZM_SOURCE_DIR) + "/resources/data_files"; }
  } delegate;
  BWDXCCController controller(&delegate);
  controller.startLoads();
  controller.waitForLoads();
  ASSERT_TRUE(controller.dxccsLoaded());
  const auto c = controller.collections("test");
  ASSERT_TRUE(c);
  // These five rows are held apart from the general list, and each must have been found in the
  // shipped file.
  for (const DxccRef& special : {c->usa_dxcc, c->european_russia_dxcc, c->asiatic_russia_dxcc, c->kaliningrad_dxcc,
                                 c->antarctica_dxcc}) {
    EXPECT_TRUE(special);
  }
  struct Case {
    const char* call;
    int entity;
  };
  // Most rows are plain prefixes. In "DL/W1AW" the part before the slash decides, giving 230 like
  // DL1ABC rather than 291. KG4 depends on the length of the suffix: three letters give 291, the
  // same as W1AW, and two letters give 105.
  const Case cases[] = {{"W1AW", 291},   {"K6XYZ", 291},   {"KH6ABC", 110}, {"KL7AA", 6},    {"VE3ABC", 1},
                        {"G4ABC", 223},  {"MM0ABC", 279},  {"DL1ABC", 230}, {"F5ABC", 227},  {"UA9ABC", 15},
                        {"RA2ABC", 126}, {"RA3ABC", 54},   {"JA1XYZ", 339}, {"VK2ABC", 150}, {"ZL1ABC", 170},
                        {"PY2ABC", 108}, {"ZS6ABC", 462},  {"4U1UN", 289},  {"4U1VIC", 206}, {"KC4", 13},
                        {"DL/W1AW", 230}, {"KG4ABC", 291}, {"KG4AB", 105}};
  for (const Case& k : cases) {
    const DxccRef row = controller.getDXCCFromCombinedCall(k.call);
    ASSERT_TRUE(row) << k.call;
    EXPECT_EQ(row->dxcc_numeric, k.entity) << k.call;
  }
  EXPECT_EQ(controller.getDXCCidFromPrefix("SV1ABC", "A", true)->dxcc_numeric, 180);
  // "RA" together with "9" gives 15, the same entity as UA9ABC above, so the second part can move
  // a call to another entity.
  EXPECT_EQ(controller.getDXCCidFromPrefix("RA", "9", true)->dxcc_numeric, 15);
  EXPECT_EQ(controller.getBearing("G4ABC")->country, "England");
  EXPECT_EQ(controller.getBearing("JA1XYZ")->country, "Japan");
  ASSERT_TRUE(controller.countryArray());
  // A lower bound, so the shipped list can grow without changing the test.
  EXPECT_GE(controller.countryArray()->size(), 40u);
}

TEST_F(ReferencePlaces, CitiesFollowTheWalkAndState) {
  ASSERT_TRUE(delegate.copyFixtureToData("cities.dat"));
  controller.loadCities();
  controller.waitForLoads();
  ASSERT_EQ(controller.citiesArray()->size(), 5u);
  // An empty state means that any will do. The lambda answers with the state because the fixture
  // has cities of the same name in different states.
  const auto state = [this](const char* c, const char* s, const char* k) {
    const CityRef row = controller.getCity(c, s, k);
    return row ? row->state : QStringLiteral("<none>");
  };
  // Middle row "PORTLAND": "Portland" walks forward, "Springfield" backward.
  EXPECT_EQ(state("Portland", "", "usa"), "OR");
  EXPECT_EQ(state("springfield", "", "USA"), "MA");
  // A given state settles the choice whatever the direction of the walk, and its letter case is
  // ignored.
  EXPECT_EQ(state("Springfield", "il", "USA"), "IL");
  // The country is required: unlike the state, an empty one matches nothing.
  EXPECT_EQ(state("Portland", "", ""), "<none>");
  EXPECT_EQ(state("", "", "USA"), "<none>");
  EXPECT_EQ(state("Newington", "CT", "Canada"), "<none>");
  const CityRef newington = controller.getCity("Newington", "CT", "USA");
  ASSERT_TRUE(newington);
  EXPECT_EQ(newington->cityname, "NEWINGTON");
  EXPECT_DOUBLE_EQ(newington->longitude, -72.7237);
}

TEST_F(ReferencePlaces, ZipCodes) {
  ASSERT_TRUE(delegate.copyFixtureToData("zips.dat"));
  controller.loadZips();
  controller.waitForLoads();
  EXPECT_EQ(controller.zipsDictionary()->size(), 2);  // the three-field line gives nothing
  const ZipRef newington = controller.getZip("06111");
  ASSERT_TRUE(newington);
  EXPECT_FLOAT_EQ(newington->latitude, 41.69f);  // the later line replaced the earlier
  EXPECT_FLOAT_EQ(newington->longitude, -72.73f);
  // The zip code is looked up as text, so the leading zero counts and "6111" doesn't find "06111".
  EXPECT_FALSE(controller.getZip("6111"));
  EXPECT_FALSE(controller.getZip("12345"));
  EXPECT_FALSE(controller.getZip(""));
}

TEST_F(ReferencePlaces, ZoneSuggestions) {
  // The zones are stored as text, so bad entries can reach the lookup. The value 41 stands in both
  // tables because CQ zones end at 40: the same number must be refused for one and accepted for
  // the other.
  const QVariantMap cq{{"FN31", "5"}, {"FN31PR", "4"}, {"JO62", "0"}, {"JO65", "41"}, {"IO91", "1A"}};
  const QVariantMap itu{{"JO65", "41"}, {"FN31", "8"}};
  ASSERT_TRUE(TestReferenceDelegate::write(delegate.dataPath() + "/cq.plist", encodeObjectToData(cq)));
  ASSERT_TRUE(TestReferenceDelegate::write(delegate.dataPath() + "/itu.plist", encodeObjectToData(itu)));
  EXPECT_FALSE(controller.cqZoneForGrid("FN31"));  // before the load: an empty table
  controller.loadCQSuggestions();
  controller.loadITUSuggestions();
  controller.waitForLoads();

  struct Case {
    const char* grid;
    const char* cq;
    const char* itu;
  };
  // A full six-character entry goes first: "fn31pr" gives CQ zone 4, not the 5 of FN31. The ITU
  // table has no such entry, so the same grid falls back to FN31 and gives 8. Letter case is
  // ignored.
  const Case cases[] = {
      {"FN31", "5", "8"},   {"fn31pr", "4", "8"}, {"FN31aa", "5", "8"},  // six characters fall back to four
      {"JO62", "", ""},     {"JO65", "", "41"},   {"IO91", "", ""},      // 0, 41 and "1A" are no CQ zones
      {"FN3", "", ""},      {"ZZ99", "", ""},     {"", "", ""},
  };
  for (const Case& c : cases) {
    // An absent zone is turned into "", so the table can write it as an empty text.
    EXPECT_EQ(controller.cqZoneForGrid(c.grid).value_or(""), c.cq) << c.grid;
    EXPECT_EQ(controller.ituZoneForGrid(c.grid).value_or(""), c.itu) << c.grid;
  }

  // An archive that does not decode empties the table; a missing one changes nothing.
  ASSERT_TRUE(TestReferenceDelegate::write(delegate.dataPath() + "/cq.plist", "not an archive"));
  QFile::remove(delegate.dataPath() + "/itu.plist");
  controller.loadCQSuggestions();
  controller.loadITUSuggestions();
  controller.waitForLoads();
  EXPECT_FALSE(controller.cqZoneForGrid("FN31"));
  // Still the 8 from the first load, as the file was removed before the second. The CQ table lost
  // its 5 because its file was there but couldn't be decoded.
  EXPECT_EQ(controller.ituZoneForGrid("FN31").value_or(""), "8");
}

TEST_F(ReferencePlaces, ZoneLockTimeouts) {
  // Shortens the wait for the lock, as both the load and the lookup below run into its limit.
  controller.setLockWait(std::chrono::milliseconds(20));
  ASSERT_TRUE(TestReferenceDelegate::write(delegate.dataPath() + "/cq.plist",
                                           encodeObjectToData(QVariantMap{{"FN31", "5"}})));
  test::LogCapture log;
  // Held by the test while the load tries to store its table. The load gives up after the wait and
  // drops what it read, and the lookup gives up likewise instead of hanging.
  controller.zoneSuggestionsLock().lock();
  controller.loadCQSuggestions();
  controller.waitForLoads();
  EXPECT_FALSE(controller.cqZoneForGrid("FN31"));
  controller.zoneSuggestionsLock().unlock();
  EXPECT_TRUE(log.contains("BWDXCCController:loadCQSuggestions:_zoneSuggestionsLock timed out"));
  EXPECT_TRUE(log.contains("BWDXCCController:cqZoneForGrid:_zoneSuggestionsLock timed out"));
  // Asked again with the lock free: the answer is still empty because the table was never stored,
  // not because the lookup timed out.
  EXPECT_FALSE(controller.cqZoneForGrid("FN31"));
}

TEST(ParkRecord, LinesFromTheList) {
  // The refused lines are an empty one, the header of the list, one with four fields, one without
  // a reference and one whose name marks the park as deleted.
  EXPECT_FALSE(Park::initWithCSV(""));
  EXPECT_FALSE(Park::initWithCSV("\"Reference\",\"Name\",\"Active\",\"EntityId\",\"Location\""));
  EXPECT_FALSE(Park::initWithCSV("K-0001,Acadia,1,291"));
  EXPECT_FALSE(Park::initWithCSV(",Acadia,1,291,US-ME"));
  EXPECT_FALSE(Park::initWithCSV("K-0002,DELETED Park,0,291,US-ME"));

  const auto quoted =
      Park::initWithCSV("K-0001,\"Acadia, National Park\",1,291,\"US-ME,US-NH\",44.35,-68.21,FN54vi");
  ASSERT_TRUE(quoted);
  EXPECT_EQ(quoted->reference, "K-0001");
  // Commas inside quotes are turned into "|" before the line is split at commas, and they stay
  // that way in the record. Code that shows a name or splits the locations has to expect "|".
  EXPECT_EQ(quoted->name, "Acadia| National Park");
  EXPECT_EQ(quoted->locationDesc, "US-ME|US-NH");
  EXPECT_EQ(quoted->grid, "FN54vi");
  EXPECT_TRUE(quoted->validGeo());
  // With several locations the first one gives the state: "US-ME|US-NH" answers ME.
  EXPECT_EQ(quoted->state().value_or("<none>"), "ME");

  // Latitude, longitude and grid are taken together or not at all. The third line has both
  // coordinates but no grid, and still gets the defaults, which validGeo refuses.
  for (const char* line : {"K-0003,Short Park,1,291,US-CT", "K-0003,Short Park,1,291,US-CT,41.7",
                           "K-0003,Short Park,1,291,US-CT,41.7,-72.7"}) {
    const auto park = Park::initWithCSV(line);
    ASSERT_TRUE(park) << line;
    EXPECT_EQ(park->latitude, "0.0");
    EXPECT_EQ(park->longitude, "0.0");
    EXPECT_EQ(park->grid, "JJ00aa");
    EXPECT_FALSE(park->validGeo());
  }

  // An empty quote pair is left as it is (and stops the unquoting of what follows).
  const auto empty = Park::initWithCSV("K-0004,\"\",1,291,\"US-VT\"");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->name, "\"\"");

  Park park;
  EXPECT_EQ(park.grid, "");
  // Without a location there is no state at all, whereas a location without a dash gives a state
  // that is present but empty, as the last check shows. Callers have to handle both.
  EXPECT_FALSE(park.state());
  park.locationDesc = "US|DL-BY";
  EXPECT_EQ(park.state().value_or("<none>"), "BY");
  park.locationDesc = "US|DL";
  EXPECT_EQ(park.state().value_or("<none>"), "");
}

TEST(ParkRecord, ValidGeo) {
  struct Case {
    const char* grid;
    const char* lat;
    const char* lon;
    bool valid;
  };
  // The grid needs at least four characters and must not begin with JJ00 or AA00 in either case.
  // Latitude has to lie within 90 degrees and longitude within 180, so 91 and -180.5 fail. Zero
  // for both coordinates counts as unset, but a single zero is a real place: "0" with "1" passes.
  const Case cases[] = {
      {"FN31", "41.7", "-72.7", true}, {"JJ00", "41.7", "-72.7", false}, {"aa00aa", "41.7", "-72.7", false},
      {"FN3", "41.7", "-72.7", false}, {"FN31", "91", "-72.7", false},    {"FN31", "41.7", "-180.5", false},
      {"FN31", "0", "0", false},       {"FN31", "0", "1", true},
  };
  for (const Case& c : cases) {
    Park park;
    park.grid = c.grid;
    park.latitude = c.lat;
    park.longitude = c.lon;
    EXPECT_EQ(park.validGeo(), c.valid) << c.grid << " " << c.lat << " " << c.lon;
  }
}

}  // namespace
}  // namespace zm
