#pragma once
// The globe's Earth and moon models (textured ellipsoids from image files), texture shaders made from
// image files, and name labels as pixmap markers drawn from text.

#include "maps/globe/GlobeRecord.h"

#include <QColor>
#include <QString>

#include <vector>

namespace zm {

struct EarthImage {
  QString name;
  int width = 1024;
};
// The Earth image of a resolution index of the globe's resolution pop-up.
EarthImage earthImageForIndex(int resolutionIndex);
inline constexpr int kEarthImageCount = 11;
// A choice of the globe's resolution pop-up: a table index whose image ships, and its title.
struct EarthImageChoice {
  int index = 0;
  QString title;  // "Map 1024", "Blue Marble 2048", ...
};
// The table entries whose image is in the folder, in table order; an image with the same bytes as
// one already offered is left out, so no two choices show the same picture.
std::vector<EarthImageChoice> shippedEarthImages(const QString& imagesFolder);
inline constexpr float kMoonRadiusEarthRadii = 0.27249238f;

// Fills fEarthModel, maxResolution and fRenderer (and fMoonModel with loadMoon) from the images in
// imagesFolder. A missing image gives an untextured model.
void load3DMap(_documentRecord& rec, int resolutionIndex, bool loadMoon, bool mipMap, const QString& imagesFolder);

// A texture shader from an image file ("/name.jpg" below the folder); none, with a log line, when
// the image is missing or not of 24 or 32 bits per pixel.
Q3Ref createTextureFromFile(const QString& imagesFolder, const QString& path, bool mipMap);

// A pixmap marker of the text; the caller has set the marker data's position and offsets. The
// pixmap has the text's measured size in points; the text is drawn at scaleFactor pixels per point
// and every scaleFactor-th pixel is kept.
Q3Ref textToPixMap(const QString& text, TQ3PixmapMarkerData* markerData, const QColor& textColor, bool bold,
                   int fontSize, double scaleFactor);

// Label colours: 0 enabled tracked satellites, 1 disabled ones, 2 the main satellite, 3 yellow.
QColor colorIndexToColor(int index);

// The layout line of an image ("NSBitmapImageRep:planar:..."), as the texture maker logs it.
void logImageLayout(const QImage& image);

}  // namespace zm
