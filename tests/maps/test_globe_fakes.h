#pragma once
// Stand-ins for the globe's side of the application controller, and a globe set up on a view.

#include "maps/globe/GlobeScene.h"
#include "maps/ui/Quesa3DView.h"
#include "tests/maps/FakeMapSource.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace zm::test {

class FakeGlobeSource : public GlobeSource {
 public:
  bool startUpComplete() override { return started; }
  bool newSatellite() override { return major; }
  void setNewSatellite(bool value) override { major = value; }
  GlobeControls globeControls() override { return controls; }
  double throbBrightnes() override { return 1.0; }
  bool showSun() override { return sunOn; }
  QStringList locationMarkerNames() override { return names; }
  int resolutionIndex() override { return resolution; }
  void setPreCalcText(const QString& text) override { preCalc = text; }
  QString globeImagesFolder() override { return folder; }

  bool started = true;
  bool major = true;
  bool sunOn = true;
  GlobeControls controls;
  QStringList names;
  int resolution = 0;
  QString preCalc = QStringLiteral("unset");
  QString folder;
};

// An Earth image in quadrants: north-west red, north-east green, south-west blue, south-east white
// (longitude -180 at the left edge, north at the top).
inline void writeQuadrantEarth(const QString& path, int width) {
  QImage image(width, width / 2, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const bool north = y < image.height() / 2, west = x < image.width() / 2;
      image.setPixel(x, y, north ? (west ? qRgb(255, 0, 0) : qRgb(0, 255, 0)) : (west ? qRgb(0, 0, 255) : qRgb(255, 255, 255)));
    }
  image.save(path, "JPEG", 100);
}

}  // namespace zm::test
