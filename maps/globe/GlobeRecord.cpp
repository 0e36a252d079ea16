/*
 * Gives the globe's sixteen colour attribute sets an index, so that they can be created, looked up
 * and released in loops, and releases the objects a record owns. The two tables and the
 * GlobeColour enum must stay in the same order, because one index is used for all three.
 */
#include "maps/globe/GlobeRecord.h"

namespace zm {

Q3Ref* globeAttributeSet(_documentRecord& r, int index) {
  using R = _documentRecord;
  static constexpr Q3Ref R::*sets[kGlobeAttributeSets] = {
      &R::attributeSetRed,        &R::attributeSetGreen,   &R::attributeSetDarkGreen,
      &R::attributeSetBlue,       &R::attributeSetDarkBlue, &R::attributeSetYellow,
      &R::attributeSetOrange,     &R::attributeSetGrey,    &R::attributeSetGreyLine,
      &R::attributeSetCorridor,   &R::attributeSetPurple,  &R::attributeSetSatColour,
      &R::attributeSetEclipsedSatColour, &R::attributeSetSquintColour, &R::attributeSetSquTransparency,
      &R::attributeSetBrown};
  return (index >= 0 && index < kGlobeAttributeSets) ? &(r.*sets[index]) : nullptr;
}

TQ3ColorRGB globeAttributeColour(int index) {
  static const TQ3ColorRGB colours[kGlobeAttributeSets] = {
      {1.0f, 0.0f, 0.0f},  {0.1f, 1.0f, 0.1f},   {0.0f, 0.5f, 0.0f},  {0.0f, 0.0f, 1.0f},
      {0.0f, 0.0f, 0.5f},  {0.9f, 0.7f, 0.2f},   {1.0f, 0.5f, 0.2f},  {0.25f, 0.25f, 0.4f},
      {0.35f, 0.25f, 0.4f}, {0.2f, 0.1f, 0.25f}, {0.6f, 0.1f, 0.5f},  {1.0f, 1.0f, 0.0f},
      {0.4f, 0.4f, 0.4f},  {0.6f, 0.1f, 0.0f},   {0.8f, 0.8f, 0.8f},  {0.5f, 0.25f, 0.1f}};
  return (index >= 0 && index < kGlobeAttributeSets) ? colours[index] : TQ3ColorRGB{1, 1, 1};
}

// Geometry in the record keeps plain pointers to the attribute sets released here. After this call
// it must be filled again before it is submitted; inited is not cleared either.
void disposeDocumentRecord(_documentRecord& r) {
  r.fEarthModel.reset();
  r.fMoonModel.reset();
  r.fSunModel.reset();
  r.fMarkerObject.reset();
  for (auto& o : r.fTrackMarkerObject) o.reset();
  for (auto& o : r.fCityMarkerObject) o.reset();
  for (auto& o : r.fPolyLines) o.reset();
  r.fNumPolyLines = 0;
  r.shaderIllumination.reset();
  for (int i = 0; i < kGlobeAttributeSets; ++i) globeAttributeSet(r, i)->reset();
}

}  // namespace zm
