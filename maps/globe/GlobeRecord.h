#pragma once
// The globe's whole scene state in one plain record: the view, the Earth and moon models, styles, the
// geometry of every overlay, label markers, boundary poly-lines, the three orbit tracks' vertices,
// sixteen colour attribute sets, the display switches and the camera settings. Written by the frame
// update, read by the submission; main thread only.
//
// Globe geometry: lengths in Earth radii (1.0 = 6378.16 km), origin at the Earth's centre, y the polar
// axis; a place at latitude φ and West longitude λ is (0, 0, r) rotated by x angle −φ, y angle π − λ.

#include "maps/globe/SceneLibrary.h"

#include <cstdint>

namespace zm {

inline constexpr int kGlobeTrackSlots = 512;
inline constexpr int kGlobeCityMarkers = 2048;
inline constexpr int kGlobePolyLines = 256;
inline constexpr int kGlobeTrackPoints = 512;
inline constexpr double kGlobeEarthRadiusKm = 6378.16;

struct GlobePoint16 {
  int16_t v = 0, h = 0;
};

// The Q3Ref fields own their objects. The record stays where it was made (the track lines point into
// its own vertex arrays), so it is neither copied nor moved.
struct _documentRecord {
  _documentRecord() = default;
  _documentRecord(const _documentRecord&) = delete;
  _documentRecord& operator=(const _documentRecord&) = delete;

  TQ3ViewObject fView = nullptr;  // not owned
  uint32_t fRenderer = 0;
  Q3Ref fEarthModel;
  Q3Ref fMoonModel;
  Q3Ref fSunModel;
  uint32_t fInterpolation = 0;
  uint32_t fBackFacing = 0;
  uint32_t fStyleOrientation = 0;
  uint32_t fFillStyle = 0;
  TQ3SubdivisionStyleData fSubdivision;
  TQ3AntiAliasStyleData fAntialias;
  TQ3Matrix4x4 fRotation;
  TQ3Point3D fGroupCenter;
  float fGroupScale = 0;
  TQ3EllipseData fDeadspotCircleData;
  TQ3EllipseData fOrbitData;
  TQ3CylinderData fPolarTubeData;
  TQ3LineData fSiteLineData;
  TQ3Object fFog = nullptr;
  TQ3EllipseData fCorridorData;
  TQ3EllipseData fLatitudeCircledata[5];
  TQ3EllipseData fLongitudeCircledata[12];
  TQ3EllipsoidData fSatelliteEllipsoidData;
  TQ3EllipseData fTrackCircleData;
  TQ3EllipseData fSubSatTrackCircleData;
  TQ3EllipseData fGreyLineData;
  TQ3PolyLineData fSkyTrackLineData;
  TQ3PolyLineData fGroundTrackLineData;
  TQ3PolyLineData fOrbitalPlaneLineData;
  TQ3EllipseData fBeamDownCircleData;
  TQ3EllipseData fBeamUpCircleData;
  TQ3ConeData fSquintConeData;
  TQ3LineData fSquintLineData;
  TQ3LineData fNormalLineData;
  Q3Ref fMarkerObject;
  TQ3PixmapMarkerData fMarkerData;
  TQ3EllipsoidData fTrackSatEllipsoidData[kGlobeTrackSlots];
  Q3Ref fTrackMarkerObject[kGlobeTrackSlots];
  TQ3PixmapMarkerData fTrackMarkerData[kGlobeTrackSlots];
  TQ3EllipseData fTrackedEllipseData[kGlobeTrackSlots];
  int32_t numLocationMarkers = 0;
  TQ3PointData fCityPoint[kGlobeCityMarkers];
  TQ3Point3D fCityLabelsPoint[kGlobeCityMarkers];
  Q3Ref fCityMarkerObject[kGlobeCityMarkers];
  TQ3PixmapMarkerData fCityMarkerData[kGlobeCityMarkers];
  int16_t fNumPolyLines = 0;
  Q3Ref fPolyLines[kGlobePolyLines];
  TQ3Vertex3D theSkyVertices[kGlobeTrackPoints];
  TQ3Vertex3D theGroundVertices[kGlobeTrackPoints];
  TQ3Vertex3D thePlanarVertices[kGlobeTrackPoints];
  uint32_t illumination = 0;
  TQ3Object rasterView = nullptr;
  Q3Ref shaderIllumination;
  Q3Ref attributeSetRed;
  Q3Ref attributeSetGreen;
  Q3Ref attributeSetDarkGreen;
  Q3Ref attributeSetBlue;
  Q3Ref attributeSetDarkBlue;
  Q3Ref attributeSetYellow;
  Q3Ref attributeSetOrange;
  Q3Ref attributeSetGrey;
  Q3Ref attributeSetGreyLine;
  Q3Ref attributeSetCorridor;
  Q3Ref attributeSetPurple;
  Q3Ref attributeSetSatColour;
  Q3Ref attributeSetEclipsedSatColour;
  Q3Ref attributeSetSquintColour;
  Q3Ref attributeSetSquTransparency;
  Q3Ref attributeSetBrown;
  bool inited = false;
  bool groundCoverage = false;
  bool beamWidthDisplay = false;
  bool displayTrackList = false;
  bool displayMapLabels = false;
  bool showDeadSpotCrossing = false;
  bool southIsDead = false;
  bool showSkyTrack = false;
  bool showGroundTrack = false;
  bool showOrbitalPlane = false;
  bool showTermAndGrey = false;
  bool showBoundaries = false;
  bool showCityLights = false;
  bool showCityOtherObserver = false;
  bool latLongLinesDeg = false;
  bool commandDown = false;
  bool controlDown = false;
  int32_t maxResolution = 0;
  int32_t otherObserverIndex = 0;
  int32_t cameraPOV = 0;
  int32_t label3DFontSize = 0;
  GlobePoint16 crossPoint;
  GlobePoint16 movePoint;
  GlobePoint16 mousePoint;
  double cameraDistance = 0;
  double showNightLight = 0;
  double numOrbitsToTrack = 0;
  double retinaFactor = 0;
};
using DocumentRecord = _documentRecord;

// The sixteen attribute sets in table order, for loops; null outside the table.
Q3Ref* globeAttributeSet(_documentRecord& rec, int index);
// Their colours (red, green, blue) in the same order.
TQ3ColorRGB globeAttributeColour(int index);
inline constexpr int kGlobeAttributeSets = 16;

// Releases every object the record owns and sets it back to none (the record stays usable); its
// destructor does the same.
void disposeDocumentRecord(_documentRecord& rec);

}  // namespace zm
