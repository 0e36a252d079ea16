// The 2D map view on the offscreen platform: images and composite, settings and follow modes, and
// the drawn layers checked by their pixels.

#include "maps/ui/map_2D_view.h"

#include "maps/ui/ViewImages.h"
#include "platform/dispatch.h"
#include "tests/maps/FakeMapSource.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace zm {
namespace {

// Runs the real map widget against a fake data source and judges it mainly by the pixels it
// paints. A test puts its data into the source, then creates the view, attaches controls and
// starts the map; images arrive through the main queue, which must be pumped before the composite
// can be used. Frames are painted into an image without a window, and most pixel checks compare
// two frames that differ in one condition. Source and view are shared by the helpers, and source
// data changed after the start takes effect at the next frame.
class MapView : public ::testing::Test {
 protected:
  test::TempHome home;
  test::FakeMapSource source;
  // Declared after the source, and so destroyed before it, because the view is given a pointer to
  // it.
  std::unique_ptr<map_2D_view> view;

  void start(int width, int set, map_2D_view::Controls controls = {}) {
    // A second call replaces the view, so one test can start afresh several times. Controls are
    // attached before the map starts.
    view = std::make_unique<map_2D_view>(&source);
    view->attachControls(controls);
    view->start2DMap(width, set);
    waitForComposite();
  }
  void waitForComposite() {
    // Returns at once if a composite is already held, so after a change of width the caller must
    // also wait for the new size. A failed ASSERT leaves only this helper, not the test that
    // called it.
    ASSERT_TRUE(mainQueue().pumpUntil([&] { return !view->mapImageComposite().isNull(); }, 5.0));
    mainQueue().pump();  // the night shade queued by the image load
  }
  QImage render() {
    // All frames use one format without alpha, so pixels of two frames can be compared directly.
    QImage image(view->size(), QImage::Format_RGB32);
    view->render(&image);
    return image;
  }
  // The pixel under a latitude and East longitude.
  QColor at(const QImage& image, double lat, double lon) {
    const MapPoint p = view->latLonToPoint(lat, lon);
    // Map y grows upwards from the south edge and image rows grow downwards. At width 1024,
    // latitude 40 gives y = 369.8 and so row 511 - 369 = 142.
    return image.pixelColor(int(p.x), image.height() - 1 - int(p.y));
  }
  // The plain sum of the channels, from 0 to 765; enough to compare one spot with and without
  // shade.
  static int brightness(QColor c) { return c.red() + c.green() + c.blue(); }
};

TEST_F(MapView, LoadsTheImageOfTheWidthAndSetAndCentresTheSite) {
  test::LogCapture log;
  start(1024, 0);
  EXPECT_TRUE(log.contains("start2DMap:SinCosTable inited"));
  EXPECT_EQ(view->size(), QSize(1024, 512));
  EXPECT_DOUBLE_EQ(view->scale(), 1024 / 360.0);
  EXPECT_EQ(view->backgroundMapColor(), QColor::fromRgbF(0.09, 0.29, 0.38));
  // Site at 0: the composite is the base image itself.
  const QImage base = view->mapImage(), composite = view->mapImageComposite();
  for (int x : {0, 100, 511, 1023}) EXPECT_EQ(composite.pixel(x, 200), base.pixel(x, 200)) << x;
}

TEST_F(MapView, CompositeShiftsTheWorldSoTheSiteMeridianIsInTheMiddle) {
  // Site longitudes are West positive, so this is -90 for latLonToPoint.
  source.site.setPosition(40, 90, 0);  // 90 degrees West
  start(1024, 1);
  render();  // the first frame moves the centre to the site and builds the composite again
  // 90 degrees at 1024 / 360 pixels each are exactly 256 pixels.
  const int shift = int(std::lround(90 * view->scale()));
  EXPECT_NEAR(view->offset_pixels(), 90 * view->scale(), 1e-9);
  const QImage base = view->mapImage(), composite = view->mapImageComposite();
  // Base pixels move right by the shift. The extra 1 keeps the check off column 256, where the two
  // parts of the picture meet.
  for (int x : {0, 200, 700}) EXPECT_EQ(composite.pixel(x + shift + 1, 100), base.pixel(x + 1, 100)) << x;
  // The part pushed out at the right comes back at the left: columns 0 to 255 show base columns
  // 768 to 1023.
  for (int x : {0, 100, 250}) EXPECT_EQ(composite.pixel(x, 100), base.pixel(1024 - shift + x, 100)) << x;
  EXPECT_NEAR(view->latLonToPoint(0, -90).x, 512, 1e-9);
  EXPECT_EQ(view->backgroundMapColor(), QColor::fromRgbF(0.04, 0.08, 0.28));

  // A move of the site by 14 degrees keeps the composite, 16 more rebuilds it.
  source.site.setPosition(40, 104, 0);
  EXPECT_FALSE(view->mapNeedsRebuilding());
  // The distance counts from 90, where the composite was last built, and not from 104: the refused
  // move did not shift the reference.
  source.site.setPosition(40, 106, 0);
  EXPECT_TRUE(view->mapNeedsRebuilding());
}

TEST_F(MapView, ZoomKeepsTheSiteInTheMiddleAndOddWidthsKeepThePicture) {
  source.site.setPosition(40, 75, 0);
  start(1024, 0);
  render();
  view->setMapWidth(2048, 0);
  waitForComposite();
  // The old composite may satisfy the first wait, so this one asks for the new width.
  ASSERT_TRUE(mainQueue().pumpUntil([&] { return view->mapImageComposite().width() == 2048; }, 5.0));
  EXPECT_DOUBLE_EQ(view->scale(), 2048 / 360.0);
  EXPECT_EQ(view->size(), QSize(2048, 1024));
  EXPECT_NEAR(view->latLonToPoint(40, -75).x, 1024, 1e-9);

  // No picture of 3072: the set's colour changes, the picture stays (at the new size).
  const QRgb before = view->mapImage().scaled(512, 256).pixel(300, 100);
  view->setMapWidth(3072, 2);
  EXPECT_EQ(view->backgroundMapColor(), QColor::fromRgbF(0.14, 0.35, 0.54));
  // The picture is stretched to the asked width even though no file of that size was loaded.
  EXPECT_EQ(view->mapImage().width(), 3072);
  const QRgb after = view->mapImage().scaled(512, 256).pixel(300, 100);
  EXPECT_LT(std::abs(qRed(before) - qRed(after)) + std::abs(qGreen(before) - qGreen(after)), 30);
}

TEST_F(MapView, SettingsDefaultsAndFollowModes) {
  source.settings.setValue("show_grid_squares_2d", true);
  // The number is the index in the popup below: 2 is Site.
  source.settings.setValue("follow_sat_2D", 2);
  QScrollArea scroll;
  QCheckBox grid, horizon, sun, names;
  QComboBox follow;
  follow.addItems({"None", "Satellite", "Site", "Moon"});
  horizon.setChecked(true);  // the interface file's state stays when the key is absent
  map_2D_view::Controls c;
  c.mapScrollView = &scroll;
  c.showGridSquaresButton = &grid;
  c.showHorizonGridsButton = &horizon;
  c.showSunButton = &sun;
  c.showCountryNamesButton = &names;
  c.follow_sat_popup = &follow;
  // The map is never started here; making the view and attaching the controls is enough to load
  // the settings.
  view = std::make_unique<map_2D_view>(&source);
  view->attachControls(c);
  EXPECT_TRUE(view->isShowingGridSquares());
  EXPECT_TRUE(grid.isChecked());
  // With the key absent, box and view may differ: the view reports off while the box keeps its
  // tick. For the sun the absent key turns both on.
  EXPECT_FALSE(view->isShowingHorizonGrids());
  EXPECT_TRUE(horizon.isChecked());
  EXPECT_TRUE(view->showSun());  // absent: on
  EXPECT_TRUE(sun.isChecked());
  EXPECT_FALSE(view->showCountryNames());  // absent: off
  EXPECT_EQ(view->follow_sat_state(), 2);
  EXPECT_EQ(scroll.horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);  // following the site

  view->followSatChanged(1);
  EXPECT_EQ(view->follow_sat_state(), 1);
  // Following the satellite hides the scroll bars, while following the site leaves them to appear
  // as needed.
  EXPECT_EQ(scroll.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(source.settings.integerForKey("follow_sat_2D"), 1);

  sun.click();  // off, written, redraw asked
  EXPECT_FALSE(view->showSun());
  // The default passed is true, so this holds only if the click really wrote false; a missing key
  // would fail.
  EXPECT_FALSE(source.settings.boolForKey("show_sun_2d", true));
}

TEST_F(MapView, NightShadeDarkensTheNightSideOnly) {
  // The sun stands over 10 North, 1 West, so the night side is centred near 10 South, 179 East.
  source.sun = test::standingSatellite("Sun", 10, 1, 1.496e8);
  start(1024, 0);
  // The shade is drawn only if its path was made for the current width. Without this check a
  // missing path would show up as puzzling pixel failures below.
  ASSERT_EQ(view->sunMarkerPathWidth(), 1024);
  // The composite holds the map without shade and serves as the reference for each point.
  const QImage base = view->mapImageComposite();
  const QImage shaded = render();
  const auto basePixel = [&](double lat, double lon) { return at(base, lat, lon); };
  // Night (far side of the sun): about half as bright. Day: untouched.
  for (auto [lat, lon] : {std::pair{-40.0, 170.0}, {-40.0, -160.0}, {20.0, -130.0}}) {
    // The 3 leaves room for rounding on dark pixels: a sum of 200 must fall below 123, one of 10
    // below 9.
    EXPECT_LT(brightness(at(shaded, lat, lon)), 0.6 * brightness(basePixel(lat, lon)) + 3) << lat << "," << lon;
  }
  for (auto [lat, lon] : {std::pair{20.0, 40.0}, {-20.0, -40.0}, {50.0, 10.0}})
    EXPECT_EQ(at(shaded, lat, lon), basePixel(lat, lon)) << lat << "," << lon;

  view->setInhibitSunShadow(true);
  EXPECT_EQ(at(render(), -40, 170), basePixel(-40, 170));
  view->setInhibitSunShadow(false);
  source.sun.reset();  // no Sun: no shade
  EXPECT_EQ(at(render(), -40, 170), basePixel(-40, 170));
}

TEST_F(MapView, ZoomLeavesOutTheShadeUntilTheNextSunNotification) {
  source.sun = test::standingSatellite("Sun", 10, 1, 1.496e8);
  start(1024, 0);
  // Shows first that the shade is there at 1024, so its absence after the zoom means something.
  EXPECT_LT(brightness(at(render(), -40, 170)), 0.6 * brightness(at(view->mapImageComposite(), -40, 170)) + 3);
  view->setMapWidth(2048, 0);
  // The path still has the old width after the zoom. Drawn as it is, it would cover the wrong part
  // of the larger map, so it is left out.
  EXPECT_EQ(view->sunMarkerPathWidth(), 1024);
  const QImage stale = render();
  // The pointer keeps the sun alive while the source is emptied for the comparison frame, and is
  // put back afterwards.
  const SatellitePtr sun = source.sun;
  source.sun.reset();
  const QImage noSun = render();
  EXPECT_EQ(at(stale, -40, 170), at(noSun, -40, 170));
  source.sun = sun;
  view->sunCalculated();
  // The new path is looked for only after the main queue has run; sunCalculated alone does not
  // promise it.
  mainQueue().pump();
  EXPECT_EQ(view->sunMarkerPathWidth(), 2048);
}

// Pixels within a few steps of a colour: a layer drawn in it is there, or left out.
int pixelsNear(const QImage& image, QRgb colour, int tolerance = 6) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      // Each channel must be within the tolerance by itself; a sum would let a large error in one
      // hide behind exact values in the others.
      n += std::abs(qRed(c) - qRed(colour)) <= tolerance && std::abs(qGreen(c) - qGreen(colour)) <= tolerance &&
           std::abs(qBlue(c) - qBlue(colour)) <= tolerance;
    }
  return n;
}

// One row of the table: what to change once the view runs, the colour to look for, and whether it
// must appear or be absent altogether.
struct LayerCase {
  const char* name;
  std::function<void(test::FakeMapSource&, map_2D_view&, QCheckBox& cities)> setUp;
  QRgb colour;
  bool drawn;
  int tolerance = 6;  // thin antialiased lines reach their colour only near it
};

TEST_F(MapView, LayersAppearInTheirColoursUnderTheirConditions) {
  // The main footprint's outline: red-orange while the satellite is visible, green above the
  // horizon limit, blue below it; the site cross blue; locations cyan, only with their box on.
  const QRgb outlineVisible = qRgb(255, 77, 51), outlineAbove = qRgb(0, 255, 0), outlineBelow = qRgb(51, 77, 255);
  const QRgb siteBlue = qRgb(0, 0, 255), locationCyan = qRgb(0, 255, 255);
  // With the limit at 5 degrees, elevation 10 is above and 2 below it. A satellite with aos set
  // counts as visible whatever the limit says.
  auto mainAt = [](test::FakeMapSource& s, bool aos, double elevation) {
    s.mainSat = test::standingSatellite("MAIN", 20, 40, 800);
    s.mainSat->aos = aos;
    s.mainSat->elevationDegs = elevation;
    s.site.overHorizonDegrees = 5;
  };
  const std::vector<LayerCase> cases{
      {"visible outline", [&](auto& s, auto&, auto&) { mainAt(s, true, 30); }, outlineVisible, true},
      {"visible: no green", [&](auto& s, auto&, auto&) { mainAt(s, true, 30); }, outlineAbove, false},
      {"above the limit", [&](auto& s, auto&, auto&) { mainAt(s, false, 10); }, outlineAbove, true},
      {"above: no orange", [&](auto& s, auto&, auto&) { mainAt(s, false, 10); }, outlineVisible, false},
      {"below the limit", [&](auto& s, auto&, auto&) { mainAt(s, false, 2); }, outlineBelow, true},
      {"below: no green", [&](auto& s, auto&, auto&) { mainAt(s, false, 2); }, outlineAbove, false},
      {"site cross", [](auto&, auto&, auto&) {}, siteBlue, true, 70},
      {"locations on", [](auto& s, auto&, auto& cities) {
         s.locations = {{"Here", -30, 60}};
         cities.setChecked(true);
       }, locationCyan, true, 70},
      {"locations off", [](auto& s, auto&, auto& cities) {
         s.locations = {{"Here", -30, 60}};
         cities.setChecked(false);
       }, locationCyan, false, 70},
  };
  for (const LayerCase& c : cases) {
    SCOPED_TRACE(c.name);
    QCheckBox cities;
    // The source outlives each case, so what the previous case put in has to go before the next
    // view starts.
    source.mainSat.reset();
    source.locations.clear();
    map_2D_view::Controls controls;
    controls.showCitiesButton = &cities;
    start(1024, 0, controls);
    // Comes after the start because attaching a control may set its box from the settings; a tick
    // made earlier could be overwritten.
    c.setUp(source, *view, cities);
    // Each case is searched over the whole frame, so the absent cases also prove that no other
    // layer uses that colour.
    const int n = pixelsNear(render(), c.colour, c.tolerance);
    if (c.drawn)
      EXPECT_GT(n, 3);
    else
      EXPECT_EQ(n, 0);
  }
}

TEST_F(MapView, BoundariesAreLeftOutWhileTimeSlidingAndComeBackAfter) {
  // Points are longitude first, then latitude: a line along 10 North from 20 West to 60 East,
  // which passes the sampled spot at 20 East.
  source.boundaries = std::make_shared<const CountryBoundaries>(CountryBoundaries{{{-20, 10}, {60, 10}}});
  source.site.show2DMapBoundaries = true;
  start(1024, 0);
  const QImage with = render();
  view->timeSlidingStarted();
  const QImage sliding = render();
  view->timeSlidingDone();
  const QImage after = render();
  const QColor onLine = at(with, 10, 20), slidingThere = at(sliding, 10, 20);
  EXPECT_NE(onLine, slidingThere);  // the grey line over the base image
  // Equality with the first frame shows that the end of time sliding restores the layer without a
  // new start of the map.
  EXPECT_EQ(at(after, 10, 20), onLine);
}

TEST_F(MapView, TitleIsDrawnInSnapshotsAndFullScreenButNotWhileTimeSliding) {
  start(1024, 0);
  auto differing = [](const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
  };
  // Full screen is turned off first to get a frame without a title to compare with.
  source.fullScreen = false;
  const QImage plain = render();
  view->setSnapping(true);
  EXPECT_GT(differing(plain, render()), 50);  // a snapshot carries the title too
  view->setSnapping(false);
  source.fullScreen = true;
  const QImage titled = render();
  EXPECT_GT(differing(plain, titled), 50);  // "Zelmora <time>" over the map
  view->timeSlidingStarted();
  const QImage slidingTitled = render();
  // The frame to compare with is also taken while sliding, because sliding leaves out other layers
  // too; against the first plain frame those would count as differences.
  source.fullScreen = false;
  const QImage slidingPlain = render();
  view->timeSlidingDone();
  EXPECT_EQ(differing(slidingPlain, slidingTitled), 0);
}

TEST_F(MapView, WithoutAnImageTheFailureIsLoggedAndOnlyTheBackgroundIsDrawn) {
  QTemporaryDir empty;
  // The variable belongs to the whole process, so its value is kept and put back for the tests
  // that run after this one.
  const QByteArray saved = qgetenv("ZELMORA_RESOURCES");
  qputenv("ZELMORA_RESOURCES", empty.path().toLocal8Bit());
  test::LogCapture log;
  view = std::make_unique<map_2D_view>(&source);
  view->attachControls({});
  // Sized by hand, as render takes the size of its image from the view.
  view->resize(1024, 512);
  view->start2DMap(1024, 0);
  // The condition is never true, so the queue runs for the full 0.3 s. Waiting for a composite
  // would be no use, since none will come.
  mainQueue().pumpUntil([] { return false; }, 0.3);
  if (saved.isEmpty())
    qunsetenv("ZELMORA_RESOURCES");
  else
    qputenv("ZELMORA_RESOURCES", saved);
  EXPECT_EQ(log.count("mapImage failed"), 1);
  EXPECT_TRUE(view->mapImageComposite().isNull());
  const QImage drawn = render();
  const QColor background = QColor::fromRgbF(0.09f, 0.29f, 0.38f);
  for (const QPoint p : {QPoint(10, 10), QPoint(512, 256), QPoint(1000, 500)}) {
    const QColor c = drawn.pixelColor(p);
    // The colour is given as fractions and stored in 8 bits, 0.09 * 255 = 22.95, so a small
    // rounding difference is allowed.
    EXPECT_NEAR(c.red(), background.red(), 2);
    EXPECT_NEAR(c.green(), background.green(), 2);
    EXPECT_NEAR(c.blue(), background.blue(), 2);
  }
}

TEST_F(MapView, SunNoticeAsksForTheCompanionOffTheMainThreadAndKeepsTheAnswerOnIt) {
  start(1024, 0);
  source.runningApps = {"Selenar"};
  // The start may have asked already; after clearing, the one entry expected below belongs to this
  // notice.
  source.checkThreads.clear();
  view->sunCalculated();
  ASSERT_EQ(source.checkThreads.size(), 1u);
  EXPECT_NE(source.checkThreads[0], std::this_thread::get_id());
  EXPECT_FALSE(view->selenarRunning());  // the answer waits for the main queue
  mainQueue().pump();
  EXPECT_TRUE(view->selenarRunning());
  EXPECT_NE(view->moonLatitude(), 0.0);
  source.runningApps.clear();
  view->sunCalculated();
  // The answer is still in the queue when the view goes. The pump then runs it, and a callback
  // holding a bare pointer would reach into freed memory.
  view.reset();  // gone before the answer arrives: nothing touches it
  mainQueue().pump();
}

TEST_F(MapView, MainFootprintIsFilledWhenWholeAndOnlyOutlinedAcrossTheSeam) {
  start(1024, 0);
  const QImage empty = render();
  source.mainSat = test::standingSatellite("MAIN", 1, 30, 800);  // 30 West; horizon 27 degrees away
  QImage drawn = render();
  // The flag is worked out while drawing, so it is read after render.
  EXPECT_TRUE(source.mainSat->coherent_2d_ground_path);
  EXPECT_NE(at(drawn, 15, -30), at(empty, 15, -30));    // inside: tinted
  // About 26 degrees from the centre, just inside the rim at 27; the point at 33 North below is 32
  // degrees away and so outside.
  EXPECT_NE(at(drawn, -20, -45), at(empty, -20, -45));
  EXPECT_EQ(at(drawn, 33, -30), at(empty, 33, -30));    // outside
  EXPECT_EQ(at(drawn, 0, 10), at(empty, 0, 10));
  ASSERT_TRUE(view->mainSatLabel().has_value());
  EXPECT_EQ(view->mainSatLabel()->name, "MAIN");
  EXPECT_EQ(view->mainSatLabel()->color, 3);

  // At 179 West with a radius of 27 degrees the outline runs off the left edge and returns at the
  // right. Filling such a split shape would tint the wrong area, so it is only outlined.
  source.mainSat = test::standingSatellite("MAIN", 1, 179, 800);  // across the seam of a map centred on 0
  drawn = render();
  EXPECT_FALSE(source.mainSat->coherent_2d_ground_path);
  // About 13 degrees from the centre, so in a whole footprint this point would be tinted.
  EXPECT_EQ(at(drawn, 12, -172), at(empty, 12, -172));  // inside but not filled
}

TEST_F(MapView, OtherTrackedSatellitesNeedTheTrackListSwitch) {
  start(1024, 0);
  const QImage empty = render();
  auto other = test::standingSatellite("OTHER", -20, 300, 700);  // 60 East
  source.tracked = {other};
  const QImage drawn = render();
  // The grey cross at the sub-satellite point.
  EXPECT_NE(at(drawn, -20, 60 + 2 / view->scale()), at(empty, -20, 60 + 2 / view->scale()));
  // The source is asked at each frame, so the switch works without starting the map again.
  source.site.displayTrackList = false;
  EXPECT_EQ(at(render(), -20, 60 + 2 / view->scale()), at(empty, -20, 60 + 2 / view->scale()));
}

TEST_F(MapView, FieldLettersAppearWithTheFieldGrid) {
  source.site.setPosition(40, 100, 0);
  start(1024, 0);
  const auto greenTextPixels = [&](const QImage& image) {
    // The box where "JJ" stands: 2 pixels right of the square at latitude 0, longitude 0.
    const MapPoint p = view->latLonToPoint(0, 0);
    int n = 0;
    for (int x = int(p.x) + 1; x < int(p.x) + 20; ++x)
      for (int y = int(p.y) - 2; y < int(p.y) + 14; ++y) {
        const QColor c = image.pixelColor(x, image.height() - 1 - y);
        // Green must lead both other channels by 90, so the greens of land in the base picture do
        // not count as text.
        n += c.green() > 150 && c.green() > c.red() + 90 && c.green() > c.blue() + 90;
      }
    return n;
  };
  // Shows that the box holds no such green before the grid is on; otherwise the later count would
  // prove nothing.
  EXPECT_EQ(greenTextPixels(render()), 0);
  QCheckBox grid;
  map_2D_view::Controls c;
  c.showGridSquaresButton = &grid;
  // Controls can be attached again to a running view; the click then reaches it through the new
  // box.
  view->attachControls(c);
  grid.click();
  ASSERT_TRUE(view->isShowingGridSquares());
  EXPECT_GT(greenTextPixels(render()), 4);
  EXPECT_TRUE(view->gridSquareDictionary().empty());  // emptied after drawing
}

TEST_F(MapView, VisiblePartOfAScrolledMapIsWhatTheSnapshotHolds) {
  start(1024, 0);
  QScrollArea scroll;
  scroll.resize(400, 300);
  // The scroll area takes ownership of its widget, so the fixture must give it up or it would be
  // deleted twice.
  map_2D_view* raw = view.release();
  scroll.setWidget(raw);
  scroll.show();
  scroll.horizontalScrollBar()->setValue(200);
  scroll.verticalScrollBar()->setValue(100);
  // The viewport is what remains of 400 by 300 after the scroll bars, so it is asked for and not
  // assumed.
  const QSize viewport = scroll.viewport()->size();
  const QByteArray png = get2dPngData(raw, 1.0);
  ASSERT_FALSE(png.isEmpty());
  const QImage image = QImage::fromData(png, "PNG");
  EXPECT_EQ(image.size(), viewport);
  QImage whole(raw->size(), QImage::Format_RGB32);
  raw->render(&whole);
  // Picture pixels are offset by the scroll position: 10 + 200 and 10 + 100.
  EXPECT_EQ(image.pixel(10, 10), whole.pixel(210, 110));
  EXPECT_EQ(image.pixel(300, 150), whole.pixel(500, 250));
}

TEST_F(MapView, FollowingTheSiteScrollsItBackIntoView) {
  source.site.setPosition(40, 100, 0);
  source.settings.setValue("follow_sat_2D", 2);
  QScrollArea scroll;
  QComboBox follow;
  follow.addItems({"None", "Satellite", "Site", "Moon"});
  scroll.resize(400, 300);
  view = std::make_unique<map_2D_view>(&source);
  map_2D_view::Controls c;
  c.mapScrollView = &scroll;
  c.follow_sat_popup = &follow;
  view->attachControls(c);
  view->start2DMap(1024, 0);
  waitForComposite();
  // The first frame moves the map's centre to the site, which the position worked out below
  // depends on.
  render();
  map_2D_view* raw = view.get();
  scroll.setWidget(view.release());
  scroll.show();
  scroll.horizontalScrollBar()->setValue(0);
  scroll.verticalScrollBar()->setValue(0);
  const MapPoint site = raw->latLonToPoint(40, -100);  // the middle of the map
  // At x = 512 the site lies beyond a window 400 wide that shows the left edge. If it were visible
  // already, there would be nothing to scroll back to.
  ASSERT_FALSE(raw->visibleRect().contains(site));
  raw->snapBackCheck();
  // The scrolling is set going from the main queue, so it has not to be expected before this pump.
  mainQueue().pump();
  EXPECT_TRUE(raw->animating());
  QElapsedTimer timer;
  timer.start();
  // Both loops have to turn: the Qt events and the program's own main queue. The 5 s limit turns
  // an animation that never ends into a failure instead of a hang.
  while (raw->animating() && timer.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    mainQueue().pump();
  }
  EXPECT_FALSE(raw->animating());
  const MapRect visible = raw->visibleRect();
  EXPECT_TRUE(visible.insetBy(50, 50).contains(site));
  // Only the horizontal middle is required. The site is about 142 below the top edge of the map,
  // less than half the height of the scroll area, so vertical centring may stop at the edge.
  EXPECT_NEAR(visible.x + visible.width / 2, site.x, 2);
}

TEST_F(MapView, SnapshotIsWrittenAndOpened) {
  start(1024, 0);
  QTemporaryDir dir;
  source.snapPath = dir.path();
  view->snapShot2d();
  const QStringList files = QDir(dir.path()).entryList({"*_2D.png"});
  ASSERT_EQ(files.size(), 1);
  // The time in the name is not known to the test, so only its length is compared with the
  // pattern.
  EXPECT_EQ(files[0].size(), QString("yyyyMMdd_HHmmss_2D.png").size());
  EXPECT_EQ(source.shutters, 1);
  ASSERT_EQ(source.opened.size(), 1);
  EXPECT_EQ(source.opened[0], dir.path() + "/" + files[0]);
  // The flag must be off again, or the plain frame drawn next would carry the title too and the
  // comparison would find nothing.
  EXPECT_FALSE(view->snapping());
  // The picture is the view with the title in its lower left corner.
  const QImage shot = QImage(source.opened[0]).convertToFormat(QImage::Format_RGB32);
  const QImage plain = render();
  ASSERT_EQ(shot.size(), plain.size());
  int title = 0, elsewhere = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const bool differs = shot.pixel(x, y) != plain.pixel(x, y);
      (x < 400 && y > shot.height() - 40 ? title : elsewhere) += differs;
    }
  // Differences are sorted into the lower left box, 400 wide and about 40 high, and the rest. The
  // title must show in the first, and the rest must match to the pixel.
  EXPECT_GT(title, 50);
  EXPECT_EQ(elsewhere, 0);
}

TEST(MapLabels, EachColourIndexHasItsStyleAndAnyOtherNone) {
  // The four styles have the same content; the test compares addresses, so only the right object
  // passes.
  const MapTextStyle grey, black, blue, orange;
  const LabelStyles styles{&grey, &black, &blue, &orange};
  const std::vector<std::pair<int, const MapTextStyle*>> cases{
      {0, &grey}, {1, &black}, {2, &blue}, {3, &orange}, {4, nullptr}, {5, nullptr}, {-1, nullptr}};
  // Indices outside 0 to 3, negative ones included, give a null pointer, which a caller has to
  // check before using the style.
  for (const auto& [colour, style] : cases) EXPECT_EQ(labelStyle(colour, styles), style) << colour;
}

TEST_F(MapView, EscapeOnlyLogs) {
  start(1024, 0);
  test::LogCapture log;
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // sendEvent delivers the key directly and returns once it is handled, so neither keyboard focus
  // nor a visible window is needed and the log can be read at once.
  QCoreApplication::sendEvent(view.get(), &escape);
  EXPECT_TRUE(log.contains("cancelOperation:2D"));
}

}  // namespace
}  // namespace zm
