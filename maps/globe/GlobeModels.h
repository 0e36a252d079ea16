#pragma once
// The globe's Earth and moon models (textured ellipsoids from image files), texture shaders made from
// image files, and name labels as pixmap markers drawn from text.

#include "maps/globe/GlobeRecord.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <optional>
#include <vector>

namespace zm {

class GlobeTextureLoader;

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

// Fills maxResolution and fRenderer, and fEarthModel (and fMoonModel with loadMoon) from the images in
// imagesFolder: a model there is keeps being drawn, an empty one is drawn plain, until the loader has
// read the image and the textured model takes its place (a missing image gives the plain model).
void load3DMap(_documentRecord& rec, int resolutionIndex, bool loadMoon, bool mipMap, const QString& imagesFolder,
               GlobeTextureLoader& loader);

// An image file ("/name.jpg" below the folder) read into 24-bit RGB rows: the slow part of a
// texture, safe on any thread. Nothing, with a log line, when the image is missing or not of 24 or
// 32 bits per pixel.
struct TextureImage {
  QString path;
  uint32_t width = 0, height = 0;
  int sourceDepth = 0;
  QByteArray rgb;
  double readMs = 0;
};
std::optional<TextureImage> readTextureImage(const QString& imagesFolder, const QString& path);
// A texture shader from a read image; none, with a log line, when the scene library refuses it.
Q3Ref createTextureFromFile(const TextureImage& image, bool mipMap);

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
