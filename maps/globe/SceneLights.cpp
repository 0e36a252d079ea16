// The scene library's cameras and lights.

#include "maps/globe/SceneObjects.h"

#include <cmath>

namespace zm {

// ---- camera and lights

TQ3CameraObject Q3ViewAngleAspectCamera_New(const TQ3ViewAngleAspectCameraData* data) {
  if (!data) return nullptr;
  // The object starts with refs at 1, so the returned handle carries one reference, which belongs
  // to the caller. The camera data is copied whole, and later changes to the caller's struct do
  // not reach the camera.
  auto* c = new CameraObject;
  c->data = *data;
  return c;
}

TQ3Status Q3ViewAngleAspectCamera_GetData(TQ3CameraObject camera, TQ3ViewAngleAspectCameraData* data) {
  // as() returns null for a null handle and for an object of another kind, so both end in failure
  // with the caller's struct left untouched.
  auto* c = as<CameraObject>(camera, SceneObject::Kind::Camera);
  if (!c || !data) return kQ3Failure;
  *data = c->data;
  return kQ3Success;
}

TQ3Status Q3ViewAngleAspectCamera_SetData(TQ3CameraObject camera, const TQ3ViewAngleAspectCameraData* data) {
  auto* c = as<CameraObject>(camera, SceneObject::Kind::Camera);
  if (!c || !data) return kQ3Failure;
  c->data = *data;
  return kQ3Success;
}

TQ3Status Q3ViewAngleAspectCamera_SetAspectRatio(TQ3CameraObject camera, float aspectRatioXToY) {
  auto* c = as<CameraObject>(camera, SceneObject::Kind::Camera);
  // The isfinite test is needed beside the sign test because NaN <= 0 is false and would otherwise
  // get through. For example 1.5 is stored, while 0, -1, NaN and infinity fail and leave the old
  // ratio in place.
  if (!c || !std::isfinite(aspectRatioXToY) || aspectRatioXToY <= 0) return kQ3Failure;
  c->data.aspectRatioXToY = aspectRatioXToY;
  return kQ3Success;
}

// Its kind is the ordinary Group; just the type code marks it as a group for lights.
TQ3GroupObject Q3LightGroup_New() { return new GroupObject(q3Code("lght")); }

namespace {
// Every light is the same LightObject whatever its type, with the common fields in spot.lightData.
// The caller then fills in the extra fields its type has.
LightObject* newLight(TQ3ObjectType type, const TQ3LightData& common) {
  auto* l = new LightObject(type);
  l->spot.lightData = common;
  return l;
}
// All light types share one C++ class, so the kind check in as() cannot tell them apart and the
// type code is compared too. A type of 0 accepts any light, which suits the common fields; asking
// for a point light with a directional handle gives null.
LightObject* asLight(TQ3Object o, TQ3ObjectType type = 0) {
  auto* l = as<LightObject>(o, SceneObject::Kind::Light);
  return (l && (type == 0 || l->type == type)) ? l : nullptr;
}
}  // namespace

TQ3LightObject Q3AmbientLight_New(const TQ3LightData* data) {
  return data ? newLight(kQ3LightTypeAmbient, *data) : nullptr;
}

TQ3LightObject Q3DirectionalLight_New(const TQ3DirectionalLightData* data) {
  if (!data) return nullptr;
  auto* l = newLight(kQ3LightTypeDirectional, data->lightData);
  l->spot.castsShadows = data->castsShadows;
  l->spot.direction = data->direction;
  return l;
}

TQ3LightObject Q3PointLight_New(const TQ3PointLightData* data) {
  if (!data) return nullptr;
  auto* l = newLight(kQ3LightTypePoint, data->lightData);
  l->spot.castsShadows = data->castsShadows;
  l->spot.attenuation = data->attenuation;
  l->spot.location = data->location;
  return l;
}

TQ3LightObject Q3SpotLight_New(const TQ3SpotLightData* data) {
  if (!data) return nullptr;
  auto* l = new LightObject(kQ3LightTypeSpot);
  // The spot record is the storage format itself, so one assignment covers both common and special
  // fields.
  l->spot = *data;
  return l;
}

TQ3Status Q3Light_SetBrightness(TQ3LightObject light, float brightness) {
  auto* l = asLight(light);
  if (!l) return kQ3Failure;
  l->spot.lightData.brightness = brightness;
  return kQ3Success;
}

TQ3Status Q3Light_GetBrightness(TQ3LightObject light, float* brightness) {
  auto* l = asLight(light);
  if (!l || !brightness) return kQ3Failure;
  *brightness = l->spot.lightData.brightness;
  return kQ3Success;
}

TQ3Status Q3PointLight_SetLocation(TQ3LightObject light, const TQ3Point3D* location) {
  // A spot light has a location as well but is refused here; its location is changed through
  // Q3SpotLight_SetData.
  auto* l = asLight(light, kQ3LightTypePoint);
  if (!l || !location) return kQ3Failure;
  l->spot.location = *location;
  return kQ3Success;
}

TQ3Status Q3PointLight_GetLocation(TQ3LightObject light, TQ3Point3D* location) {
  auto* l = asLight(light, kQ3LightTypePoint);
  if (!l || !location) return kQ3Failure;
  *location = l->spot.location;
  return kQ3Success;
}

TQ3Status Q3DirectionalLight_SetDirection(TQ3LightObject light, const TQ3Vector3D* direction) {
  auto* l = asLight(light, kQ3LightTypeDirectional);
  if (!l || !direction) return kQ3Failure;
  // The vector is stored as given, without normalising, so Q3DirectionalLight_GetDirection hands
  // back the same length.
  l->spot.direction = *direction;
  return kQ3Success;
}

TQ3Status Q3DirectionalLight_GetDirection(TQ3LightObject light, TQ3Vector3D* direction) {
  auto* l = asLight(light, kQ3LightTypeDirectional);
  if (!l || !direction) return kQ3Failure;
  *direction = l->spot.direction;
  return kQ3Success;
}

TQ3Status Q3SpotLight_GetData(TQ3LightObject light, TQ3SpotLightData* data) {
  auto* l = asLight(light, kQ3LightTypeSpot);
  if (!l || !data) return kQ3Failure;
  *data = l->spot;
  return kQ3Success;
}

TQ3Status Q3SpotLight_SetData(TQ3LightObject light, const TQ3SpotLightData* data) {
  auto* l = asLight(light, kQ3LightTypeSpot);
  if (!l || !data) return kQ3Failure;
  // This replaces the common fields too, including a brightness set earlier with
  // Q3Light_SetBrightness.
  l->spot = *data;
  return kQ3Success;
}

}  // namespace zm
