#include "maps/globe/GlobeRecord.h"

namespace zm {

TQ3AttributeSet* globeAttributeSet(_documentRecord& r, int index) {
  TQ3AttributeSet* sets[kGlobeAttributeSets] = {
      &r.attributeSetRed,    &r.attributeSetGreen,         &r.attributeSetDarkGreen,          &r.attributeSetBlue,
      &r.attributeSetDarkBlue, &r.attributeSetYellow,      &r.attributeSetOrange,             &r.attributeSetGrey,
      &r.attributeSetGreyLine, &r.attributeSetCorridor,    &r.attributeSetPurple,             &r.attributeSetSatColour,
      &r.attributeSetEclipsedSatColour, &r.attributeSetSquintColour, &r.attributeSetSquTransparency,
      &r.attributeSetBrown};
  return (index >= 0 && index < kGlobeAttributeSets) ? sets[index] : nullptr;
}

TQ3ColorRGB globeAttributeColour(int index) {
  static const TQ3ColorRGB colours[kGlobeAttributeSets] = {
      {1.0f, 0.0f, 0.0f},  {0.1f, 1.0f, 0.1f},   {0.0f, 0.5f, 0.0f},  {0.0f, 0.0f, 1.0f},
      {0.0f, 0.0f, 0.5f},  {0.9f, 0.7f, 0.2f},   {1.0f, 0.5f, 0.2f},  {0.25f, 0.25f, 0.4f},
      {0.35f, 0.25f, 0.4f}, {0.2f, 0.1f, 0.25f}, {0.6f, 0.1f, 0.5f},  {1.0f, 1.0f, 0.0f},
      {0.4f, 0.4f, 0.4f},  {0.6f, 0.1f, 0.0f},   {0.8f, 0.8f, 0.8f},  {0.5f, 0.25f, 0.1f}};
  return (index >= 0 && index < kGlobeAttributeSets) ? colours[index] : TQ3ColorRGB{1, 1, 1};
}

namespace {
void dispose(TQ3Object& o) {
  if (o) Q3Object_Dispose(o);
  o = nullptr;
}
}  // namespace

void disposeDocumentRecord(_documentRecord& r) {
  dispose(r.fEarthModel);
  dispose(r.fMoonModel);
  dispose(r.fSunModel);
  dispose(r.fMarkerObject);
  for (auto& o : r.fTrackMarkerObject) dispose(o);
  for (auto& o : r.fCityMarkerObject) dispose(o);
  for (auto& o : r.fPolyLines) dispose(o);
  r.fNumPolyLines = 0;
  dispose(r.shaderIllumination);
  for (int i = 0; i < kGlobeAttributeSets; ++i) dispose(*globeAttributeSet(r, i));
}

}  // namespace zm
