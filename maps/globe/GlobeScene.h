#pragma once
// The globe's scene work of the application controller: scene initialisation, the frame update with
// camera, lights, satellites, overlays and orbit tracks, and the submission of the scene to the view.
// The application controller owns one GlobeScene and is the 3D view's delegate through it; it reads
// the controller through MapDataSource and GlobeSource. Main thread only.

#include "maps/MapDataSource.h"
#include "maps/globe/GlobeMath.h"
#include "maps/globe/GlobeModels.h"
#include "maps/globe/GlobeRecord.h"
#include "maps/globe/GlobeTextures.h"

#include <QPointF>
#include <QStringList>

#include <memory>

namespace zm {

// The globe controls of the main window, as the frame driver copies them into the record.
struct GlobeControls {
  int povIndex = 1;               // point-of-view pop-up
  double cameraDistance = 3.0;    // distance slider, Earth radii
  double ambient = 0.1;           // ambient slider
  bool display3DTrackList = false;
  bool groundCoverage = true;
  bool labels = true;
  int label3DFontIndex = 3;       // label-size pop-up
  bool grid = false;
  bool skyTrack = false;
  bool groundTrack = true;
  bool orbitalPlane = false;
  bool cityLights = false;
  bool boundaries = true;
};

// What the globe reads of the application controller beyond the map source.
class GlobeSource {
 public:
  virtual ~GlobeSource() = default;
  virtual bool startUpComplete() = 0;
  // The major-update flag: set on a change of main satellite, at start-up and by the map options.
  virtual bool newSatellite() = 0;
  virtual void setNewSatellite(bool value) = 0;
  virtual GlobeControls globeControls() = 0;
  virtual double throbBrightnes() { return 1.0; }
  virtual bool showSun() { return true; }
  virtual bool inhibit3DSunlight() { return false; }
  virtual double mTimeBaseSecs() { return 0; }
  // One name per location marker, in marker order.
  virtual QStringList locationMarkerNames() { return {}; }
  virtual double getScalingFactor() { return 1.0; }
  virtual QString fontScalingSelection() { return {}; }
  virtual double map3DWindowBackingScaleFactor() { return 1.0; }
  virtual int resolutionIndex() { return 0; }
  virtual bool wantMipMaps() { return false; }
  virtual void setPreCalcText(const QString& text) { (void)text; }
  // Folder of the Earth and moon images.
  virtual QString globeImagesFolder();
};

// The 3D view as its delegate sees it.
class GlobeViewHost {
 public:
  virtual ~GlobeViewHost() = default;
  virtual TQ3ViewObject qd3dView() const = 0;
  virtual QPointF qd3dMouseLastDragged() const = 0;
  virtual bool qd3dCommandDown() const = 0;
  virtual bool qd3dControlDown() const = 0;
  virtual bool quesaAvailable() const = 0;
  virtual void display3D() = 0;
};

// The delegate protocol of the 3D view.
class Quesa3DViewDelegate {
 public:
  virtual ~Quesa3DViewDelegate() = default;
  virtual _documentRecord* g3DDocRecPtr() = 0;
  virtual void qd3dViewDidInit(GlobeViewHost* view) = 0;
  virtual void qd3dViewWillRender(GlobeViewHost* view) = 0;
  virtual void qd3dViewRenderFrame(GlobeViewHost* view, _documentRecord* docPtr) = 0;
  virtual void qd3dViewDidRender(GlobeViewHost* view) = 0;
};

// Scene functions shared by the globe's parts.
TQ3Status SetSubdivisionWorld(_documentRecord& rec);
void NewShader(_documentRecord& rec);
void MyAddTransformedObjectToGroup(TQ3GroupObject group, TQ3Object object, const TQ3Vector3D& translation);

class GlobeScene : public Quesa3DViewDelegate {
 public:
  GlobeScene(MapDataSource* app, GlobeSource* globe);
  ~GlobeScene() override;
  GlobeScene(const GlobeScene&) = delete;
  GlobeScene& operator=(const GlobeScene&) = delete;

  _documentRecord* g3DDocRecPtr() override { return rec_.get(); }
  _documentRecord& record() { return *rec_; }

  // The map task's 3D step: the first call initialises the scene, later ones draw a frame.
  void mapTask3DStep(GlobeViewHost* view);
  // Scene initialisation (boundaries, initial values, colour sets, models).
  void initScene(TQ3ViewObject view);
  void createBoundaries();

  void qd3dViewDidInit(GlobeViewHost* view) override;
  void qd3dViewWillRender(GlobeViewHost*) override {}
  void qd3dViewRenderFrame(GlobeViewHost* view, _documentRecord* docPtr) override;
  void qd3dViewDidRender(GlobeViewHost*) override {}

  void update3DMap(_documentRecord& rec, bool majorUpdate);
  void submitScene();

  // The Earth image replaced (the resolution and mip-map actions); the old one is drawn until the new
  // one is read.
  void resolutionChanged(int resolutionIndex, bool mipMaps);
  GlobeTextureLoader& textures() { return textures_; }

  // Values kept between frames.
  float mouseMoveX = 0, mouseMoveY = 0;
  float sSunBrightness = 0, sSatelliteBrightness = 0;
  // When the site passes under the orbital plane next (seconds of the program's time base).
  double planarCrossingTime = 0;

 private:
  void updateCameraAndLights(_documentRecord& rec, const SatelliteObject& sat, const SatelliteObject* sun,
                             const SatelliteObject* moon, const globe::CameraInputs& cam, double r);
  void updateTrackedSatellites(_documentRecord& rec, bool major, bool satChanged);
  void updateOverlays(_documentRecord& rec, SatelliteObject& sat, const SatelliteObject* sun, bool major,
                      double beamDown, double beamUp);
  void updateOrbitTracks(_documentRecord& rec, SatelliteObject& sat);
  void updateMainBodyAndLabel(_documentRecord& rec, SatelliteObject& sat, bool major, bool satChanged);
  std::vector<SatellitePtr> trackedForGlobe(const QString& caller);

  MapDataSource* app_;
  GlobeSource* globe_;
  std::unique_ptr<_documentRecord> rec_;
  GlobeTextureLoader textures_;  // after the record: its textures land there, and it goes first
  std::weak_ptr<SatelliteObject> last3DSat_;
  const SatelliteObject* last3DSatRaw_ = nullptr;
};

}  // namespace zm
