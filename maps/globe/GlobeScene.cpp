/*
 * Runs the 3D globe: sets its record up once, refreshes it for each frame and submits it to Quesa.
 * mapTask3DStep calls initScene until the record is inited, and after that asks the view to
 * display. qd3dViewRenderFrame then copies the controls into the record, lets update3DMap work out
 * camera, lights and geometry, and calls submitScene inside the rendering loop. The record is the
 * link between the two halves: the update writes it and the submission reads it. Its geometry
 * borrows attribute sets the record owns, and tracked satellites use the slot given by their
 * trackIndex in both halves.
 */
#include "maps/globe/GlobeScene.h"

#include "platform/log.h"
#include "platform/paths.h"

#include <algorithm>
#include <cmath>

namespace zm {

using namespace globe;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double R = kGlobeEarthRadiusKm;
// In Earth radii: 0.0047035511 × 6378.16 km is 30 km, the radius at which satellite bodies are
// drawn.
constexpr float kBodyRadius = 0.0047035511f;

void logStatus(const char* format, TQ3Status status) { logLine(QString::asprintf(format, status)); }

TQ3Point3D under(const TQ3Matrix4x4& m, float x, float y, float z) {
  const TQ3Point3D p{x, y, z};
  TQ3Point3D q;
  Q3Point3D_Transform(&p, &m, &q);
  return q;
}

// Axes and directions must go through the vector transform, which ignores a matrix's translation.
// The beam matrix in updateOverlays turns about the satellite and so has one; sending an axis
// through under() would add it.
TQ3Vector3D vunder(const TQ3Matrix4x4& m, float x, float y, float z) {
  const TQ3Vector3D v{x, y, z};
  TQ3Vector3D q;
  Q3Vector3D_Transform(&v, &m, &q);
  return q;
}

// The attribute set is stored as a plain pointer without a reference of its own, so it must belong
// to the record or otherwise outlast the ellipse.
void setEllipse(TQ3EllipseData& e, const CapCircle& c, TQ3AttributeSet set) {
  e.origin = c.centre;
  e.majorRadius = c.major;
  e.minorRadius = c.minor;
  e.uMin = 0;
  e.uMax = 1;
  e.ellipseAttributeSet = set;
}

void setBody(TQ3EllipsoidData& e, const TQ3Point3D& origin, TQ3AttributeSet set) {
  e.origin = origin;
  e.orientation = {0, 0, kBodyRadius};
  e.majorRadius = {kBodyRadius, 0, 0};
  e.minorRadius = {0, kBodyRadius, 0};
  e.uMin = 0;
  e.uMax = 1;
  e.vMin = 0;
  e.vMax = 1;
  e.caps = kQ3EndCapNone;
  e.interiorAttributeSet = nullptr;
  e.ellipsoidAttributeSet = set;
}

TQ3Point3D pointOf(const Point3f& p) { return {p.x, p.y, p.z}; }

}  // namespace

QString GlobeSource::globeImagesFolder() { return paths::resourcesFolder() + QStringLiteral("/maps"); }

// ---- shared scene functions

TQ3Status SetSubdivisionWorld(_documentRecord& rec) {
  rec.fSubdivision.method = kQ3SubdivisionMethodWorldSpace;
  // c2 is left as it was. The style stays in force for later submissions until another one
  // replaces it, which is why submitScene calls this again after drawing with a constant mesh.
  rec.fSubdivision.c1 = worldSubdivisionC1(rec.maxResolution);
  return Q3SubdivisionStyle_Submit(&rec.fSubdivision, rec.fView);
}

// With the NULL illumination, what is submitted next shows its own colour whatever the lights do.
// It holds until another illumination shader is submitted.
void NewShader(_documentRecord& rec) {
  const Q3Ref illum(Q3NULLIllumination_New());
  if (!illum) return;
  const TQ3Status status = Q3Shader_Submit(illum.get(), rec.fView);
  if (status != kQ3Success) logStatus("newShader:Q3Shader_Submit:illumObject:Error:status:%d", status);
}

void MyAddTransformedObjectToGroup(TQ3GroupObject group, TQ3Object object, const TQ3Vector3D& translation) {
  // The translation has to enter the group before the object, as it acts on what follows it. If it
  // cannot be made, the object is still added, at its own origin.
  if (const Q3Ref t{Q3TranslateTransform_New(&translation)}) Q3Group_AddObject(group, t.get());
  Q3Group_AddObject(group, object);
}

// ---- the scene

GlobeScene::GlobeScene(MapDataSource* app, GlobeSource* globe)
    : app_(app), globe_(globe), rec_(std::make_unique<_documentRecord>()) {}

GlobeScene::~GlobeScene() = default;

void GlobeScene::createBoundaries() {
  _documentRecord& rec = *rec_;
  // The old lines go first, so a repeated call replaces them and, when there is no boundary data,
  // leaves none.
  for (int i = 0; i < rec.fNumPolyLines; ++i) rec.fPolyLines[i].reset();
  rec.fNumPolyLines = 0;
  const CountryBoundariesPtr lines = app_->countryBoundaries();
  const int count = lines ? int(lines->size()) : 0;
  logLine(QStringLiteral("createBoundaries:polys:%1").arg(count));
  if (!lines) return;
  for (const BoundaryPolyline& line : *lines) {
    // Lines beyond the 256 slots are dropped, though the logged count includes them.
    if (rec.fNumPolyLines >= kGlobePolyLines) break;
    std::vector<TQ3Vertex3D> vertices(line.size());
    std::vector<Q3Ref> sets(line.size());  // the line takes its own references
    const TQ3ColorRGB grey{0.25f, 0.25f, 0.4f};
    for (size_t i = 0; i < line.size(); ++i) {
      TQ3Matrix4x4 m;
      const TQ3Point3D origin{0, 0, 0};
      // Boundary longitudes count East as positive, so x + π here equals the π − West used
      // elsewhere: 75 West is x = −75, and both forms give 105 degrees.
      Q3Matrix4x4_SetRotateAboutPoint(&m, &origin, float(-line[i].y * kPi / 180), float(line[i].x * kPi / 180 + kPi), 0);
      // The 1.002 lifts the lines just clear of the Earth's surface at 1.0, which would otherwise
      // hide parts of them.
      vertices[i].point = under(m, 0, 0, 1.002f);
      sets[i].reset(Q3AttributeSet_New());
      vertices[i].attributeSet = sets[i].get();
      Q3AttributeSet_Add(vertices[i].attributeSet, kQ3AttributeTypeDiffuseColor, &grey);
    }
    TQ3PolyLineData data;
    data.numVertices = uint32_t(vertices.size());
    data.vertices = vertices.data();
    rec.fPolyLines[rec.fNumPolyLines].reset(Q3PolyLine_New(&data));
    ++rec.fNumPolyLines;
  }
}

void GlobeScene::initScene(TQ3ViewObject view) {
  _documentRecord& r = *rec_;
  createBoundaries();
  r.fView = view;
  r.beamWidthDisplay = true;
  r.showTermAndGrey = globe_->showSun();
  r.retinaFactor = globe_->getScalingFactor();
  r.fSunModel.reset();
  r.fInterpolation = 1;
  r.fBackFacing = 0;
  r.fStyleOrientation = 0;
  r.fFillStyle = 0;
  r.fAntialias = {1, 3, 0.5f};
  for (TQ3PolyLineData* p : {&r.fSkyTrackLineData, &r.fGroundTrackLineData, &r.fOrbitalPlaneLineData}) {
    p->numVertices = kGlobeTrackPoints;
    p->segmentAttributeSet = nullptr;
    p->polyLineAttributeSet = nullptr;
  }
  r.fSkyTrackLineData.vertices = r.theSkyVertices;
  r.fGroundTrackLineData.vertices = r.theGroundVertices;
  r.fOrbitalPlaneLineData.vertices = r.thePlanarVertices;
  // Markers from an earlier set-up are dropped, which makes the next update draw their text
  // afresh.
  r.fMarkerObject.reset();
  for (auto& m : r.fTrackMarkerObject) m.reset();
  for (auto& m : r.fCityMarkerObject) m.reset();
  if (!r.shaderIllumination) r.shaderIllumination.reset(Q3PhongIllumination_New());
  for (int i = 0; i < kGlobeAttributeSets; ++i) {
    Q3Ref& set = *globeAttributeSet(r, i);
    // A set that exists is kept on a repeated call, because geometry already filled in holds plain
    // pointers to it.
    if (set) continue;
    set.reset(Q3AttributeSet_New());
    const TQ3ColorRGB colour = globeAttributeColour(i);
    if (set) Q3AttributeSet_Add(set.get(), kQ3AttributeTypeDiffuseColor, &colour);
  }
  r.inited = true;
  logLine(QStringLiteral("mapTask:fontScaling:[%1] screen:%2 scale:%3")
              .arg(globe_->fontScalingSelection())
              .arg(globe_->map3DWindowBackingScaleFactor(), 0, 'f', 6)
              .arg(r.retinaFactor, 0, 'f', 6));
  load3DMap(r, globe_->resolutionIndex(), true, globe_->wantMipMaps(), globe_->globeImagesFolder(), textures_);
  globe_->setPreCalcText(QString());
}

void GlobeScene::mapTask3DStep(GlobeViewHost* view) {
  _documentRecord& r = *rec_;
  // The step that sets up the scene draws nothing; display starts with the next one. Without a
  // Quesa view the text is shown and set-up is tried again at the next step.
  if (r.inited) {
    // The scale factor and the Sun switch are read again at each step, so a change reaches the
    // following frame without a new set-up.
    r.retinaFactor = globe_->getScalingFactor();
    r.showTermAndGrey = globe_->showSun();
    view->display3D();
  } else if (view->quesaAvailable() && view->qd3dView()) {
    initScene(view->qd3dView());
  } else {
    globe_->setPreCalcText(QStringLiteral("3D Not Available"));
  }
}

void GlobeScene::resolutionChanged(int resolutionIndex, bool mipMaps) {
  _documentRecord& r = *rec_;
  load3DMap(r, resolutionIndex, false, mipMaps, globe_->globeImagesFolder(), textures_);  // the moon stays
}

void GlobeScene::qd3dViewDidInit(GlobeViewHost*) { logLine("qd3dViewDidInit"); }

// ---- the frame update

std::vector<SatellitePtr> GlobeScene::trackedForGlobe(const QString& caller) {
  std::vector<SatellitePtr> out;
  Lock* lock = app_->trackedSatsArrayLock();
  SatelliteListPtr list;
  {
    // The lock covers only the taking of the list pointer, and the filtering below runs outside
    // it. If the lock is not gained the result is empty, and the caller goes on without tracked
    // satellites.
    TimedLockGuard guard(lock, caller, QStringLiteral("trackedArray"));
    if (!guard) return out;
    list = app_->trackedSatsArray();
  }
  if (!list) return out;
  // The filter protects the callers: the index test keeps them inside the record's 512 slots, and
  // the radius test keeps the later division by satOrbitRadius valid. The main satellite is left
  // out because updateMainBodyAndLabel draws it.
  for (const SatellitePtr& s : *list)
    if (s && s->enabled != 0 && !s->mainSatellite && s->satVelocity != 0 && s->satOrbitRadius > 0 &&
        s->trackIndex >= 0 && s->trackIndex < kGlobeTrackSlots)
      out.push_back(s);
  return out;
}

// Refreshes the record for one frame. A major update, asked for when a new satellite is flagged,
// also rebuilds slow or fixed parts such as label pixmaps and the grid circles; otherwise labels
// are just moved. With no main satellite, or without its lock, it returns early and the record
// keeps the geometry of the last frame.
void GlobeScene::update3DMap(_documentRecord& rec, bool major) {
  SatellitePtr sat = app_->mainSatObj();
  if (!sat) return;
  double beamDown = 0, beamUp = 0;
  {
    TimedLockGuard guard(&sat->satObjectLock, QStringLiteral("update3DMap"), sat->name());
    if (!guard) return;
    // Both widths stay 0 when there are no beam values or no selected channel, and the beam
    // circles then shrink to a point.
    if (rec.beamWidthDisplay && sat->hasBVals) {
      if (ChannelPtr ch = sat->selectedChannel()) {
        beamDown = ch->beamDwn;
        beamUp = ch->beamUp;
      }
    }
  }
  const SatellitePtr sun = app_->findSatellite(QStringLiteral("Sun"));
  const SatellitePtr moon = app_->findSatellite(QStringLiteral("Moon"));
  rec.fGroupCenter = {0, 0, 0};
  // Comparing addresses is not enough: a new satellite can be allocated where a destroyed one was.
  // The expired test catches that, and it also makes the first frame count as a change.
  const bool satChanged = sat.get() != last3DSatRaw_ || last3DSat_.expired();

  const double r = sat->satOrbitRadius / R, h = sat->satAltitude / R;
  const TQ3Matrix4x4 mSat = placementRotation(sat->subSatPtLatitudeRads, sat->subSatPtLongitudeRads);
  const TQ3Point3D S = under(mSat, 0, 0, float(r));
  TQ3Vector3D U = vunder(mSat, 0, 0, float(r));
  Q3Vector3D_Normalize(&U, &U);

  // Drag, then camera.
  const DragResult drag = applyDrag(rec.movePoint, rec.commandDown, mouseMoveX, mouseMoveY, rec.cameraDistance);
  // The drag angles live in members between frames, so while Command turns vertical drag into
  // distance, the last tilt is kept.
  mouseMoveX = drag.mouseMoveX;
  mouseMoveY = drag.mouseMoveY;
  rec.cameraDistance = drag.cameraDistance;
  const SiteRec& site = app_->getSiteRec();
  CameraInputs cam;
  cam.pov = rec.cameraPOV;
  cam.mouseMoveX = mouseMoveX;
  cam.mouseMoveY = mouseMoveY;
  cam.cameraDistance = rec.cameraDistance;
  cam.subLatRads = sat->subSatPtLatitudeRads;
  cam.subLongRads = sat->subSatPtLongitudeRads;
  cam.oldSubLatRads = sat->oldSubSatPtLatitudeRads;
  cam.oldSubLongRads = sat->oldSubSatPtLongitudeRads;
  cam.siteLatRads = site.siteLatRads;
  cam.siteLongRads = site.siteLongRads;
  cam.h = h;
  cam.satellite = S;
  cam.outward = U;

  // Latitude and meridian circles.
  if (major && rec.latLongLinesDeg) {
    // These are the sines of latitudes 60, 30, 0, −30 and −60, the heights of the circles'
    // centres. The radii are the cosines, raised by 0.0005 except at the equator: cos 60 is 0.5
    // and becomes 0.5005.
    static const float centreY[5] = {0.8660254f, 0.5f, 0, -0.5f, -0.8660254f};
    static const float radius[5] = {0.5005f, 0.8665254f, 1.0f, 0.8665254f, 0.5005f};
    for (int i = 0; i < 5; ++i) {
      auto& e = rec.fLatitudeCircledata[i];
      e.origin = {0, centreY[i], 0};
      e.majorRadius = {radius[i], 0, 0};
      e.minorRadius = {0, 0, radius[i]};
      e.uMin = 0;
      e.uMax = 1;
      e.ellipseAttributeSet = rec.attributeSetGrey.get();
    }
    // Each circle passes through both poles and so draws two meridians. Six of them, 30 degrees
    // apart, give all twelve, and the other six array slots stay unused.
    for (int k = 0; k < 6; ++k) {
      auto& e = rec.fLongitudeCircledata[k];
      TQ3Matrix4x4 m;
      const TQ3Point3D origin{0, 0, 0};
      Q3Matrix4x4_SetRotateAboutPoint(&m, &origin, 0, float(k * 30 * kPi / 180), 0);
      e.origin = {0, 0, 0};
      e.majorRadius = {0, 1.0005f, 0};
      e.minorRadius = vunder(m, 0, 0, 1.0005f);
      e.uMin = 0;
      e.uMax = 1;
      e.ellipseAttributeSet = rec.attributeSetGrey.get();
    }
  }

  updateCameraAndLights(rec, *sat, sun.get(), moon.get(), cam, r);

  if (major) {
    // This must come before the updates below: they draw a label's text again when its marker is
    // empty, and that is how a major update renews the labels.
    rec.fMarkerObject.reset();
    for (auto& m : rec.fTrackMarkerObject) m.reset();
    for (auto& m : rec.fCityMarkerObject) m.reset();
  }
  if (rec.groundCoverage && rec.displayTrackList) updateTrackedSatellites(rec, major, satChanged);
  updateOverlays(rec, *sat, sun.get(), major, beamDown, beamUp);
  updateOrbitTracks(rec, *sat);
  updateMainBodyAndLabel(rec, *sat, major, satChanged);

  // The moon's ellipsoid is moved inside its group instead of being rebuilt. It is done in each
  // frame because the loader can swap in a new model at any time, and that one starts at the
  // Earth's centre.
  if (moon && moon->satOrbitRadius > 0 && rec.fMoonModel) {
    const TQ3Point3D p = placePoint(moon->subSatPtLatitudeRads, moon->subSatPtLongitudeRads, moon->satOrbitRadius / R);
    TQ3GroupPosition pos = nullptr;
    if (Q3Group_GetFirstPositionOfType(rec.fMoonModel.get(), kQ3GeometryTypeEllipsoid, &pos) == kQ3Success && pos) {
      TQ3Object ellipsoid = nullptr;
      if (Q3Group_GetPositionObject(rec.fMoonModel.get(), pos, &ellipsoid) == kQ3Success) {
        // Quesa hands out a new reference here, and this holder releases it; without it a
        // reference would leak in each frame.
        const Q3Ref held(ellipsoid);
        Q3Ellipsoid_SetOrigin(held.get(), &p);
      }
    }
  }

  // Stored only now, so that satChanged compared against the last frame's satellite throughout
  // this update.
  last3DSat_ = sat;
  last3DSatRaw_ = sat.get();
  // Both brightnesses are read after the lights have been set, so they show in the next frame. The
  // Sun's is 0.9 or off.
  sSatelliteBrightness = float(globe_->throbBrightnes());
  sSunBrightness = (globe_->showSun() && !globe_->inhibit3DSunlight()) ? 0.9f : 0.0f;
}

void GlobeScene::updateCameraAndLights(_documentRecord& rec, const SatelliteObject& sat, const SatelliteObject* sun,
                                       const SatelliteObject* moon, const CameraInputs& in, double r) {
  const CameraPlacement c = cameraFor(in);
  TQ3CameraObject cameraRef = nullptr;
  if (Q3View_GetCamera(rec.fView, &cameraRef) == kQ3Success && cameraRef) {
    const Q3Ref camera(cameraRef);
    TQ3ViewAngleAspectCameraData d;
    // The camera data is read first and written back whole, so settings not touched here, such as
    // the field of view, survive.
    Q3ViewAngleAspectCamera_GetData(camera.get(), &d);
    d.cameraData.placement.cameraLocation = c.location;
    d.cameraData.placement.pointOfInterest = c.pointOfInterest;
    d.cameraData.placement.upVector = c.upVector;
    d.cameraData.range = {0.1f, 10000.0f};
    d.cameraData.viewPort.origin = {-1, 1};
    d.cameraData.viewPort.width = 2;
    d.cameraData.viewPort.height = 2;
    TQ3DrawContextObject dcRef = nullptr;
    if (Q3View_GetDrawContext(rec.fView, &dcRef) == kQ3Success && dcRef) {
      const Q3Ref dc(dcRef);
      TQ3Area pane;
      // A pane without height, as in a collapsed window, would divide by zero, so the camera then
      // keeps its last ratio. A pane of 800 by 600 gives 1.33.
      if (Q3DrawContext_GetPane(dc.get(), &pane) == kQ3Success && pane.max.y > pane.min.y)
        d.aspectRatioXToY = (pane.max.x - pane.min.x) / (pane.max.y - pane.min.y);
    }
    Q3ViewAngleAspectCamera_SetData(camera.get(), &d);
  }

  TQ3GroupObject lightsRef = nullptr;
  if (Q3View_GetLightGroup(rec.fView, &lightsRef) != kQ3Success || !lightsRef) return;
  const Q3Ref lights(lightsRef);
  // Finds the first light of a type in the group and returns it with its reference owned, or
  // nothing when the group has none, in which case the blocks below skip that light.
  auto light = [&](TQ3ObjectType type) -> Q3Ref {
    TQ3GroupPosition pos = nullptr;
    TQ3Object o = nullptr;
    if (Q3Group_GetFirstPositionOfType(lights.get(), type, &pos) == kQ3Success && pos &&
        Q3Group_GetPositionObject(lights.get(), pos, &o) == kQ3Success)
      return Q3Ref(o);
    return {};
  };
  if (const Q3Ref point = light(kQ3LightTypePoint)) {
    if (sun) {
      // The distance is in Earth radii: 23454.86 × 6378.16 km is about 149.6 million km, the Sun's
      // distance. From there the rays reach the globe almost parallel.
      const TQ3Point3D p = placePoint(sun->subSatPtLatitudeRads, sun->subSatPtLongitudeRads, 23454.859375);
      Q3PointLight_SetLocation(point.get(), &p);
    }
    Q3Light_SetBrightness(point.get(), sSunBrightness);
  }
  if (const Q3Ref ambient = light(kQ3LightTypeAmbient)) Q3Light_SetBrightness(ambient.get(), float(rec.showNightLight));
  if (r > 0)
    if (const Q3Ref spot = light(kQ3LightTypeSpot)) {
      TQ3SpotLightData d;
      if (Q3SpotLight_GetData(spot.get(), &d) == kQ3Success) {
        d.location = in.satellite;
        // The negative radius points the beam from the satellite back to the Earth's centre. Only
        // the direction counts, as the vector is normalized, but a radius of 0 would have none,
        // hence the test above.
        TQ3Vector3D n = vunder(placementRotation(sat.subSatPtLatitudeRads, sat.subSatPtLongitudeRads), 0, 0,
                               float(-r));
        Q3Vector3D_Normalize(&n, &d.direction);
        // The spot is at full strength out to 72 degrees from its axis and ends at 90 degrees.
        d.hotAngle = 1.2566371f;
        d.outerAngle = 1.5707964f;
        d.lightData.brightness = sSatelliteBrightness;
        // Being in view of the site wins over eclipse: red when aos is set, otherwise blue in
        // eclipse and orange in sunlight.
        d.lightData.color = sat.aos ? TQ3ColorRGB{1, 0, 0}
                                    : sat.eclipsed ? TQ3ColorRGB{0.2f, 0.2f, 1.0f} : TQ3ColorRGB{1.0f, 0.5f, 0.2f};
        Q3SpotLight_SetData(spot.get(), &d);
      }
    }
  if (const Q3Ref directional = light(kQ3LightTypeDirectional)) {
    if (moon) {
      TQ3Vector3D dir = vunder(placementRotation(moon->subSatPtLatitudeRads, moon->subSatPtLongitudeRads), 0, 0, 1);
      Q3Vector3D_Normalize(&dir, &dir);
      Q3DirectionalLight_SetDirection(directional.get(), &dir);
    }
    Q3View_SetLightGroup(rec.fView, lights.get());
  }
}

void GlobeScene::updateTrackedSatellites(_documentRecord& rec, bool major, bool satChanged) {
  const QStringList none;
  for (const SatellitePtr& s : trackedForGlobe(QStringLiteral("update3DMap"))) {
    if (!s->tracked) continue;
    // The same index picks the slot in submitScene, so the two lists need not come in the same
    // order.
    const int i = s->trackIndex;
    const TQ3Matrix4x4 m = placementRotation(s->subSatPtLatitudeRads, s->subSatPtLongitudeRads);
    const double ratio = R / s->satOrbitRadius;
    // At or below the surface there is no horizon circle, and acos of a value above 1 would be
    // NaN, so the slot is left alone. At an orbit radius of 12756.32 km the ratio is 0.5, a is 30
    // degrees, the centre height 0.5 and the radius 0.8665.
    if (ratio < 1) {
      const double a = kPi / 2 - std::acos(ratio);
      setEllipse(rec.fTrackedEllipseData[i], capCircle(m, std::sin(a), std::cos(a) + 0.0005),
                 s->eclipsed ? rec.attributeSetDarkBlue.get() : rec.attributeSetBlue.get());
    }
    const TQ3Point3D body = under(m, 0, 0, float(s->satOrbitRadius / R));
    if (rec.displayMapLabels) {
      // Drawing text into a pixmap is slow, so it happens only for an empty slot, a major update
      // or another main satellite. In other frames the marker that exists is moved.
      if (!rec.fTrackMarkerObject[i] || major || satChanged) {
        const QString name = s->name();
        auto& md = rec.fTrackMarkerData[i];
        md.position = body;
        // Shifts the label left in proportion to its length: a name of 6 characters gives −19.
        md.xOffset = -3 * int(name.size()) - 1;
        md.yOffset = 5;
        rec.fTrackMarkerObject[i] = textToPixMap(name, &md, colorIndexToColor(s->enabled ? 0 : 1), false,
                                                 rec.label3DFontSize, rec.retinaFactor);
      } else {
        Q3PixmapMarker_SetPosition(rec.fTrackMarkerObject[i].get(), &body);
      }
    }
    setBody(rec.fTrackSatEllipsoidData[i], body, s->eclipsed ? rec.attributeSetEclipsedSatColour.get() : rec.attributeSetSatColour.get());
  }
}

void GlobeScene::updateOverlays(_documentRecord& rec, SatelliteObject& sat, const SatelliteObject* sun, bool major,
                                double beamDown, double beamUp) {
  const SiteRec& site = app_->getSiteRec();
  const TQ3Matrix4x4 mSat = placementRotation(sat.subSatPtLatitudeRads, sat.subSatPtLongitudeRads);
  const double r = sat.satOrbitRadius / R, h = sat.satAltitude / R;
  const TQ3Point3D sitePoint = placePoint(site.siteLatRads, site.siteLongRads, 1.0005);

  // Footprint and the sub-satellite mark.
  if (rec.groundCoverage) {
    if (sat.satOrbitRadius > R) {
      // The same horizon circle as for tracked satellites, but here the 0.0005 that lifts it off
      // the surface goes into the height instead of the radius.
      const double a = kPi / 2 - std::acos(R / sat.satOrbitRadius);
      // Red means in view. Otherwise the elevation decides: dark green up to the site's
      // overHorizonDegrees, green above it.
      TQ3AttributeSet set = sat.aos ? rec.attributeSetRed.get()
                            : sat.elevationDegs <= site.overHorizonDegrees ? rec.attributeSetDarkGreen.get()
                                                                           : rec.attributeSetGreen.get();
      setEllipse(rec.fTrackCircleData, capCircle(mSat, std::sin(a) + 0.0005, std::cos(a)), set);
    }
    // A small ring under the satellite; 0.008 Earth radii is about 51 km.
    CapCircle mark = capCircle(mSat, 1.0005, 0.008);
    setEllipse(rec.fSubSatTrackCircleData, mark, rec.attributeSetRed.get());
  }

  // Terminator and twilight corridor.
  if (rec.showTermAndGrey && sun) {
    const TQ3Matrix4x4 mSun = placementRotation(sun->subSatPtLatitudeRads, sun->subSatPtLongitudeRads);
    // The cosine is the Earth's radius over the Sun's distance, so alpha is only 0.00004 rad and
    // the terminator is practically a great circle.
    const double alpha = kPi / 2 - std::acos(4.263508852625166e-05);
    setEllipse(rec.fGreyLineData, capCircle(mSun, std::sin(alpha), std::cos(alpha) + 0.0005), rec.attributeSetGreyLine.get());
    // 0.2094 rad is 12 degrees. beta is then about −12 degrees, which puts the circle's centre at
    // −0.208, on the side away from the Sun, with a radius of 0.978 before the lift.
    const double beta = alpha - 0.20943951023931956;
    setEllipse(rec.fCorridorData, capCircle(mSun, std::sin(beta), std::cos(beta) + 0.0005), rec.attributeSetCorridor.get());
  }

  // Antenna beams, bore sight and the beam cone.
  if (rec.beamWidthDisplay && sat.hasBVals) {
    const TQ3Point3D satPoint = under(mSat, 0, 0, float(r));  // where the squint is worked from
    rec.fNormalLineData.vertices[0] = {satPoint, nullptr};
    rec.fNormalLineData.vertices[1] = {sitePoint, nullptr};
    rec.fNormalLineData.lineAttributeSet = rec.attributeSetBlue.get();
    rec.fSquintLineData.vertices[0] = {satPoint, nullptr};
    rec.fSquintLineData.vertices[1] = {pointOf(sat.boreSiteEndPosition()), nullptr};
    rec.fSquintLineData.lineAttributeSet = sat.aos ? rec.attributeSetOrange.get() : rec.attributeSetGrey.get();
    TQ3Matrix4x4 mAtt;
    // The turn is about the satellite and not the Earth's centre, so a beam's circle swings across
    // the ground while the satellite end stays fixed.
    Q3Matrix4x4_SetRotateAboutPoint(&mAtt, &satPoint, float(((sat.meanAnomaly / -360.0) * kPi / 180) * sat.satKep.inclination),
                                    float(sat.bLonDegs * kPi / 180 + (kPi - sat.trueAnomaly)), float(sat.bLatDegs * kPi / 180));
    auto beam = [&](double widthDegs, TQ3EllipseData& e, TQ3AttributeSet set, TQ3Vector3D* axis) {
      // The beam's radius is altitude times the tangent of half its width. A width of 60 degrees
      // at h = 0.1 gives d = 0.0577, and z below becomes 0.9988, which puts the rim about on the
      // surface.
      const double d = widthDegs != 0 ? h * std::tan(widthDegs / 2 * kPi / 180) : 0;
      // Every beam sits at the surface under its own radius; a beam wider than the Earth at the surface.
      const double z = std::sqrt(std::max(0.0, 1 - d * d)) + 0.0005;
      TQ3Point3D c = under(mSat, 0, 0, float(z));
      TQ3Vector3D major = vunder(mSat, 0, float(d), 0), minor = vunder(mSat, float(d), 0, 0);
      Q3Point3D_Transform(&c, &mAtt, &e.origin);
      Q3Vector3D_Transform(&major, &mAtt, &e.majorRadius);
      Q3Vector3D_Transform(&minor, &mAtt, &e.minorRadius);
      e.uMin = 0;
      e.uMax = 1;
      e.ellipseAttributeSet = set;
      if (axis) {
        // The axis is as long as the gap between circle and satellite. As centre and axis are
        // turned by the same matrix, the cone's tip lands on the satellite whatever the attitude.
        TQ3Vector3D a = vunder(mSat, 0, 0, float(r - z));
        Q3Vector3D_Transform(&a, &mAtt, axis);
      }
    };
    TQ3Vector3D axis;
    // The down beam must be worked out before the cone, which copies its circle and uses the axis
    // set here. The up beam passes no axis and has no cone.
    beam(beamDown, rec.fBeamDownCircleData, sat.aos ? rec.attributeSetYellow.get() : rec.attributeSetGrey.get(), &axis);
    beam(beamUp, rec.fBeamUpCircleData, sat.aos ? rec.attributeSetOrange.get() : rec.attributeSetGrey.get(), nullptr);
    auto& cone = rec.fSquintConeData;
    cone.origin = rec.fBeamDownCircleData.origin;
    cone.orientation = axis;
    cone.majorRadius = rec.fBeamDownCircleData.majorRadius;
    cone.minorRadius = rec.fBeamDownCircleData.minorRadius;
    cone.uMin = 0;
    cone.uMax = 1;
    cone.vMin = 0;
    cone.vMax = 1;
    cone.caps = kQ3EndCapNone;
    cone.faceAttributeSet = rec.attributeSetSquTransparency.get();
    cone.coneAttributeSet = rec.attributeSetSquTransparency.get();
  }

  // Dead spot and site line.
  if (rec.showDeadSpotCrossing) {
    const bool crossed = site.deadSpotCrossed;
    if (major) {
      auto& e = rec.fDeadspotCircleData;
      TQ3Matrix4x4 m;
      const TQ3Point3D origin{0, 0, 0};
      // This turns the circle into the plane of the site's meridian, so it runs over both poles
      // and through the site.
      Q3Matrix4x4_SetRotateAboutPoint(&m, &origin, 0, float(kPi - site.siteLongRads), 0);
      e.origin = {0, 0, 0};
      e.majorRadius = {0, 1.0005f, 0};
      e.minorRadius = vunder(m, 0, 0, 1.0005f);
      // Along this circle u is 0 at the north pole, 0.25 at the equator and 0.5 at the south pole.
      // A site at latitude 40 is 50 degrees from the north pole: 130 / −360 + 0.5 = 0.139. The arc
      // then runs from the site to the south pole, or from the north pole to the site.
      const float f = float((site.siteLatDegs + 90) / -360.0 + 0.5);
      e.uMin = rec.southIsDead ? f : 0;
      e.uMax = rec.southIsDead ? 0.5f : f;
      e.ellipseAttributeSet = crossed ? rec.attributeSetRed.get() : rec.attributeSetBlue.get();
      rec.fSiteLineData.vertices[0] = {sitePoint, nullptr};
      rec.fSiteLineData.vertices[1] = {{0, 0, 0}, nullptr};
    }
    rec.fSiteLineData.lineAttributeSet = crossed ? rec.attributeSetRed.get() : rec.attributeSetBlue.get();
  }

  // City and grid-square markers.
  if (rec.showCityLights) {
    const QStringList names = globe_->locationMarkerNames();
    // The clamp keeps a count that is negative or too large inside the arrays; submitScene applies
    // the same one.
    const int count = std::clamp(rec.numLocationMarkers, 0, kGlobeCityMarkers);
    for (int i = 0; i < count; ++i) {
      rec.fCityPoint[i].pointAttributeSet = rec.attributeSetYellow.get();
      if (!major && rec.fCityMarkerObject[i]) {
        Q3PixmapMarker_SetPosition(rec.fCityMarkerObject[i].get(), &rec.fCityLabelsPoint[i]);
        continue;
      }
      // A marker without a name gets an empty text, for which textToPixMap returns no marker. The
      // point is then drawn without a label, and the text is tried again in the next frame.
      const QString name = i < names.size() ? names[i] : QString();
      auto& md = rec.fCityMarkerData[i];
      md.position = rec.fCityLabelsPoint[i];
      md.xOffset = -3 * int(name.size()) - 1;
      md.yOffset = 5;
      rec.fCityMarkerObject[i] = textToPixMap(name, &md, colorIndexToColor(3), false, rec.label3DFontSize, rec.retinaFactor);
    }
  } else if (rec.showCityOtherObserver && rec.otherObserverIndex >= 0 && rec.otherObserverIndex < kGlobeCityMarkers) {
    rec.fCityPoint[rec.otherObserverIndex].pointAttributeSet = rec.attributeSetRed.get();
  }
}

void GlobeScene::updateOrbitTracks(_documentRecord& rec, SatelliteObject& sat) {
  if (!(rec.showSkyTrack || rec.showGroundTrack || rec.showOrbitalPlane)) return;
  const auto g = app_->getSiteRec().geometry();
  TrackInputs in;
  in.kep = sat.satKep;
  in.raanPrecession = sat.satRAANPrecession;
  in.perigeePrecession = sat.perigeePrecession;
  in.currentTime = app_->getCurrentTime();
  in.timeBaseSecs = globe_->mTimeBaseSecs();
  in.numOrbitsToTrack = rec.numOrbitsToTrack;
  in.siteLatRads = g->siteLatRads;
  in.siteLongRads = g->siteLongRads;
  in.sinSiteLat = g->SinSiteLat;
  in.cosSiteLat = g->CosSiteLat;
  in.siteAltitudeGEOC = g->siteAltitudeGEOC;
  in.siteMinElevRads = app_->getSiteRec().siteMinElevRads;
  in.sky = rec.showSkyTrack;
  in.ground = rec.showGroundTrack;
  in.plane = rec.showOrbitalPlane;
  auto result = std::make_unique<TrackResult>();
  computeOrbitTracks(in, *result);
  // The indices come from the GlobeColour values set in computeOrbitTracks and lie inside the
  // table, so the pointer returned is not null. The vertices borrow these sets.
  auto setOf = [&](int colour) { return globeAttributeSet(rec, colour)->get(); };
  for (int i = 0; i < kGlobeTrackPoints; ++i) {
    // Only the tracks switched on were computed; copying the others would overwrite their vertices
    // with default points.
    if (in.sky) rec.theSkyVertices[i] = {result->sky[i].point, setOf(result->sky[i].colour)};
    if (in.ground) rec.theGroundVertices[i] = {result->ground[i].point, setOf(result->ground[i].colour)};
    if (in.plane) rec.thePlanarVertices[i] = {result->plane[i].point, setOf(result->plane[i].colour)};
  }
  rec.fSkyTrackLineData.vertices = rec.theSkyVertices;
  rec.fGroundTrackLineData.vertices = rec.theGroundVertices;
  rec.fOrbitalPlaneLineData.vertices = rec.thePlanarVertices;
  for (TQ3PolyLineData* p : {&rec.fSkyTrackLineData, &rec.fGroundTrackLineData, &rec.fOrbitalPlaneLineData})
    p->numVertices = kGlobeTrackPoints;
  // When no plane point came within 0.1 rad of the site, the satellite and the scene both keep the
  // values of the last crossing found.
  if (result->secondsToPlanarCrossing) {
    // Results go into the satellite only under its lock.
    TimedLockGuard guard(&sat.satObjectLock, QStringLiteral("update3DMap"), sat.name());
    if (guard) sat.secondsToPlanarCrossing = *result->secondsToPlanarCrossing;
    // This member belongs to the scene, so it is set even when the satellite's lock was not
    // gained. computeOrbitTracks sets both optionals together, so a value is there.
    planarCrossingTime = *result->planarCrossingTime;
  }
}

void GlobeScene::updateMainBodyAndLabel(_documentRecord& rec, SatelliteObject& sat, bool major, bool satChanged) {
  const TQ3Matrix4x4 mSat = placementRotation(sat.subSatPtLatitudeRads, sat.subSatPtLongitudeRads);
  const double r = sat.satOrbitRadius / R;
  setBody(rec.fSatelliteEllipsoidData, under(mSat, 0, 0, float(r)),
          sat.eclipsed ? rec.attributeSetEclipsedSatColour.get() : rec.attributeSetSatColour.get());
  if (!rec.displayMapLabels) return;
  // The label sits 0.01 Earth radii, about 64 km, farther out than the body.
  const TQ3Point3D position = under(mSat, 0, 0, float(r + 0.01));
  if (!rec.fMarkerObject || major || satChanged) {
    const QString name = sat.name();
    const int n = int(name.toUtf8().size());
    rec.fMarkerData.position = position;
    // In the chase view the label goes to the right of the satellite, in the others it is shifted
    // left: a name of 6 bytes gives 11 or −19.
    rec.fMarkerData.xOffset = rec.cameraPOV == 2 ? n + 5 : -3 * n - 1;
    rec.fMarkerData.yOffset = rec.cameraPOV == 2 ? 2 : 10;
    rec.fMarkerObject = textToPixMap(name, &rec.fMarkerData, colorIndexToColor(2), true, rec.label3DFontSize,
                                     rec.retinaFactor);
  } else {
    Q3PixmapMarker_SetPosition(rec.fMarkerObject.get(), &position);
  }
}

// ---- the frame driver and the submission

void GlobeScene::qd3dViewRenderFrame(GlobeViewHost* view, _documentRecord* docPtr) {
  // A frame can be asked for before start-up is complete or before initScene has run. The record
  // would then have no models or attribute sets, so nothing is drawn.
  if (!globe_->startUpComplete() || !docPtr || !docPtr->inited) {
    logLine("qd3dViewRenderFrame:bad init");
    return;
  }
  _documentRecord& rec = *docPtr;
  rec.fView = view->qd3dView();
  // State 2 marks the arc north of the site and state 1 the one south of it. An unlisted state
  // leaves both switches as the last frame had them.
  switch (int(app_->getSiteRec().deadSpotState)) {
    case 2:
      rec.showDeadSpotCrossing = true;
      rec.southIsDead = false;
      break;
    case 1:
      rec.showDeadSpotCrossing = true;
      rec.southIsDead = true;
      break;
    case 0:
      rec.showDeadSpotCrossing = false;
      break;
    default:
      break;
  }
  const GlobeControls c = globe_->globeControls();
  rec.cameraPOV = c.povIndex;
  // Loaded from the controls in each frame, so applyDrag starts from the control's distance again
  // and its changes do not add up here.
  rec.cameraDistance = c.cameraDistance;
  rec.showNightLight = c.ambient;
  rec.displayTrackList = c.display3DTrackList;
  rec.groundCoverage = c.groundCoverage;
  rec.displayMapLabels = c.labels;
  // The first entry of the font list, index 0, stands for 9 points.
  rec.label3DFontSize = c.label3DFontIndex + 9;
  rec.latLongLinesDeg = c.grid;
  rec.showSkyTrack = c.skyTrack;
  rec.showGroundTrack = c.groundTrack;
  rec.showOrbitalPlane = c.orbitalPlane;
  rec.showCityLights = c.cityLights;
  rec.showBoundaries = c.boundaries;
  const QPointF drag = view->qd3dMouseLastDragged();
  rec.movePoint.v = int16_t(int(drag.y()));
  rec.movePoint.h = int16_t(int(drag.x()));
  rec.commandDown = view->qd3dCommandDown();
  rec.controlDown = view->qd3dControlDown();

  // The camera and lights must be in the view before rendering starts, and the geometry has to
  // stay the same through the passes of the loop below. The new satellite flag makes this a major
  // update, and it is cleared at the end.
  update3DMap(rec, globe_->newSatellite());

  const TQ3Status status = Q3View_StartRendering(rec.fView);
  if (status != kQ3Success) {
    logStatus("qd3dViewRenderFrame:SubmitScene error:%d", status);
  } else {
    // Quesa may need more than one pass over the scene, and it then returns the retraverse status.
    // The whole scene has to be submitted again in each pass.
    do {
      submitScene();
    } while (Q3View_EndRendering(rec.fView) == kQ3ViewStatusRetraverse);
  }
  globe_->setNewSatellite(false);
}

// Submits the record in immediate mode, where shaders, styles and transforms act on what comes
// after them, so the order of the calls decides the look. It goes from the unlit moon to the lit
// Earth, unlit overlays, lit satellite bodies and at last the unlit ring and main label. Most
// failures are logged and the rest is still submitted.
void GlobeScene::submitScene() {
  _documentRecord& rec = *rec_;
  const TQ3ViewObject v = rec.fView;
  TQ3Status s;
  // Logs a failure and reports whether the call worked. It also leaves the status in s, where the
  // boundary test further down reads it.
  auto check = [&](TQ3Status st, const char* text) {
    s = st;
    if (st != kQ3Success) logStatus(text, st);
    return st == kQ3Success;
  };

  Q3Matrix4x4_SetIdentity(&rec.fRotation);
  rec.fGroupScale = 1.0f;
  const TQ3Vector3D scale{1, 1, 1};
  const TQ3Vector3D centre{rec.fGroupCenter.x, rec.fGroupCenter.y, rec.fGroupCenter.z};
  TQ3Vector3D translation;
  // Moves the group's centre to the origin. update3DMap sets that centre to zero, so with the
  // identity rotation and unit scale the coordinates stay as computed.
  Q3Vector3D_Scale(&centre, -1, &translation);

  NewShader(rec);
  check(SetSubdivisionWorld(rec), "submitScene:SetSubdivisionWorld:%d");
  check(Q3FillStyle_Submit(rec.fFillStyle, v), "submitScene:Q3FillStyle_Submit:fill style:%d");
  check(Q3BackfacingStyle_Submit(rec.fBackFacing, v), "submitScene:Q3BackfacingStyle_Submit:bfStyle:%d");
  check(Q3InterpolationStyle_Submit(rec.fInterpolation, v), "submitScene:Q3InterpolationStyle_Submit:itStyle%d");
  check(Q3OrientationStyle_Submit(rec.fStyleOrientation, v), "submitScene:Q3OrientationStyle_Submit:oStyle:%d");
  check(Q3AntiAliasStyle_Submit(&rec.fAntialias, v), "submitScene:Q3AntiAliasStyle_Submit:aaStyle:%d");
  check(Q3MatrixTransform_Submit(&rec.fRotation, v), "submitScene:Q3MatrixTransform_Submit:%d");
  check(Q3ScaleTransform_Submit(&scale, v), "submitScene:Q3ScaleTransform_Submit:%d");
  check(Q3TranslateTransform_Submit(&translation, v), "submitScene:Q3TranslateTransform_Submit:%d");
  // The moon comes before the illumination shader below, so it is still drawn under the NULL
  // illumination and the lights do not shade it.
  if (rec.fMoonModel) check(Q3DisplayGroup_Submit(rec.fMoonModel.get(), v), "submitScene:Q3DisplayGroup_Submit:moon:%d");
  if (rec.shaderIllumination) check(Q3Shader_Submit(rec.shaderIllumination.get(), v), "submitScene:Q3Shader_Submit:%d");
  if (auto mesh = earthSubdivision(rec.maxResolution)) {
    // With the constant method these are numbers of divisions, not lengths: a 2048 image gets a 40
    // by 360 mesh. SetSubdivisionWorld puts a length back into c1 afterwards.
    rec.fSubdivision.c1 = mesh->first;
    rec.fSubdivision.c2 = mesh->second;
  }
  rec.fSubdivision.method = kQ3SubdivisionMethodConstant;
  check(Q3SubdivisionStyle_Submit(&rec.fSubdivision, v), "submitScene:SetSubdivisionEarth:%d");
  check(Q3DisplayGroup_Submit(rec.fEarthModel.get(), v), "submitScene:Q3DisplayGroup_Submit:earth:%d");

  // The overlays that follow are drawn unlit, so that lines and labels keep their colours on the
  // night side too.
  NewShader(rec);
  check(SetSubdivisionWorld(rec), "submitScene:SetSubdivisionWorld:%d");

  if (rec.showCityLights) {
    const int count = std::clamp(rec.numLocationMarkers, 0, kGlobeCityMarkers);
    for (int i = 0; i < count; ++i) {
      if (!check(Q3Point_Submit(&rec.fCityPoint[i], v), "submitScene:Q3Point_Submit:fCityPoint:%d")) break;
      // A marker can be empty, for one without a name, and its point is drawn all the same. The
      // first failed call ends the loop.
      if (rec.fCityMarkerObject[i] &&
          !check(Q3Object_Submit(rec.fCityMarkerObject[i].get(), v), "QuesaUtils:Q3Object_Submit:fCityMarkerObject:%d"))
        break;
    }
  } else if (rec.showCityOtherObserver && rec.otherObserverIndex >= 0 && rec.otherObserverIndex < kGlobeCityMarkers) {
    check(Q3Point_Submit(&rec.fCityPoint[rec.otherObserverIndex], v), "submitScene:Q3Point_Submit:fCityPoint:other:%d");
  }

  if (rec.latLongLinesDeg) {
    for (auto& e : rec.fLatitudeCircledata)
      if (!check(Q3Ellipse_Submit(&e, v), "submitScene:Q3Ellipse_Submit:fLatitudeCircledata:%d")) break;
    // Only the first six slots are filled by update3DMap; each of those circles covers two
    // opposite meridians.
    for (int k = 0; k < 6; ++k)
      if (!check(Q3Ellipse_Submit(&rec.fLongitudeCircledata[k], v), "submitScene:Q3Ellipse_Submit:fLongitudeCircledata:%d"))
        break;
  }

  // s holds the result of the latest check, so the boundaries are left out when the submission
  // just before them failed.
  if (rec.showBoundaries && rec.fNumPolyLines > 0 && s == kQ3Success) {
    for (int i = 0; i < rec.fNumPolyLines; ++i)
      if (!check(Q3Object_Submit(rec.fPolyLines[i].get(), v), "submitScene:Q3Ellipse_Submit:fPolyLines:%d")) break;
  }

  if (rec.showTermAndGrey) {
    check(Q3Ellipse_Submit(&rec.fGreyLineData, v), "submitScene:Q3Ellipse_Submit:fGreyLineData:%d");
    check(Q3Ellipse_Submit(&rec.fCorridorData, v), "submitScene:Q3Ellipse_Submit:fCorridorData:%d");
  }

  const SatellitePtr main = app_->mainSatObj();
  // The track vertices are worked out only with a main satellite, so without one the lines are not
  // submitted.
  if (main) {
    if (rec.showGroundTrack)
      check(Q3PolyLine_Submit(&rec.fGroundTrackLineData, v), "submitScene:Q3PolyLine_Submit:fGroundTrackLineData:%d");
    if (rec.showOrbitalPlane)
      check(Q3PolyLine_Submit(&rec.fOrbitalPlaneLineData, v), "submitScene:Q3PolyLine_Submit:fOrbitalPlaneLineData:%d");
    if (rec.showSkyTrack)
      check(Q3PolyLine_Submit(&rec.fSkyTrackLineData, v), "submitScene:Q3PolyLine_Submit:fSkyTrackLineData:%d");
  }

  // The same conditions under which updateOverlays fills the beam geometry, plus the main
  // satellite it needs.
  if (rec.beamWidthDisplay && main && main->hasBVals) {
    check(Q3Line_Submit(&rec.fNormalLineData, v), "submitScene:Q3Line_Submit:fNormalLineData:%d");
    check(Q3Line_Submit(&rec.fSquintLineData, v), "submitScene:Q3Line_Submit:fSquintLineData:%d");
    check(Q3Ellipse_Submit(&rec.fBeamUpCircleData, v), "submitScene:Q3Line_Submit:fBeamUpCircleData:%d");
    check(Q3Ellipse_Submit(&rec.fBeamDownCircleData, v), "submitScene:Q3Line_Submit:fBeamDownCircleData:%d");
    check(Q3Cone_Submit(&rec.fSquintConeData, v), "submitScene:Q3Line_Submit:fSquintConeData:%d");
  }

  if (rec.groundCoverage) {
    if (rec.displayTrackList) {
      for (const SatellitePtr& t : trackedForGlobe(QStringLiteral("submitScene 1"))) {
        const int i = t->trackIndex;
        check(Q3Ellipse_Submit(&rec.fTrackedEllipseData[i], v), "submitScene:Q3Ellipse_Submit:fTrackedEllipseData:%d");
        if (rec.displayMapLabels && rec.fTrackMarkerObject[i])
          check(Q3Object_Submit(rec.fTrackMarkerObject[i].get(), v), "submitScene:Q3Object_Submit:fTrackMarkerObject:%d");
      }
    }
    check(Q3Ellipse_Submit(&rec.fTrackCircleData, v), "submitScene:Q3Ellipse_Submit:fTrackCircleData:%d");
  }

  if (rec.showDeadSpotCrossing) {
    const TQ3Status st = Q3Ellipse_Submit(&rec.fDeadspotCircleData, v);
    // The line from the site to the Earth's centre belongs to the arc and is left out when the arc
    // fails.
    if (st == kQ3Success)
      Q3Line_Submit(&rec.fSiteLineData, v);
    else
      logStatus("submitScene:Q3Ellipse_Submit:fDeadspotCircleData:%d", st);
  }

  if (rec.shaderIllumination)
    check(Q3Shader_Submit(rec.shaderIllumination.get(), v), "submitScene:Q3Shader_Submit:shaderIllumination:%d");
  // These bodies are tiny on the screen, so a constant 8 by 16 mesh is enough; the main satellite
  // below gets twice as many divisions each way.
  rec.fSubdivision = {kQ3SubdivisionMethodConstant, 8, 16};
  check(Q3SubdivisionStyle_Submit(&rec.fSubdivision, v), "submitScene:SetSubdivisionSatellites:%d");

  if (rec.displayTrackList) {
    for (const SatellitePtr& t : trackedForGlobe(QStringLiteral("submitScene 2")))
      if (Q3Ellipsoid_Submit(&rec.fTrackSatEllipsoidData[t->trackIndex], v) != kQ3Success) break;
  }

  rec.fSubdivision = {kQ3SubdivisionMethodConstant, 16, 32};
  check(Q3SubdivisionStyle_Submit(&rec.fSubdivision, v), "submitScene:Q3SubdivisionStyle_Submit:fSubdivision:%d");
  Q3Ellipsoid_Submit(&rec.fSatelliteEllipsoidData, v);

  // Back to unlit drawing for the red ring under the satellite and the main label. The ring still
  // uses the constant 16 by 32 mesh, as the world-space style is submitted only after it.
  NewShader(rec);
  check(Q3Ellipse_Submit(&rec.fSubSatTrackCircleData, v), "submitScene:Q3Ellipse_Submit:fSubSatTrackCircleData:%d");
  check(SetSubdivisionWorld(rec), "submitScene:SetSubdivisionWorld:%d");

  // The marker is empty when its text could not be drawn or no update has made it yet, and the
  // label is then skipped.
  if (rec.displayMapLabels && rec.fMarkerObject)
    check(Q3Object_Submit(rec.fMarkerObject.get(), v), "submitScene:Q3Object_Submit:fMarkerObject:%d");
}

}  // namespace zm
