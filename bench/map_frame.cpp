// Cost of the 2D map's per-frame work: one whole frame at 2048 pixels with the night shade,
// boundaries, a main satellite with its track and footprint and twenty other satellites; and the
// night polygon the sun timer builds.

#include "maps/CountryBoundaries.h"
#include "maps/Footprint.h"
#include "maps/GroundTrack.h"
#include "maps/MapDataSource.h"
#include "maps/ui/map_2D_view.h"
#include "orbit/propagation/Propagation.h"
#include "platform/defaults.h"
#include "platform/dispatch.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace zm;

// Makes a satellite with fixed orbital elements and a position set by hand, so the drawn scene is
// the same in every run. The position is not propagated from the elements: latitude and longitude
// are simply stored in both degrees and radians, which must agree. Longitude counts positive to
// the west.
SatellitePtr satellite(const QString& name, double lat, double lonWest, double altitude) {
  auto sat = std::make_shared<SatelliteObject>(name);
  KepObject& k = sat->satKep;
  k.epochDay = 16000.25;
  k.epochMeanMotion = 15.2;
  k.eccentricity = 0.001;
  k.inclination = 51.6 * M_PI / 180;
  k.epochRAAN = 0.7;
  k.epochArgPerigee = 1.5;
  // Called once the elements are filled in, because it works from the satellite object it is
  // given.
  orbit::kepPreCalc(*sat);
  sat->subSatPtLatitudeDegs = lat;
  sat->subSatPtLongitudeDegs = lonWest;
  sat->subSatPtLatitudeRads = lat * M_PI / 180;
  sat->subSatPtLongitudeRads = lonWest * M_PI / 180;
  sat->satAltitude = altitude;
  sat->enabled = 1;
  return sat;
}

// Stands in for the program behind the map view with constant answers, so a frame's cost does not
// hang on live data. The optional layers (locations, grid squares, countries) come back empty or
// null and add nothing to the picture.
class Source : public MapDataSource {
 public:
  Source() : settings(QStringLiteral("com.brambleworks.Zelmora")) {
    site.setPosition(45, 75, 100);
    site.show2DMapBoundaries = true;
    boundaries = std::make_shared<const CountryBoundaries>(readCountryBoundaries());
    main = satellite("MAIN", 30, 60, 420);
    sun = satellite("Sun", 12, 20, 1.496e8);
    // Spreads the satellites over the map: latitudes run from -50 to -50 + 5 * 19 = 45 and
    // longitudes from 1 to 17 * 19 + 1 = 324. The main satellite is not in this list.
    for (int i = 0; i < 20; ++i) tracked.push_back(satellite(QStringLiteral("S%1").arg(i), -50 + 5 * i, 17 * i + 1, 800));
  }
  SiteRec& getSiteRec() override { return site; }
  Defaults& defaults() override { return settings; }
  SatellitePtr mainSatObj() override { return main; }
  // Each call copies the list into a new shared one, so callers hold a snapshot; a call made while
  // drawing counts towards the frame time.
  SatelliteListPtr trackedSatsArray() override { return std::make_shared<const SatelliteList>(tracked); }
  Lock* trackedSatsArrayLock() override { return &lock; }
  SatellitePtr findSatellite(const QString& name) override { return name == "Sun" ? sun : nullptr; }
  double getCurrentTime() override { return 16000.5; }
  CountryBoundariesPtr countryBoundaries() override { return boundaries; }
  CountryListPtr getCountries() override { return nullptr; }
  std::vector<MapLocation> mLocations() override { return {}; }
  std::vector<GridSquare> mGridsquares() override { return {}; }
  std::optional<MapLocation> secondaryLocation() override { return std::nullopt; }
  bool useSecondLocation() override { return false; }
  bool fullScreenWindowVisible() override { return false; }
  void clearPreCalcText() override {}
  QString timeToAOSString(double, bool) override { return {}; }
  bool appIsRunning(const QString&) override { return false; }
  QString snapShotPath() override { return {}; }
  void playCameraShutter() override {}
  void beep() override {}
  void openSnapshot(const QString&) override {}

  SiteRec site;
  Defaults settings;
  CountryBoundariesPtr boundaries;
  SatellitePtr main, sun;
  SatelliteList tracked;
  Lock lock;
};

void BM_MapFrame2048(benchmark::State& state) {
  QTemporaryDir home;
  // Set before Source creates its Defaults, so that settings found through this variable belong to
  // an empty temporary folder. The folder is declared first and therefore outlives both source and
  // view.
  setenv("XDG_CONFIG_HOME", qPrintable(home.path()), 1);
  Source source;
  map_2D_view view(&source);
  view.attachControls({});
  view.start2DMap(2048, 0);
  // The composite image becomes available through work on the main queue, so the queue is pumped
  // here, for at most five seconds, and once more for what is left. This keeps the set-up out of
  // the timed loop.
  mainQueue().pumpUntil([&] { return !view.mapImageComposite().isNull(); }, 5.0);
  mainQueue().pump();
  QImage target(view.size(), QImage::Format_RGB32);
  view.render(&target);  // the first frame centres the map
  for (auto _ : state) {
    view.render(&target);
    benchmark::DoNotOptimize(target.constBits());
  }
}
BENCHMARK(BM_MapFrame2048)->Unit(benchmark::kMillisecond);

void BM_NightPolygon(benchmark::State& state) {
  const MapGeometry g = MapGeometry::forWidth(2048, 75);
  for (auto _ : state) {
    MapPath p;
    const CoverageCircle c = coverageCirclePoints(0, 1.496e8, 12 * M_PI / 180, 20 * M_PI / 180);
    // Uses the sun position of Source, 12 and 20 degrees: the circle takes it in radians, the
    // point in degrees with the longitude's sign reversed. The path is new in each pass, so
    // elements do not pile up.
    buildSunShadowOnPath(p, c, 0.2, 0.9 * 2048, g, g.latLonToPoint(12, -20), 2048, 1024);
    benchmark::DoNotOptimize(p.elements().data());
  }
}
BENCHMARK(BM_NightPolygon)->Unit(benchmark::kMicrosecond);

// Geometry and satellite are made once, leaving the track and its arrows as the timed work. The
// time 16000.5 is a quarter day past the epoch 16000.25, or 15.2 * 0.25 = 3.8 revolutions on.
void BM_GroundTrackOneOrbit2048(benchmark::State& state) {
  const MapGeometry g = MapGeometry::forWidth(2048, 75);
  const SatellitePtr sat = satellite("T", 0, 1, 420);
  for (auto _ : state) {
    MapPath track, arrows;
    drawGroundTrack(track, arrows, *sat, 16000.5, {1, true}, g);
    benchmark::DoNotOptimize(track.elements().data());
  }
}
BENCHMARK(BM_GroundTrackOneOrbit2048)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // QApplication chooses its platform plugin when constructed, so the default must be set before
  // it; a value already in the environment is kept.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  // The frame benchmark pumps the main queue from this thread, so the binding comes before the
  // benchmarks run.
  zm::mainQueue().bindToCurrentThread();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
