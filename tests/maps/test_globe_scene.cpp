// The globe's scene record and frame work without looking at pixels: boundaries, subdivision, the
// frame update's satellites, labels and overlays, the submission's switches and its failure lines,
// the models and labels. Needs the scene library's OpenGL context only where a frame is drawn.

#include "maps/globe/GlobeMath.h"
#include "tests/maps/SceneFaults.h"
#include "tests/maps/test_globe_fakes.h"
#include "tests/support/LogCapture.h"
#include "platform/dispatch.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zm {
namespace {

using test::FakeGlobeSource;
using test::FakeMapSource;

TEST(GlobeScene, BoundariesAreCappedAt256PolyLines) {
  test::LogCapture log;
  FakeMapSource app;
  FakeGlobeSource globe;
  GlobeScene scene(&app, &globe);
  scene.createBoundaries();
  EXPECT_EQ(scene.record().fNumPolyLines, 0);
  EXPECT_TRUE(log.contains("createBoundaries:polys:0"));

  auto lines = std::make_shared<CountryBoundaries>();
  for (int i = 0; i < 300; ++i) lines->push_back({{double(i % 180), 10}, {double(i % 180) + 1, 11}});
  app.boundaries = lines;
  scene.createBoundaries();
  EXPECT_TRUE(log.contains("createBoundaries:polys:300"));
  EXPECT_EQ(scene.record().fNumPolyLines, 256);
  for (int i = 0; i < 256; ++i) ASSERT_TRUE(scene.record().fPolyLines[i]) << i;
  // Rebuilding disposes the old lines instead of leaking them.
  const int live = q3LiveObjectCount();
  scene.createBoundaries();
  EXPECT_EQ(q3LiveObjectCount(), live);
}

TEST(SceneHandles, OwningHandleGivesItsReferenceBackExactlyOnce) {
  const int live = q3LiveObjectCount();
  {
    Q3Ref a(Q3AttributeSet_New());
    Q3Ref b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_TRUE(b);
    b.reset(Q3AttributeSet_New());  // the first set goes, the second is held
    EXPECT_EQ(q3LiveObjectCount(), live + 1);
    Q3Ref c;
    c = std::move(b);
    EXPECT_EQ(q3LiveObjectCount(), live + 1);
  }
  EXPECT_EQ(q3LiveObjectCount(), live);
  // A group takes its own reference: the set lives on in it after its handle is gone.
  Q3Ref group(Q3DisplayGroup_New());
  {
    const Q3Ref set(Q3AttributeSet_New());
    Q3Group_AddObject(group.get(), set.get());
  }
  EXPECT_EQ(q3LiveObjectCount(), live + 2);
  group.reset();
  EXPECT_EQ(q3LiveObjectCount(), live);
  // Handed on: the receiver releases it.
  TQ3Object handed = Q3Ref(Q3AttributeSet_New()).release();
  EXPECT_EQ(q3LiveObjectCount(), live + 1);
  Q3Object_Dispose(handed);
  EXPECT_EQ(q3LiveObjectCount(), live);
}

// Each object keeps its own reference to what it was made from or given, and gives it back when it
// goes: the caller's handles can go first, and nothing is left once the holder has gone.
TEST(SceneHandles, ObjectsKeepTheirPartsUntilTheyGo) {
  const int live = q3LiveObjectCount();
  Q3Ref red(Q3AttributeSet_New()), blue(Q3AttributeSet_New());
  const TQ3ColorRGB redColour{1, 0, 0}, blueColour{0, 0, 1};
  Q3AttributeSet_Add(red.get(), kQ3AttributeTypeDiffuseColor, &redColour);
  Q3AttributeSet_Add(blue.get(), kQ3AttributeTypeDiffuseColor, &blueColour);

  TQ3Vertex3D vertices[3] = {{{0, 0, 0}, red.get()}, {{1, 0, 0}, nullptr}, {{0, 1, 0}, red.get()}};
  TQ3AttributeSet segments[2] = {blue.get(), nullptr};
  TQ3PolyLineData line;
  line.numVertices = 3;
  line.vertices = vertices;
  line.segmentAttributeSet = segments;
  line.polyLineAttributeSet = blue.get();
  TQ3EllipsoidData ellipsoid;
  ellipsoid.ellipsoidAttributeSet = red.get();
  ellipsoid.interiorAttributeSet = blue.get();
  const unsigned char pixels[12] = {};
  Q3Ref storage(Q3MemoryStorage_New(pixels, sizeof pixels));
  TQ3StoragePixmap pixmap;
  pixmap.image = storage.get();
  pixmap.width = 2;
  pixmap.height = 2;
  pixmap.rowBytes = 6;
  Q3Ref texture(Q3PixmapTexture_New(&pixmap));
  TQ3PixmapMarkerData marker;
  marker.pixmap = pixmap;

  Q3Ref group(Q3DisplayGroup_New());
  for (TQ3Object o : {Q3PolyLine_New(&line), Q3Ellipsoid_New(&ellipsoid), Q3TextureShader_New(texture.get()),
                      Q3PixmapMarker_New(&marker)}) {
    ASSERT_TRUE(o);
    Q3Group_AddObject(group.get(), o);
    Q3Object_Dispose(o);
  }
  red.reset();
  blue.reset();
  storage.reset();  // textures and markers keep a copy of the pixels
  texture.reset();
  // The group, its four items, the two sets, the shader's texture and the marker's own one.
  EXPECT_EQ(q3LiveObjectCount(), live + 9);

  TQ3GroupPosition pos = nullptr;
  ASSERT_EQ(Q3Group_GetFirstPositionOfType(group.get(), kQ3GeometryTypeEllipsoid, &pos), kQ3Success);
  TQ3Object found = nullptr;
  ASSERT_EQ(Q3Group_GetPositionObject(group.get(), pos, &found), kQ3Success);
  Q3Ref held(found);
  TQ3EllipsoidData got;
  ASSERT_EQ(Q3Ellipsoid_GetData(held.get(), &got), kQ3Success);
  TQ3ColorRGB colour;
  ASSERT_EQ(Q3AttributeSet_Get(got.ellipsoidAttributeSet, kQ3AttributeTypeDiffuseColor, &colour), kQ3Success);
  EXPECT_EQ(colour.r, 1);
  ASSERT_EQ(Q3AttributeSet_Get(got.interiorAttributeSet, kQ3AttributeTypeDiffuseColor, &colour), kQ3Success);
  EXPECT_EQ(colour.b, 1);
  ASSERT_EQ(Q3Group_GetFirstPositionOfType(group.get(), q3Code("txsu"), &pos), kQ3Success);
  EXPECT_EQ(q3TextureSize(pos), QSize(2, 2));

  group.reset();
  EXPECT_EQ(q3LiveObjectCount(), live + 3);  // the ellipsoid, still lent out, and its two sets
  held.reset();
  EXPECT_EQ(q3LiveObjectCount(), live);
}

// A view holds one draw context, camera and light group at a time: setting another gives the old one
// back, setting the same one again changes nothing, and asking hands out a new reference.
TEST(SceneHandles, ViewGivesBackWhatItReplaces) {
  if (!Quesa3DView::assureQD3DInit()) GTEST_SKIP() << "no OpenGL 3.3 context";
  const int live = q3LiveObjectCount();
  Q3Ref view(Q3View_New());
  TQ3CocoaDrawContextData dcData;
  TQ3ViewAngleAspectCameraData cameraData;
  Q3Ref dc1(Q3CocoaDrawContext_New(&dcData)), dc2(Q3CocoaDrawContext_New(&dcData));
  Q3Ref camera1(Q3ViewAngleAspectCamera_New(&cameraData)), camera2(Q3ViewAngleAspectCamera_New(&cameraData));
  Q3Ref lights(Q3LightGroup_New());
  ASSERT_EQ(Q3View_SetDrawContext(view.get(), dc1.get()), kQ3Success);
  ASSERT_EQ(Q3View_SetCamera(view.get(), camera1.get()), kQ3Success);
  ASSERT_EQ(Q3View_SetLightGroup(view.get(), lights.get()), kQ3Success);
  ASSERT_EQ(Q3View_SetLightGroup(view.get(), lights.get()), kQ3Success);
  ASSERT_EQ(Q3View_SetDrawContext(view.get(), dc1.get()), kQ3Success);
  dc1.reset();
  camera1.reset();
  EXPECT_EQ(q3LiveObjectCount(), live + 6);

  ASSERT_EQ(Q3View_SetDrawContext(view.get(), dc2.get()), kQ3Success);
  ASSERT_EQ(Q3View_SetCamera(view.get(), camera2.get()), kQ3Success);
  EXPECT_EQ(q3LiveObjectCount(), live + 4);
  TQ3CameraObject camera = nullptr;
  ASSERT_EQ(Q3View_GetCamera(view.get(), &camera), kQ3Success);
  EXPECT_EQ(camera, camera2.get());
  Q3Object_Dispose(camera);

  view.reset();
  lights.reset();
  EXPECT_EQ(q3LiveObjectCount(), live + 2);
  dc2.reset();
  camera2.reset();
  EXPECT_EQ(q3LiveObjectCount(), live);
}

// The record owns its objects: a field given another object releases the old one, and the record
// releases the rest when it goes.
TEST(GlobeScene, RecordReleasesWhatItOwns) {
  const int live = q3LiveObjectCount();
  auto rec = std::make_unique<_documentRecord>();
  for (int i = 0; i < kGlobeAttributeSets; ++i) globeAttributeSet(*rec, i)->reset(Q3AttributeSet_New());
  EXPECT_EQ(globeAttributeSet(*rec, 0), &rec->attributeSetRed);
  EXPECT_EQ(globeAttributeSet(*rec, 15), &rec->attributeSetBrown);
  EXPECT_EQ(globeAttributeSet(*rec, 16), nullptr);
  rec->fMoonModel.reset(Q3DisplayGroup_New());
  Q3Group_AddObject(rec->fMoonModel.get(), rec->attributeSetGrey.get());
  rec->fPolyLines[255].reset(Q3DisplayGroup_New());
  rec->fCityMarkerObject[kGlobeCityMarkers - 1].reset(Q3DisplayGroup_New());
  EXPECT_EQ(q3LiveObjectCount(), live + 16 + 3);

  rec->fMoonModel.reset(Q3DisplayGroup_New());  // the old group goes; the set it held stays with the record
  EXPECT_EQ(q3LiveObjectCount(), live + 16 + 3);
  rec->attributeSetGrey.reset();
  EXPECT_EQ(q3LiveObjectCount(), live + 15 + 3);
  rec.reset();
  EXPECT_EQ(q3LiveObjectCount(), live);
}

TEST(GlobeScene, WorldSubdivisionFollowsTheEarthImage) {
  _documentRecord* rec = new _documentRecord;
  rec->fSubdivision.c2 = 7;
  rec->maxResolution = 1024;
  SetSubdivisionWorld(*rec);  // no view: the status fails, the style is set all the same
  EXPECT_EQ(rec->fSubdivision.method, kQ3SubdivisionMethodWorldSpace);
  EXPECT_FLOAT_EQ(rec->fSubdivision.c1, 0.03f);
  rec->maxResolution = 8192;
  SetSubdivisionWorld(*rec);
  EXPECT_FLOAT_EQ(rec->fSubdivision.c1, 0.005f);
  EXPECT_FLOAT_EQ(rec->fSubdivision.c2, 7);
  delete rec;
}

TEST(GlobeModels, ImageTableAndFailures) {
  EXPECT_EQ(earthImageForIndex(0).name, "map_1024");
  EXPECT_EQ(earthImageForIndex(11).name, "map_1024");
  EXPECT_EQ(earthImageForIndex(11).width, 1024);
  EXPECT_EQ(earthImageForIndex(6).name, "bm_8192");
  EXPECT_EQ(earthImageForIndex(9).width, 4096);

  test::LogCapture log;
  QTemporaryDir dir;
  QImage grey(8, 4, QImage::Format_Grayscale16);
  grey.fill(Qt::gray);
  ASSERT_TRUE(grey.save(dir.filePath("map_1024.png")));
  EXPECT_FALSE(readTextureImage(dir.path(), "/map_1024.png"));
  EXPECT_TRUE(log.contains("createTextureFromFile:Bad NSBitmapImageRep, fileName:[/map_1024.png]"));
  EXPECT_TRUE(log.contains("NSBitmapImageRep:planar:0"));
  EXPECT_FALSE(readTextureImage(dir.path(), "/none.jpg"));
  EXPECT_TRUE(log.contains("createTextureFromFile:No NSBitmapImageRep, fileName:[/none.jpg]"));

  // A missing Earth image still gives a model: the group with the ellipsoid alone.
  _documentRecord* rec = new _documentRecord;
  {
    GlobeTextureLoader loader;
    load3DMap(*rec, 11, true, false, dir.path(), loader);
    ASSERT_TRUE(mainQueue().pumpUntil([&] { return loader.pending() == 0; }, 10.0));
  }
  ASSERT_TRUE(rec->fEarthModel);
  EXPECT_EQ(rec->maxResolution, 1024);
  EXPECT_EQ(rec->fRenderer, kQ3RendererTypeInteractive);
  TQ3GroupPosition pos = nullptr;
  EXPECT_EQ(Q3Group_GetFirstPositionOfType(rec->fEarthModel.get(), kQ3GeometryTypeEllipsoid, &pos), kQ3Success);
  EXPECT_TRUE(pos);
  ASSERT_TRUE(rec->fMoonModel);
  TQ3Object moon = nullptr;
  Q3Group_GetFirstPositionOfType(rec->fMoonModel.get(), kQ3GeometryTypeEllipsoid, &pos);
  ASSERT_EQ(Q3Group_GetPositionObject(rec->fMoonModel.get(), pos, &moon), kQ3Success);
  TQ3EllipsoidData d;
  Q3Ellipsoid_GetData(moon, &d);
  EXPECT_FLOAT_EQ(d.majorRadius.z, kMoonRadiusEarthRadii);
  Q3Object_Dispose(moon);
  disposeDocumentRecord(*rec);
  delete rec;
}

namespace {
// The size of the texture a model's group holds; empty for a plain model.
QSize textureOf(const Q3Ref& model) {
  TQ3GroupPosition pos = nullptr;
  TQ3Object shader = nullptr;
  if (!model || Q3Group_GetFirstPositionOfType(model.get(), q3Code("txsu"), &pos) != kQ3Success || !pos ||
      Q3Group_GetPositionObject(model.get(), pos, &shader) != kQ3Success)
    return {};
  const QSize size = q3TextureSize(shader);
  Q3Object_Dispose(shader);
  return size;
}
}  // namespace

TEST(GlobeModels, ImagesAreReadOffTheMainThreadAndTheTexturedModelFollows) {
  test::LogCapture log;
  const QString folder = QStringLiteral(ZM_SOURCE_DIR "/resources/maps");
  auto rec = std::make_unique<_documentRecord>();
  {
    GlobeTextureLoader loader;
    load3DMap(*rec, 1, true, false, folder, loader);
    // At once: plain models, drawn until the images are read.
    ASSERT_TRUE(rec->fEarthModel);
    ASSERT_TRUE(rec->fMoonModel);
    EXPECT_EQ(textureOf(rec->fEarthModel), QSize());
    EXPECT_EQ(textureOf(rec->fMoonModel), QSize());
    EXPECT_EQ(rec->maxResolution, 2048);
    ASSERT_TRUE(mainQueue().pumpUntil([&] { return loader.pending() == 0; }, 20.0));
    EXPECT_EQ(textureOf(rec->fEarthModel), QSize(2048, 1024));
    EXPECT_EQ(textureOf(rec->fMoonModel), QSize(1024, 512)) << "the shipped moon";
    EXPECT_FALSE(log.contains("No NSBitmapImageRep"));

    // Two choices in a row: the old Earth is drawn meanwhile, the later choice lands, the moon stays.
    const TQ3Object moon = rec->fMoonModel.get();
    load3DMap(*rec, 0, false, false, folder, loader);
    load3DMap(*rec, 3, false, false, folder, loader);
    EXPECT_EQ(textureOf(rec->fEarthModel), QSize(2048, 1024));
    ASSERT_TRUE(mainQueue().pumpUntil([&] { return loader.pending() == 0; }, 20.0));
    EXPECT_EQ(textureOf(rec->fEarthModel), QSize(1024, 512));
    EXPECT_TRUE(log.contains("Created for fileName:[/bm_1024.jpg]"));
    EXPECT_FALSE(log.contains("Created for fileName:[/map_1024.jpg]")) << "the overtaken image makes no texture";
    EXPECT_EQ(rec->fMoonModel.get(), moon);

    // A loader that goes with a read in flight hands nothing over.
    load3DMap(*rec, 4, false, false, folder, loader);
  }
  mainQueue().pump();
  EXPECT_EQ(textureOf(rec->fEarthModel), QSize(1024, 512));
  disposeDocumentRecord(*rec);
}

TEST(GlobeModels, LabelPixmapHasTheMeasuredSizeInPoints) {
  test::LogCapture log;
  TQ3PixmapMarkerData data;
  EXPECT_FALSE(textToPixMap("", &data, Qt::green, false, 12, 1));
  EXPECT_TRUE(log.contains("textToPixMap:error:null string"));

  for (double scale : {1.0, 2.0}) {
    TQ3PixmapMarkerData md;
    md.position = {1, 2, 3};
    const Q3Ref marker = textToPixMap("SAT-1", &md, colorIndexToColor(0), true, 12, scale);
    ASSERT_TRUE(marker) << scale;
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setBold(true);
    font.setPixelSize(int(std::lround(12 * scale)));
    const QFontMetricsF m(font);
    EXPECT_EQ(md.pixmap.width, uint32_t(m.horizontalAdvance("SAT-1") / scale)) << scale;
    EXPECT_EQ(md.pixmap.height, uint32_t(m.height() / scale)) << scale;
    EXPECT_EQ(md.pixmap.rowBytes, md.pixmap.width * 4);
    EXPECT_EQ(md.pixmap.pixelType, kQ3PixelTypeARGB32);
    TQ3Point3D p;
    Q3PixmapMarker_GetPosition(marker.get(), &p);
    EXPECT_FLOAT_EQ(p.z, 3);
  }
  EXPECT_EQ(colorIndexToColor(2), QColor::fromRgbF(0.9f, 0.2f, 0.4f, 1.0f));
}

// The frame update and submission on a real view.
class GlobeFrame : public ::testing::Test {
 protected:
  QTemporaryDir images;
  FakeMapSource app;
  FakeGlobeSource globe;
  std::unique_ptr<GlobeScene> scene;
  std::unique_ptr<Quesa3DView> view;

  void SetUp() override {
    if (!Quesa3DView::assureQD3DInit()) GTEST_SKIP() << "no OpenGL 3.3 context: " << q3InitializeError().toStdString();
    test::writeQuadrantEarth(images.filePath("map_1024.jpg"), 64);
    globe.folder = images.path();
    globe.controls.groundTrack = false;
    app.site.setPosition(40, 75, 0);
    app.sun = test::standingSatellite("Sun", 10, 30, 149598000);
    app.sun->satOrbitRadius = 149598000;
    app.mainSat = satellite("MAIN", 45, 80, 0);
    app.mainSat->mainSatellite = true;
    scene = std::make_unique<GlobeScene>(&app, &globe);
    view = std::make_unique<Quesa3DView>();
    view->resize(120, 90);
    view->awakeFromNib(scene.get(), &app);
    view->start3DMapController();
    scene->mapTask3DStep(view.get());
    ASSERT_TRUE(scene->record().inited);
  }

  SatellitePtr satellite(const QString& name, double lat, double lonWest, int index) {
    auto s = test::standingSatellite(name, lat, lonWest, 700);
    s->satOrbitRadius = kGlobeEarthRadiusKm + 700;
    s->satVelocity = 7.0;
    s->tracked = true;
    s->trackIndex = index;
    return s;
  }
  void frame() { scene->qd3dViewRenderFrame(view.get(), scene->g3DDocRecPtr()); }
};

TEST_F(GlobeFrame, TrackedSatellitesGetFootprintsBodiesAndLabels) {
  globe.controls.display3DTrackList = true;
  app.tracked = {app.mainSat, satellite("OTHER", 10, 20, 1), satellite("STILL", 0, 0, 2),
                 satellite("FARSLOT", 0, 0, 600)};
  app.tracked[2]->satVelocity = 0;  // exactly 0: left alone
  frame();
  auto& rec = scene->record();
  EXPECT_FALSE(globe.major);  // cleared after the frame
  const TQ3Point3D body = globe::placePoint(10 * M_PI / 180, 20 * M_PI / 180, (kGlobeEarthRadiusKm + 700) / kGlobeEarthRadiusKm);
  EXPECT_NEAR(rec.fTrackSatEllipsoidData[1].origin.x, body.x, 1e-5);
  EXPECT_NEAR(rec.fTrackSatEllipsoidData[1].origin.z, body.z, 1e-5);
  EXPECT_EQ(rec.fTrackedEllipseData[1].ellipseAttributeSet, rec.attributeSetBlue.get());
  ASSERT_TRUE(rec.fTrackMarkerObject[1]);
  EXPECT_EQ(rec.fTrackMarkerData[1].xOffset, -3 * 5 - 1);
  EXPECT_FALSE(rec.fTrackMarkerObject[2]);
  EXPECT_EQ(rec.fTrackSatEllipsoidData[2].ellipsoidAttributeSet, nullptr);
  EXPECT_FALSE(rec.fTrackMarkerObject[0]);  // the main satellite has its own label
  ASSERT_TRUE(rec.fMarkerObject);
  EXPECT_EQ(rec.fMarkerData.xOffset, -3 * 4 - 1);
  EXPECT_EQ(rec.fMarkerData.yOffset, 10);

  // Not a major update: the labels are only moved.
  const TQ3GeometryObject before = rec.fTrackMarkerObject[1].get();
  app.tracked[1]->subSatPtLatitudeRads = 0.5;
  frame();
  EXPECT_EQ(rec.fTrackMarkerObject[1].get(), before);
  TQ3Point3D moved;
  Q3PixmapMarker_GetPosition(before, &moved);
  EXPECT_NEAR(moved.x, rec.fTrackSatEllipsoidData[1].origin.x, 1e-6);

  // Labels off: the markers stay (they are only left out of the submission) ...
  globe.controls.labels = false;
  frame();
  EXPECT_EQ(rec.fTrackMarkerObject[1].get(), before);
  // ... until a major update disposes them.
  globe.major = true;
  frame();
  EXPECT_FALSE(rec.fTrackMarkerObject[1]);
  EXPECT_FALSE(rec.fMarkerObject);
}

TEST_F(GlobeFrame, FootprintColourFollowsThePass) {
  auto& rec = scene->record();
  app.site.overHorizonDegrees = 5;
  app.mainSat->elevationDegs = 5;
  frame();
  EXPECT_EQ(rec.fTrackCircleData.ellipseAttributeSet, rec.attributeSetDarkGreen.get());
  app.mainSat->elevationDegs = 10;
  frame();
  EXPECT_EQ(rec.fTrackCircleData.ellipseAttributeSet, rec.attributeSetGreen.get());
  app.mainSat->aos = true;
  frame();
  EXPECT_EQ(rec.fTrackCircleData.ellipseAttributeSet, rec.attributeSetRed.get());
  // Footprint height and radius: the cap seen from the satellite.
  const double a = M_PI / 2 - std::acos(kGlobeEarthRadiusKm / (kGlobeEarthRadiusKm + 700));
  const TQ3Point3D c = rec.fTrackCircleData.origin;
  EXPECT_NEAR(std::hypot(c.x, c.y, c.z), std::sin(a) + 0.0005, 1e-5);
  const TQ3Vector3D m = rec.fTrackCircleData.majorRadius;
  EXPECT_NEAR(std::hypot(m.x, m.y, m.z), std::cos(a), 1e-5);
}

TEST_F(GlobeFrame, DeadSpotArcFollowsTheSettings) {
  auto& rec = scene->record();
  test::LogCapture log;
  test::q3FailCallsNamed("Q3Ellipse_Submit");
  app.site.deadSpotState = 0;
  frame();
  EXPECT_FALSE(rec.showDeadSpotCrossing);
  EXPECT_FALSE(log.contains("fDeadspotCircleData"));
  app.site.deadSpotState = 2;  // dead spot to the north
  globe.major = true;
  frame();
  test::q3FailCallsNamed(nullptr);
  EXPECT_TRUE(log.contains("submitScene:Q3Ellipse_Submit:fDeadspotCircleData:0"));
  EXPECT_FALSE(rec.southIsDead);
  EXPECT_FLOAT_EQ(rec.fDeadspotCircleData.uMin, 0);
  EXPECT_NEAR(rec.fDeadspotCircleData.uMax, 0.1389, 1e-4);  // 50° of arc from the north pole
  app.site.deadSpotState = 1;
  globe.major = true;
  frame();
  EXPECT_TRUE(rec.southIsDead);
  EXPECT_NEAR(rec.fDeadspotCircleData.uMin, 0.1389, 1e-4);
  EXPECT_FLOAT_EQ(rec.fDeadspotCircleData.uMax, 0.5f);
}

TEST_F(GlobeFrame, FailedSubmissionsAreLoggedWithTheirOwnLine) {
  test::LogCapture log;
  globe.controls.orbitalPlane = true;
  globe.controls.skyTrack = false;
  test::q3FailCallsNamed("Q3PolyLine_Submit");
  frame();
  test::q3FailCallsNamed(nullptr);
  EXPECT_TRUE(log.contains("submitScene:Q3PolyLine_Submit:fOrbitalPlaneLineData:0"));
  EXPECT_FALSE(log.contains("fSkyTrackLineData"));
  EXPECT_FALSE(log.contains("fGroundTrackLineData"));
  // The orbital plane was computed, and the crossing value reached the satellite under its lock.
  EXPECT_NE(scene->record().thePlanarVertices[0].attributeSet, nullptr);
}

TEST_F(GlobeFrame, NoMainSatelliteLeavesTheRecordAsItWas) {
  frame();
  auto& rec = scene->record();
  const TQ3Point3D body = rec.fSatelliteEllipsoidData.origin;
  app.mainSat->subSatPtLatitudeRads = -0.7;
  const SatellitePtr main = app.mainSat;
  app.mainSat = nullptr;
  frame();
  EXPECT_FLOAT_EQ(rec.fSatelliteEllipsoidData.origin.x, body.x);
  EXPECT_FLOAT_EQ(rec.fSatelliteEllipsoidData.origin.y, body.y);
}

TEST_F(GlobeFrame, BeamCirclesAndTheConeOverTheSubSatellitePoint) {
  auto ch = std::make_shared<ChannelObject>("FM");
  ch->beamDwn = 0;   // a point at the surface
  ch->beamUp = 20;   // a circle of radius h·tan(10°)
  app.mainSat->setModes({ch});
  app.mainSat->hasBVals = true;
  app.mainSat->trueAnomaly = M_PI;  // with no attitude offsets: no attitude rotation
  frame();
  auto& rec = scene->record();
  const double lat = 45 * M_PI / 180, lon = 80 * M_PI / 180, h = 700 / kGlobeEarthRadiusKm;
  const TQ3Point3D down = globe::placePoint(lat, lon, 1.0005);
  EXPECT_NEAR(rec.fBeamDownCircleData.origin.x, down.x, 1e-5);
  EXPECT_NEAR(rec.fBeamDownCircleData.origin.y, down.y, 1e-5);
  EXPECT_NEAR(rec.fBeamDownCircleData.origin.z, down.z, 1e-5);
  EXPECT_FLOAT_EQ(rec.fBeamDownCircleData.majorRadius.x, 0);
  const double d = h * std::tan(10 * M_PI / 180);
  const TQ3Vector3D m = rec.fBeamUpCircleData.majorRadius;
  EXPECT_NEAR(std::hypot(m.x, m.y, m.z), d, 1e-5);
  const TQ3Point3D up = rec.fBeamUpCircleData.origin;
  EXPECT_NEAR(std::hypot(up.x, up.y, up.z), std::sqrt(1 - d * d) + 0.0005, 1e-5);  // wide beams at the surface too
  // The cone runs from the downlink circle to the satellite.
  const TQ3Point3D apex{rec.fSquintConeData.origin.x + rec.fSquintConeData.orientation.x,
                        rec.fSquintConeData.origin.y + rec.fSquintConeData.orientation.y,
                        rec.fSquintConeData.origin.z + rec.fSquintConeData.orientation.z};
  const TQ3Point3D sat = globe::placePoint(lat, lon, 1 + h);
  EXPECT_NEAR(apex.x, sat.x, 1e-5);
  EXPECT_NEAR(apex.z, sat.z, 1e-5);
  EXPECT_EQ(rec.fSquintLineData.lineAttributeSet, rec.attributeSetGrey.get());
  EXPECT_EQ(rec.fNormalLineData.lineAttributeSet, rec.attributeSetBlue.get());
}

TEST_F(GlobeFrame, SceneAndViewReleaseEveryObject) {
  globe.controls.display3DTrackList = true;
  globe.controls.cityLights = true;
  app.tracked = {app.mainSat, satellite("OTHER", 10, 20, 1)};
  globe.names = {"Here"};
  scene->record().numLocationMarkers = 1;
  frame();
  frame();
  view.reset();
  scene.reset();
  EXPECT_EQ(q3LiveObjectCount(), 0);
}

TEST_F(GlobeFrame, LatitudeCirclesOnlyOnAMajorUpdate) {
  auto& rec = scene->record();
  globe.major = false;
  globe.controls.grid = true;
  frame();
  EXPECT_FLOAT_EQ(rec.fLatitudeCircledata[0].majorRadius.x, 0);  // not yet computed
  globe.major = true;
  frame();
  EXPECT_FLOAT_EQ(rec.fLatitudeCircledata[0].origin.y, 0.8660254f);
  EXPECT_FLOAT_EQ(rec.fLatitudeCircledata[0].majorRadius.x, 0.5005f);
  EXPECT_NEAR(rec.fLongitudeCircledata[3].minorRadius.x, 1.0005, 1e-5);  // 90°
  EXPECT_EQ(rec.fLongitudeCircledata[6].ellipseAttributeSet, nullptr);
}

}  // namespace
}  // namespace zm
