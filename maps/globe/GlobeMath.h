#pragma once
// The globe's plain numerics: placement of a place on the globe, the camera for a point of view,
// subdivision by Earth image width, and the three orbit tracks with the orbital-plane crossing.

#include "maps/globe/GlobeRecord.h"
#include "orbit/model/KepObject.h"

#include <optional>

namespace zm::globe {

// The placement rotation of a place: x angle −latitude, y angle π − West longitude (radians).
TQ3Matrix4x4 placementRotation(double latRads, double longWestRads);
// The point at radius r over that place.
TQ3Point3D placePoint(double latRads, double longWestRads, double r);

struct CameraInputs {
  int pov = 0;                 // 0 sub-satellite, 2 chase, other: site
  double mouseMoveX = 0, mouseMoveY = 0;  // degrees
  double cameraDistance = 3;
  double subLatRads = 0, subLongRads = 0;        // West
  double oldSubLatRads = 0, oldSubLongRads = 0;  // 10 minutes earlier
  double siteLatRads = 0, siteLongRads = 0;
  double h = 0;                // altitude, Earth radii
  TQ3Point3D satellite;        // S
  TQ3Vector3D outward;         // U
};
struct CameraPlacement {
  float xAngle = 0, yAngle = 0;
  TQ3Point3D location, pointOfInterest;
  TQ3Vector3D upVector;
};
CameraPlacement cameraFor(const CameraInputs& in);

// Drag: the camera angles and distance after a drag vector (points) with or without Command.
struct DragResult {
  float mouseMoveX, mouseMoveY;
  double cameraDistance;
};
DragResult applyDrag(GlobePoint16 movePoint, bool commandDown, float mouseMoveX, float mouseMoveY,
                     double cameraDistance);

// World-space subdivision c1 by Earth image width (c2 is kept by the caller).
float worldSubdivisionC1(int maxResolution);
// Constant Earth mesh c1 × c2 by width; nothing for a width without an entry.
std::optional<std::pair<float, float>> earthSubdivision(int maxResolution);

// One circle of the globe (footprint, terminator) seen from a point at `radiusRatio` = R / distance
// over a place: centre height sin a and radius cos a with a = π/2 − acos(radiusRatio).
struct CapCircle {
  TQ3Point3D centre;
  TQ3Vector3D major, minor;
};
CapCircle capCircle(const TQ3Matrix4x4& placement, double centreHeight, double radius);

// The orbit tracks of the main satellite.
struct TrackInputs {
  KepObject kep;
  double raanPrecession = 0, perigeePrecession = 0;  // rad/day
  double currentTime = 0;   // day number
  double timeBaseSecs = 0;
  double numOrbitsToTrack = 1;
  double siteLatRads = 0, siteLongRads = 0, sinSiteLat = 0, cosSiteLat = 1, siteAltitudeGEOC = 6378.16;
  double siteMinElevRads = 0;
  bool sky = false, ground = false, plane = false;
};
struct TrackPoint {
  TQ3Point3D point;
  int colour = 0;  // index into the record's attribute sets
};
struct TrackResult {
  double stepDays = 0;
  TrackPoint sky[kGlobeTrackPoints], ground[kGlobeTrackPoints], plane[kGlobeTrackPoints];
  // Set when a point of the orbital plane passed within 0.1 rad of the site.
  std::optional<double> secondsToPlanarCrossing;
  std::optional<double> planarCrossingTime;
};
double trackStepDays(double epochMeanMotion, double numOrbitsToTrack);
// Nearness of a plane point to the site, the longitude difference wrapped to −π..π.
double planeNearness(double siteLatRads, double siteLongRads, double latRads, double longRads);
void computeOrbitTracks(const TrackInputs& in, TrackResult& out);

// Attribute-set indices of the record's colour table.
enum GlobeColour {
  kRed, kGreen, kDarkGreen, kBlue, kDarkBlue, kYellow, kOrange, kGrey, kGreyLine, kCorridor, kPurple, kSatColour,
  kEclipsedSatColour, kSquintColour, kSquTransparency, kBrown
};

}  // namespace zm::globe
