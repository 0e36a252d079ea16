// Country, position and locator of a looked-up call from the reference data, and the portable flag
// that keeps the callbook replies from moving the station.

#include "tests/contacts/ReferenceTestSupport.h"
#include "tests/contacts/test_logwindow_support.h"
#include "tests/support/LogCapture.h"

#include "contacts/control/LogWindowController.h"
#include "contacts/reference/BWGeolocController.h"

#include <gtest/gtest.h>

namespace zm {
namespace {

class LogWindowCountry : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(delegate.copyFixtureToData("dxcclist.dat"));
    ASSERT_TRUE(delegate.copyFixtureToData("geoloc_01.dtz"));
    ASSERT_TRUE(delegate.copyFixtureToData("bearings.dat"));
    dxcc.loadDxccs();
    dxcc.loadBearings();
    dxcc.waitForLoads();
    delegate.dxcc = &dxcc;
    ASSERT_TRUE(geoloc.loadGeoloc());
  }
  std::unique_ptr<LogWindowController> window() {
    LogWindowServices s = rig.services();
    s.dxcc = &dxcc;
    s.geoloc = &geoloc;
    return std::make_unique<LogWindowController>(std::move(s), rig.desk, rig.view, rig.notifications);
  }

  test::TestReferenceDelegate delegate;
  BWDXCCController dxcc{&delegate};
  BWGeolocController geoloc{&delegate};
  test::LogWindowRig rig;
};

TEST_F(LogWindowCountry, PlainAndPortableCalls) {
  struct Case {
    const char* call;
    const char* country;
    const char* firstName;
    double latitude, longitude;
    const char* gridStart;
    bool portable;
  };
  const Case cases[] = {
      // The exact entry names and places the station.
      {"K1ABC", "United States", "Mike", 42.36, -71.06, "FN42", false},
      // A portable marker is no prefix: placed by the base call, and no longer portable.
      {"K1ABC/P", "United States", "", 42.36, -71.06, "FN42", false},
      // A foreign prefix part: the station is in that country, and stays portable; no geolocation
      // entry matches the prefix, so its bearing record places it.
      {"VE3/K1ABC", "Canada", "", 43.65, -79.38, "FN03", true},
      // Neither an exact entry nor a best match for the base call: the bearing record of its prefix.
      {"G4XYZ", "England", "", 51.50, -0.12, "IO91", false},
      {"G4XYZ/P", "England", "", 51.50, -0.12, "IO91", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    auto w = window();
    w->dxccLookup(c.call);
    EXPECT_EQ(w->fields().country, c.country);
    EXPECT_EQ(w->fields().firstName, c.firstName);
    EXPECT_EQ(w->lookupPortable(), c.portable);
    EXPECT_NEAR(w->logLatitude(), c.latitude, 1e-4);  // bearing records are single precision
    EXPECT_NEAR(w->logLongitude(), c.longitude, 1e-4);
    EXPECT_TRUE(w->fields().grid.startsWith(c.gridStart)) << w->fields().grid.toStdString();
    EXPECT_EQ(w->fields().grid.size(), 6);
  }
}

TEST_F(LogWindowCountry, UnknownEntityKeepsOnlyTheExactEntry) {
  // No entity for JA: a plain call keeps its exact entry, a portable one gets no position at all.
  auto plain = window();
  plain->dxccLookup("JA1AAA");
  EXPECT_TRUE(plain->fields().country.isEmpty());
  EXPECT_EQ(plain->fields().firstName, "Ken");
  EXPECT_NEAR(plain->logLatitude(), 35.68, 1e-6);
  auto portable = window();
  portable->dxccLookup("JA1AAA/P");
  EXPECT_EQ(portable->logLatitude(), 0.0);
  EXPECT_TRUE(portable->fields().grid.isEmpty());
}

TEST_F(LogWindowCountry, LookupShowsTheFlagOfTheEntity) {
  QDir().mkpath(rig.dir.path() + "/resources/flags");
  QImage flag(8, 5, QImage::Format_RGB32);
  flag.fill(Qt::red);
  ASSERT_TRUE(flag.save(rig.dir.path() + "/resources/flags/United States.png"));
  auto w = window();
  EXPECT_EQ(w->flagImage("UNITED STATES").pixel(0, 0), flag.pixel(0, 0));
  EXPECT_EQ(w->flagImage("").size(), w->flagImage("Nowhere").size()) << "the stand-in for a missing flag";
  EXPECT_FALSE(w->flagImage("").isNull());
  EXPECT_EQ(w->fullPicPath(""), "");
  EXPECT_EQ(w->fullPicPath("k1abc"), w->picPath() + "K1ABC.jpg");
}

}  // namespace
}  // namespace zm

namespace zm {
namespace {

TEST(LogWindowPicture, CachedQslPictureIsShownUprightInPlaceOfTheFlag) {
  test::LogWindowRig rig;
  ASSERT_TRUE(QFile::copy(QString(ZM_FIXTURES_DIR) + "/images/exif_orientation_6.jpg",
                          rig.cachePath + "/Cached QSL Pics/K1ABC.jpg"));
  LogWindowController window = rig.controller();
  test::LogCapture log;
  window.fields().call = "K1ABC";
  window.logWindow_Lookup();
  EXPECT_EQ(window.fields().picture.size(), QSize(48, 32)) << "stored 32 x 48, turned a quarter";
  EXPECT_EQ(log.count("BW_DEV:exif_dictionary:orientation:call:[K1ABC] [6]"), 1);
}

TEST(LogWindowPicture, UndecodablePictureLeavesTheFlag) {
  test::LogWindowRig rig;
  QFile bad(rig.cachePath + "/Cached QSL Pics/K1ABC.jpg");
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not a picture");
  bad.close();
  LogWindowController window = rig.controller();
  test::LogCapture log;
  window.fields().call = "K1ABC";
  window.logWindow_Lookup();
  EXPECT_EQ(window.fields().picture.size(), window.flagImage("").size());
  EXPECT_EQ(log.count("showQSlPic:K1ABC cacheImage creation failed"), 1);
}

}  // namespace
}  // namespace zm
