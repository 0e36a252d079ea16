/*
 * Turns a resolution choice into textured Earth and moon models, and text into label markers. An
 * image goes from file to packed RGB bytes in readTextureImage, then to a shader in
 * createTextureFromFile, and the loader's callback puts a new ellipsoid group holding that shader
 * into the record. Reading is kept apart from making the scene objects, so the slow half can run
 * on another thread. Labels are drawn with Qt, sampled down to the marker's size and copied into a
 * scene library storage object.
 */
#include "maps/globe/GlobeModels.h"

#include "maps/MapImageSets.h"
#include "maps/globe/GlobeScene.h"
#include "maps/globe/GlobeTextures.h"
#include "platform/log.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>

#include <cmath>
#include <cstring>
#include <vector>

namespace zm {

// Index 0 and an index outside the table both give map_1024. The width given here ends up as
// maxResolution, which selects the mesh in worldSubdivisionC1 and earthSubdivision, so a new width
// needs entries there too.
EarthImage earthImageForIndex(int index) {
  switch (index) {
    case 1: return {QStringLiteral("map_2048"), 2048};
    case 2: return {QStringLiteral("map_4096"), 4096};
    case 3: return {QStringLiteral("bm_1024"), 1024};
    case 4: return {QStringLiteral("bm_2048"), 2048};
    case 5: return {QStringLiteral("bm_4096"), 4096};
    case 6: return {QStringLiteral("bm_8192"), 8192};
    case 7: return {QStringLiteral("2_no_clouds_1k"), 1024};
    case 8: return {QStringLiteral("2_no_clouds_2k"), 2048};
    case 9: return {QStringLiteral("2_no_clouds_4k"), 4096};
    case 10: return {QStringLiteral("2_no_clouds_8k"), 8192};
    default: return {QStringLiteral("map_1024"), 1024};
  }
}

std::vector<EarthImageChoice> shippedEarthImages(const QString& imagesFolder) {
  std::vector<EarthImageChoice> out;
  QStringList offered;
  for (int i = 0; i < kEarthImageCount; ++i) {
    const EarthImage image = earthImageForIndex(i);
    const QString path = QStringLiteral("%1/%2.jpg").arg(imagesFolder, image.name);
    if (!QFileInfo(path).isFile()) continue;
    bool copy = false;
    // The test runs against the images already accepted, so of two identical files the one with
    // the lower index stays.
    for (const QString& other : offered) copy = copy || sameFileBytes(path, other);
    if (copy) continue;
    offered.push_back(path);
    const QString set = image.name.startsWith(QLatin1String("bm_"))            ? QStringLiteral("Blue Marble")
                        : image.name.startsWith(QLatin1String("2_no_clouds")) ? QStringLiteral("No Clouds")
                                                                               : QStringLiteral("Map");
    // The table index is stored, not the place in this list. After a skipped image the two differ,
    // and load3DMap needs the table index.
    out.push_back({i, QStringLiteral("%1 %2").arg(set).arg(image.width)});
  }
  return out;
}

void logImageLayout(const QImage& image) {
  logLine(QStringLiteral("NSBitmapImageRep:planar:%1 format:[%2] bitsPerSample:[%3] bitsPerPixel:[%4] rowbytes:[%5] "
                         "width:[%6] height:[%7]")
              .arg(0)
              .arg(int(image.format()))
              .arg(image.depth() >= 24 ? 8 : image.depth())
              .arg(image.depth())
              .arg(image.bytesPerLine())
              .arg(double(image.width()), 0, 'f', 2)
              .arg(double(image.height()), 0, 'f', 2));
}

std::optional<TextureImage> readTextureImage(const QString& folder, const QString& path) {
  QElapsedTimer timer;
  timer.start();
  QImageReader reader(folder + path);
  reader.setAutoTransform(false);
  const QImage image = reader.read();
  if (image.isNull()) {
    logLine(QStringLiteral("createTextureFromFile:No NSBitmapImageRep, fileName:[%1]").arg(path));
    return std::nullopt;
  }
  // This refuses, for example, an 8-bit greyscale file, although Qt could convert it.
  if (image.depth() != 24 && image.depth() != 32) {
    logLine(QStringLiteral("createTextureFromFile:Bad NSBitmapImageRep, fileName:[%1]").arg(path));
    logImageLayout(image);
    return std::nullopt;
  }
  TextureImage out;
  out.path = path;
  out.width = uint32_t(image.width());
  out.height = uint32_t(image.height());
  out.sourceDepth = image.depth();
  // The conversion drops an alpha channel, so 24 and 32 bit sources end up in one layout.
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  // QImage pads its rows to a multiple of 4 bytes, while the texture is described with rows of
  // exactly width × 3. At width 1023 that is 3072 against 3069 bytes, so a single block copy would
  // skew the picture; the rows are copied one by one.
  const size_t rowBytes = size_t(out.width) * 3;
  out.rgb = QByteArray(qsizetype(rowBytes * out.height), Qt::Uninitialized);
  for (uint32_t r = 0; r < out.height; ++r)
    std::memcpy(out.rgb.data() + r * rowBytes, rgb.constScanLine(int(r)), rowBytes);
  out.readMs = double(timer.nsecsElapsed()) / 1e6;
  return out;
}

Q3Ref createTextureFromFile(const TextureImage& image, bool mipMap) {
  QElapsedTimer timer;
  timer.start();
  const uint32_t width = image.width, height = image.height;
  const QString& path = image.path;
  const Q3Ref storage(Q3MemoryStorage_New(reinterpret_cast<const unsigned char*>(image.rgb.constData()),
                                          uint32_t(image.rgb.size())));
  if (!storage) {
    logLine(QStringLiteral("createTextureFromFile:No TQ3StorageObject, fileName:[%1]").arg(path));
    return {};
  }
  Q3Ref texture;
  if (mipMap) {
    TQ3Mipmap m;
    m.image = storage.get();
    // Only level 0 is supplied, and this flag agrees with that. The mipMap choice therefore
    // changes the kind of texture object and adds no smaller levels.
    m.useMipmapping = kQ3False;
    m.pixelType = kQ3PixelTypeRGB24;
    m.mipmaps[0] = {width, height, width * 3, 0};
    texture.reset(Q3MipmapTexture_New(&m));
  } else {
    TQ3StoragePixmap p;
    p.image = storage.get();
    p.width = width;
    p.height = height;
    p.rowBytes = width * 3;
    p.pixelSize = 24;
    p.pixelType = kQ3PixelTypeRGB24;
    texture.reset(Q3PixmapTexture_New(&p));
  }
  if (!texture) {
    logLine(QStringLiteral("createTextureFromFile:No TQ3TextureObject, fileName:[%1]").arg(path));
    return {};
  }
  Q3Ref shader(Q3TextureShader_New(texture.get()));
  // The time is the read on the loader's thread and the texture made here together.
  logLine(QStringLiteral("createTextureFromFile:Shader w:%1 h:%2 bpp:%3->%4 mipMap:%5 Created for fileName:[%6] %7 ms.")
              .arg(width)
              .arg(height)
              .arg(image.sourceDepth)
              .arg(24)
              .arg(mipMap ? 1 : 0)
              .arg(path)
              .arg(image.readMs + double(timer.nsecsElapsed()) / 1e6, 0, 'f', 1));
  return shader;
}

namespace {
Q3Ref newModel(const Q3Ref& texture, float radius, const char* failure) {
  Q3Ref group(Q3DisplayGroup_New());
  if (!group) return {};
  // A display group runs its members in order, so the texture shader has to go in before the
  // ellipsoid it covers. With no texture the same group gives the plain model.
  if (texture) Q3Group_AddObject(group.get(), texture.get());
  TQ3EllipsoidData d;
  d.origin = {0, 0, 0};
  // The axes match placementRotation: the pole along y, and the major radius along +z, the
  // direction of longitude 180.
  d.orientation = {0, radius, 0};
  d.majorRadius = {0, 0, radius};
  d.minorRadius = {radius, 0, 0};
  d.uMin = 0;
  d.uMax = 1;
  d.vMin = 0;
  d.vMax = 1;
  const Q3Ref ellipsoid(Q3Ellipsoid_New(&d));
  if (ellipsoid) {
    MyAddTransformedObjectToGroup(group.get(), ellipsoid.get(), {0, 0, 0});
  } else {
    logLine(failure);
  }
  return group;
}

// The model drawn plain until its texture is read, then in place of the old one with it.
void loadModel(Q3Ref& model, GlobeTextureLoader& loader, GlobeTextureLoader::Slot slot, const QString& folder,
               const QString& path, bool mipMap, float radius, const char* failure) {
  if (!model) model = newModel({}, radius, failure);
  // The callback keeps a reference to the record's model field and may run long after this call
  // returns, so the record must outlive a pending load.
  loader.load(slot, folder, path, mipMap, [&model, radius, failure](const Q3Ref& texture) {
    model = newModel(texture, radius, failure);
  });
}
}  // namespace

void load3DMap(_documentRecord& rec, int resolutionIndex, bool loadMoon, bool mipMap, const QString& imagesFolder,
               GlobeTextureLoader& loader) {
  const EarthImage earth = earthImageForIndex(resolutionIndex);
  const QString extension = QStringLiteral(".jpg");
  loadModel(rec.fEarthModel, loader, GlobeTextureLoader::Slot::earth, imagesFolder, "/" + earth.name + extension,
            mipMap, 1.0f, "MyNewEarthModel:error no myEarthEllipsoid");
  // The new width counts at once, while the picture on the globe changes only when its texture is
  // ready. Until then the old picture is drawn with the new mesh.
  rec.maxResolution = earth.width;
  rec.fRenderer = kQ3RendererTypeInteractive;
  if (loadMoon)
    loadModel(rec.fMoonModel, loader, GlobeTextureLoader::Slot::moon, imagesFolder, QStringLiteral("/moon") + extension,
              mipMap, kMoonRadiusEarthRadii, "MyNewMoonModel:error no myMoonEllipsoid");
}

QColor colorIndexToColor(int index) {
  switch (index) {
    case 0: return QColor::fromRgbF(0.2f, 1.0f, 0.2f, 1.0f);
    case 1: return QColor::fromRgbF(0.2f, 0.5f, 0.2f, 1.0f);
    case 2: return QColor::fromRgbF(0.9f, 0.2f, 0.4f, 1.0f);
    default: return QColor(Qt::yellow);
  }
}

Q3Ref textToPixMap(const QString& text, TQ3PixmapMarkerData* markerData, const QColor& textColor, bool bold,
                   int fontSize, double scaleFactor) {
  if (text.isEmpty()) {
    logLine("textToPixMap:error:null string");
    return {};
  }
  // A NaN, infinite or below 1 factor falls back to 1, since the code below divides by it.
  const double scale = (std::isfinite(scaleFactor) && scaleFactor >= 1) ? scaleFactor : 1.0;
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setBold(bold);
  const double size = fontSize * scale;
  if (!(size > 0) || size > 1000) {
    logLine(QStringLiteral("textToPixMap:%1, error getting font:%2, size:%3").arg(text, font.family()).arg(size, 0, 'f', 6));
    return {};
  }
  font.setPixelSize(std::max(1, int(std::lround(size))));
  const QFontMetricsF metrics(font);
  const QSizeF measuredPx(metrics.horizontalAdvance(text), metrics.height());
  // The measured size in points, and the drawing at scale pixels per point.
  const uint32_t width = uint32_t(measuredPx.width() / scale), height = uint32_t(measuredPx.height() / scale);
  if (width == 0 || height == 0) {
    logLine("textToPixMap:CGImageForProposedRect failed");
    return {};
  }
  // Rounding up keeps the last partly covered column and row of the text.
  QImage drawn(int(std::ceil(measuredPx.width())), int(std::ceil(measuredPx.height())), QImage::Format_ARGB32);
  drawn.fill(Qt::transparent);
  {
    // The inner block ends the painter before the image's rows are read below.
    QPainter p(&drawn);
    p.setFont(font);
    p.setPen(textColor);
    p.drawText(QPointF(0, metrics.ascent()), text);
  }
  // Zero is fully transparent, so a pixel whose source falls outside the drawing stays clear.
  std::vector<uint32_t> pixels(size_t(width) * height, 0);
  for (uint32_t r = 0; r < height; ++r)
    for (uint32_t c = 0; c < width; ++c) {
      // At scale 2, marker pixel 10 takes drawn pixel 20; the ones between are dropped without
      // averaging.
      const int x = int(c * scale), y = int(r * scale);
      if (x < drawn.width() && y < drawn.height())
        pixels[size_t(r) * width + c] = reinterpret_cast<const uint32_t*>(drawn.constScanLine(y))[x];
    }
  const Q3Ref storage(
      Q3MemoryStorage_New(reinterpret_cast<const unsigned char*>(pixels.data()), uint32_t(pixels.size() * 4)));
  if (!storage) {
    logLine("textToPixMap:Q3MemoryStorage_New failed");
    return {};
  }
  markerData->pixmap.image = storage.get();
  markerData->pixmap.width = width;
  markerData->pixmap.height = height;
  markerData->pixmap.rowBytes = width * 4;
  markerData->pixmap.pixelSize = 32;
  markerData->pixmap.pixelType = kQ3PixelTypeARGB32;
  markerData->pixmap.bitOrder = kQ3EndianBig;
  markerData->pixmap.byteOrder = kQ3EndianBig;
  markerData->pixmapMarkerAttributeSet = nullptr;
  Q3Ref marker(Q3PixmapMarker_New(markerData));
  // The storage is released when this function returns, so leaving its address in the caller's
  // record would leave a dangling pointer there.
  markerData->pixmap.image = nullptr;  // the marker keeps its own copy
  return marker;
}

}  // namespace zm
