// Cost of one globe frame as the operator sees it: the program's own scene (the Earth at the 2048
// texture, country boundaries, a main satellite with its ground track and fifty Track List satellites
// with footprints, bodies and labels) drawn into the shown 3D view and put on the screen, at
// 1000 x 800 and 1920 x 1080. Run under xvfb-run with a screen that holds 1920 x 1080, e.g.
//   xvfb-run -a -s "-screen 0 1920x1200x24" ./bin/bench_globe_frame

#include "maps/CountryBoundaries.h"
#include "maps/MapDataSource.h"
#include "maps/globe/GlobeScene.h"
#include "maps/ui/Quesa3DView.h"
#include "orbit/propagation/Propagation.h"
#include "platform/defaults.h"
#include "platform/dispatch.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace zm;

SatellitePtr satellite(const QString& name, double lat, double lonWest, double altitude) {
  auto sat = std::make_shared<SatelliteObject>(name);
  KepObject& k = sat->satKep;
  k.epochDay = 16000.25;
  k.epochMeanMotion = 15.2;
  k.eccentricity = 0.001;
  k.inclination = 51.6 * M_PI / 180;
  k.epochRAAN = 0.7;
  k.epochArgPerigee = 1.5;
  orbit::kepPreCalc(*sat);
  sat->subSatPtLatitudeDegs = lat;
  sat->subSatPtLongitudeDegs = lonWest;
  sat->subSatPtLatitudeRads = lat * M_PI / 180;
  sat->subSatPtLongitudeRads = lonWest * M_PI / 180;
  sat->oldSubSatPtLatitudeRads = (lat - 20) * M_PI / 180;
  sat->oldSubSatPtLongitudeRads = (lonWest + 25) * M_PI / 180;
  sat->satAltitude = altitude;
  sat->satOrbitRadius = kGlobeEarthRadiusKm + altitude;
  sat->satVelocity = 7.5;
  sat->enabled = 1;
  return sat;
}

class Source : public MapDataSource, public GlobeSource {
 public:
  Source() : settings(QStringLiteral("com.brambleworks.Zelmora")) {
    site.setPosition(45, 75, 100);
    site.displayTrackList = true;
    boundaries = std::make_shared<const CountryBoundaries>(readCountryBoundaries());
    main = satellite("MAIN", 30, 60, 420);
    main->mainSatellite = true;
    sun = satellite("Sun", 12, 20, 1.496e8);
    moon = satellite("Moon", -5, 140, 384400);
    tracked.push_back(main);
    for (int i = 0; i < 50; ++i) {
      auto s = satellite(QStringLiteral("SAT-%1").arg(i), -60 + 2.4 * i, 7.1 * i + 1, 500 + 10 * i);
      s->tracked = true;
      s->trackIndex = i + 1;
      tracked.push_back(s);
    }
    controls.display3DTrackList = true;
    controls.groundCoverage = true;
    controls.labels = true;
    controls.groundTrack = true;
    controls.orbitalPlane = true;
    controls.boundaries = true;
  }
  // The map source.
  SiteRec& getSiteRec() override { return site; }
  Defaults& defaults() override { return settings; }
  SatellitePtr mainSatObj() override { return main; }
  SatelliteListPtr trackedSatsArray() override { return std::make_shared<const SatelliteList>(tracked); }
  Lock* trackedSatsArrayLock() override { return &lock; }
  SatellitePtr findSatellite(const QString& name) override {
    return name == "Sun" ? sun : name == "Moon" ? moon : nullptr;
  }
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
  // The globe source.
  bool startUpComplete() override { return true; }
  bool newSatellite() override { return major; }
  void setNewSatellite(bool value) override { major = value; }
  GlobeControls globeControls() override { return controls; }
  int resolutionIndex() override { return 1; }  // the 2048 image
  QString globeImagesFolder() override { return QStringLiteral(ZM_SOURCE_DIR "/resources/maps"); }

  SiteRec site;
  Defaults settings;
  CountryBoundariesPtr boundaries;
  SatellitePtr main, sun, moon;
  SatelliteList tracked;
  Lock lock;
  GlobeControls controls;
  bool major = true;
};

void BM_GlobeFrame(benchmark::State& state) {
  QTemporaryDir home;
  setenv("XDG_CONFIG_HOME", qPrintable(home.path()), 1);
  if (!Quesa3DView::assureQD3DInit()) {
    state.SkipWithError("no OpenGL 3.3 context");
    return;
  }
  Source source;
  GlobeScene scene(&source, &source);
  Quesa3DView view;
  view.resize(int(state.range(0)), int(state.range(1)));
  view.awakeFromNib(&scene, &source);
  view.start3DMapController();
  view.show();
  QCoreApplication::processEvents();
  scene.mapTask3DStep(&view);  // initialises the scene
  if (!scene.record().inited) {
    state.SkipWithError("the globe did not initialise");
    return;
  }
  for (int i = 0; i < 2; ++i) {  // first frames: textures and meshes made
    view.display3D();
    QCoreApplication::processEvents();
  }
  for (auto _ : state) {
    // The map task's 3D step, then the event loop until the frame is on the screen.
    view.display3D();
    QCoreApplication::processEvents();
  }
  state.counters["triangles"] = double(q3ViewTrianglesDrawn(view.qd3dView()));
  // The picture of the last frame, to look at: ZM_GLOBE_SNAPSHOT=/some/folder.
  if (const char* folder = std::getenv("ZM_GLOBE_SNAPSHOT")) {
    QFile png(QStringLiteral("%1/globe_%2x%3.png").arg(folder).arg(state.range(0)).arg(state.range(1)));
    if (png.open(QIODevice::WriteOnly)) png.write(view.get3dPngData(0.0));
  }
}
BENCHMARK(BM_GlobeFrame)->Args({1000, 800})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  zm::mainQueue().bindToCurrentThread();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
