// The country-boundary shapefile: the reader takes a path, so each input is written to a scratch
// file first; what it gives is then laid on the flat map as the map view does.

#include "maps/CountryBoundaries.h"
#include "maps/MapComposite.h"
#include "maps/MapGeometry.h"
#include "maps/MapPath.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace zm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const QString path = fuzz::scratchPath("boundaries.shp");
  if (!fuzz::writeScratch(path, data, size)) fuzz::fail("scratch file not written");
  const CountryBoundaries lines = readCountryBoundariesFromFile(path);
  const MapGeometry geometry = MapGeometry::forWidth(1024, 40.0);
  MapPath boundaryPath;
  constructCountryBoundaries(boundaryPath, lines, geometry, 1024);
  return 0;
}
