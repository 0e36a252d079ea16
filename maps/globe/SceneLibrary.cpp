#include "maps/globe/SceneLibrary.h"

#include "maps/globe/SceneObjects.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace zm {

namespace {

int gLiveObjects = 0;

struct SceneContext {
  std::unique_ptr<QOpenGLContext> context;
  std::unique_ptr<QOffscreenSurface> surface;
  QString error;
  bool ready = false;
};

SceneContext& theContext() {
  static SceneContext* c = new SceneContext;  // lives until the process ends, like the GL driver
  return *c;
}

template <typename T>
T* as(TQ3Object o, SceneObject::Kind k) {
  return (o && o->kind == k) ? static_cast<T*>(o) : nullptr;
}

TQ3ColorRGB colourOf(TQ3AttributeSet set, TQ3ColorRGB fallback) {
  auto* a = as<AttributeSetObject>(set, SceneObject::Kind::AttributeSet);
  return (a && a->hasDiffuse) ? a->diffuse : fallback;
}

constexpr float kTwoPi = 6.283185307179586f;
constexpr float kPi = 3.141592653589793f;

}  // namespace

SceneObject::SceneObject(Kind k, TQ3ObjectType t) : kind(k), type(t) { ++gLiveObjects; }
SceneObject::~SceneObject() { --gLiveObjects; }

TQ3Object retainObject(TQ3Object object) {
  if (object) ++object->refs;
  return object;
}

void releaseObject(TQ3Object object) {
  if (object && --object->refs == 0) delete object;
}

GroupObject::~GroupObject() {
  for (TQ3Object o : items) releaseObject(o);
}
EllipsoidObject::~EllipsoidObject() {
  releaseObject(data.ellipsoidAttributeSet);
  releaseObject(data.interiorAttributeSet);
}
PolyLineObject::~PolyLineObject() {
  for (auto& v : vertices) releaseObject(v.attributeSet);
  for (TQ3AttributeSet s : segmentSets) releaseObject(s);
  releaseObject(lineSet);
}
TextureObject::~TextureObject() {
  if (glTexture && makeSceneContextCurrent()) {
    sceneContext()->functions()->glDeleteTextures(1, &glTexture);
  }
}
MarkerObject::~MarkerObject() { releaseObject(texture); }
ShaderObject::~ShaderObject() { releaseObject(texture); }
ViewObject::~ViewObject() {
  if (gl && makeSceneContextCurrent()) gl.reset();
  releaseObject(drawContext);
  releaseObject(camera);
  releaseObject(lights);
}

QOpenGLContext* sceneContext() { return theContext().context.get(); }

bool makeSceneContextCurrent() {
  auto& c = theContext();
  return c.ready && c.context->makeCurrent(c.surface.get());
}

// No call fails on purpose in the program; a test build links its own definition to make some fail.
__attribute__((weak)) bool q3CallFails(const char*) { return false; }

int q3LiveObjectCount() { return gLiveObjects; }

// ---- set-up

TQ3Status Q3Initialize() {
  auto& c = theContext();
  if (c.ready) return kQ3Failure;  // already initialised
  if (!QGuiApplication::instance()) {
    c.error = QStringLiteral("no application object");
    return kQ3Failure;
  }
  QSurfaceFormat format;
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setDepthBufferSize(24);
  auto context = std::make_unique<QOpenGLContext>();
  context->setFormat(format);
  if (!context->create()) {
    c.error = QStringLiteral("no OpenGL context");
    return kQ3Failure;
  }
  const QSurfaceFormat got = context->format();
  if (got.majorVersion() < 3 || (got.majorVersion() == 3 && got.minorVersion() < 3) ||
      context->isOpenGLES()) {
    c.error = QStringLiteral("OpenGL %1.%2 instead of 3.3").arg(got.majorVersion()).arg(got.minorVersion());
    return kQ3Failure;
  }
  auto surface = std::make_unique<QOffscreenSurface>();
  surface->setFormat(got);
  surface->create();
  if (!surface->isValid() || !context->makeCurrent(surface.get())) {
    c.error = QStringLiteral("no off-screen surface");
    return kQ3Failure;
  }
  c.context = std::move(context);
  c.surface = std::move(surface);
  c.error.clear();
  c.ready = true;
  return kQ3Success;
}

TQ3Boolean Q3IsInitialized() { return theContext().ready ? kQ3True : kQ3False; }

QString q3InitializeError() { return theContext().error; }

// ---- objects

TQ3Status Q3Object_Dispose(TQ3Object object) {
  if (!object) return kQ3Failure;
  releaseObject(object);
  return kQ3Success;
}

TQ3Object Q3Shared_GetReference(TQ3Object object) { return retainObject(object); }

TQ3ObjectType Q3Object_GetLeafType(TQ3Object object) { return object ? object->type : 0; }

TQ3Status Q3Object_SetProperty(TQ3Object object, TQ3ObjectType propType, uint32_t dataSize, const void* data) {
  auto* dc = as<DrawContextObject>(object, SceneObject::Kind::DrawContext);
  if (!dc || (!data && dataSize)) return kQ3Failure;
  dc->properties.insert(propType, QByteArray(static_cast<const char*>(data), int(dataSize)));
  return kQ3Success;
}

// ---- draw contexts and views

TQ3DrawContextObject Q3CocoaDrawContext_New(const TQ3CocoaDrawContextData* data) {
  if (!data) return nullptr;
  auto* dc = new DrawContextObject;
  dc->data = *data;
  return dc;
}

TQ3Status Q3DrawContext_GetData(TQ3DrawContextObject context, TQ3DrawContextData* data) {
  auto* dc = as<DrawContextObject>(context, SceneObject::Kind::DrawContext);
  if (!dc || !data) return kQ3Failure;
  *data = dc->data.drawContextData;
  return kQ3Success;
}

TQ3Status Q3DrawContext_GetPane(TQ3DrawContextObject context, TQ3Area* pane) {
  auto* dc = as<DrawContextObject>(context, SceneObject::Kind::DrawContext);
  if (!dc || !pane) return kQ3Failure;
  *pane = dc->data.drawContextData.pane;
  return kQ3Success;
}

TQ3Status Q3DrawContext_SetPane(TQ3DrawContextObject context, const TQ3Area* pane) {
  auto* dc = as<DrawContextObject>(context, SceneObject::Kind::DrawContext);
  if (!dc || !pane) return kQ3Failure;
  dc->data.drawContextData.pane = *pane;
  return kQ3Success;
}

TQ3Status Q3DrawContext_SetClearImageColor(TQ3DrawContextObject context, const TQ3ColorARGB* color) {
  auto* dc = as<DrawContextObject>(context, SceneObject::Kind::DrawContext);
  if (!dc || !color) return kQ3Failure;
  dc->data.drawContextData.clearImageColor = *color;
  return kQ3Success;
}

TQ3Status q3DrawContextSetSurface(TQ3DrawContextObject context, QWindow* surface) {
  auto* dc = as<DrawContextObject>(context, SceneObject::Kind::DrawContext);
  if (!dc || (surface && surface->surfaceType() != QSurface::OpenGLSurface)) return kQ3Failure;
  dc->surface = surface;
  return kQ3Success;
}

QSurfaceFormat q3SurfaceFormat() {
  auto& c = theContext();
  return c.ready ? c.context->format() : QSurfaceFormat();
}

TQ3ViewObject Q3View_New() {
  if (!Q3IsInitialized()) return nullptr;
  return new ViewObject;
}

TQ3Status Q3View_SetDrawContext(TQ3ViewObject view, TQ3DrawContextObject context) {
  auto* v = as<ViewObject>(view, SceneObject::Kind::View);
  auto* dc = as<DrawContextObject>(context, SceneObject::Kind::DrawContext);
  if (!v || !dc) return kQ3Failure;
  retainObject(dc);
  releaseObject(v->drawContext);
  v->drawContext = dc;
  return kQ3Success;
}

TQ3Status Q3View_GetDrawContext(TQ3ViewObject view, TQ3DrawContextObject* context) {
  auto* v = as<ViewObject>(view, SceneObject::Kind::View);
  if (!v || !context || !v->drawContext) return kQ3Failure;
  *context = retainObject(v->drawContext);
  return kQ3Success;
}

TQ3Status Q3View_SetRendererByType(TQ3ViewObject view, TQ3ObjectType type) {
  auto* v = as<ViewObject>(view, SceneObject::Kind::View);
  if (!v || type != kQ3RendererTypeInteractive) return kQ3Failure;
  v->renderer = type;
  return kQ3Success;
}

TQ3Status Q3View_SetCamera(TQ3ViewObject view, TQ3CameraObject camera) {
  auto* v = as<ViewObject>(view, SceneObject::Kind::View);
  auto* c = as<CameraObject>(camera, SceneObject::Kind::Camera);
  if (!v || !c) return kQ3Failure;
  retainObject(c);
  releaseObject(v->camera);
  v->camera = c;
  return kQ3Success;
}

TQ3Status Q3View_GetCamera(TQ3ViewObject view, TQ3CameraObject* camera) {
  auto* v = as<ViewObject>(view, SceneObject::Kind::View);
  if (!v || !camera || !v->camera) return kQ3Failure;
  *camera = retainObject(v->camera);
  return kQ3Success;
}

TQ3Status Q3View_GetLightGroup(TQ3ViewObject view, TQ3GroupObject* group) {
  auto* v = as<ViewObject>(view, SceneObject::Kind::View);
  if (!v || !group) return kQ3Failure;
  *group = retainObject(v->lights);
  return kQ3Success;
}

TQ3Status Q3View_SetLightGroup(TQ3ViewObject view, TQ3GroupObject group) {
  auto* v = as<ViewObject>(view, SceneObject::Kind::View);
  auto* g = as<GroupObject>(group, SceneObject::Kind::Group);
  if (!v || !g) return kQ3Failure;
  if (g != v->lights) {
    retainObject(g);
    releaseObject(v->lights);
    v->lights = g;
  }
  return kQ3Success;
}

// ---- camera and lights

TQ3CameraObject Q3ViewAngleAspectCamera_New(const TQ3ViewAngleAspectCameraData* data) {
  if (!data) return nullptr;
  auto* c = new CameraObject;
  c->data = *data;
  return c;
}

TQ3Status Q3ViewAngleAspectCamera_GetData(TQ3CameraObject camera, TQ3ViewAngleAspectCameraData* data) {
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
  if (!c || !std::isfinite(aspectRatioXToY) || aspectRatioXToY <= 0) return kQ3Failure;
  c->data.aspectRatioXToY = aspectRatioXToY;
  return kQ3Success;
}

TQ3GroupObject Q3LightGroup_New() { return new GroupObject(q3Code("lght")); }

namespace {
LightObject* newLight(TQ3ObjectType type, const TQ3LightData& common) {
  auto* l = new LightObject(type);
  l->spot.lightData = common;
  return l;
}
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
  l->spot = *data;
  return kQ3Success;
}

// ---- groups

TQ3GroupObject Q3DisplayGroup_New() { return new GroupObject(kQ3ShapeTypeGroup); }

TQ3GroupPosition Q3Group_AddObject(TQ3GroupObject group, TQ3Object object) {
  auto* g = as<GroupObject>(group, SceneObject::Kind::Group);
  if (!g || !object || object == group) return nullptr;
  g->items.push_back(retainObject(object));
  return object;
}

TQ3Status Q3Group_GetFirstPositionOfType(TQ3GroupObject group, TQ3ObjectType type, TQ3GroupPosition* position) {
  auto* g = as<GroupObject>(group, SceneObject::Kind::Group);
  if (!g || !position) return kQ3Failure;
  *position = nullptr;
  for (TQ3Object o : g->items)
    if (o->type == type) {
      *position = o;
      break;
    }
  return kQ3Success;
}

TQ3Status Q3Group_GetPositionObject(TQ3GroupObject group, TQ3GroupPosition position, TQ3Object* object) {
  auto* g = as<GroupObject>(group, SceneObject::Kind::Group);
  if (!g || !position || !object) return kQ3Failure;
  if (std::find(g->items.begin(), g->items.end(), position) == g->items.end()) return kQ3Failure;
  *object = retainObject(position);
  return kQ3Success;
}

uint32_t q3GroupCount(TQ3GroupObject group) {
  auto* g = as<GroupObject>(group, SceneObject::Kind::Group);
  return g ? uint32_t(g->items.size()) : 0;
}

// ---- geometry objects

void* Q3Memory_AllocateClear(uint32_t size) { return std::calloc(size ? size : 1, 1); }
void Q3Memory_Free(void* pointer) { std::free(pointer); }

TQ3GeometryObject Q3Ellipsoid_New(const TQ3EllipsoidData* data) {
  if (!data) return nullptr;
  auto* e = new EllipsoidObject;
  e->data = *data;
  retainObject(e->data.ellipsoidAttributeSet);
  retainObject(e->data.interiorAttributeSet);
  return e;
}

TQ3Status Q3Ellipsoid_GetData(TQ3GeometryObject ellipsoid, TQ3EllipsoidData* data) {
  auto* e = as<EllipsoidObject>(ellipsoid, SceneObject::Kind::Ellipsoid);
  if (!e || !data) return kQ3Failure;
  *data = e->data;
  return kQ3Success;
}

TQ3Status Q3Ellipsoid_SetOrigin(TQ3GeometryObject ellipsoid, const TQ3Point3D* origin) {
  auto* e = as<EllipsoidObject>(ellipsoid, SceneObject::Kind::Ellipsoid);
  if (!e || !origin) return kQ3Failure;
  e->data.origin = *origin;
  return kQ3Success;
}

TQ3GeometryObject Q3PolyLine_New(const TQ3PolyLineData* data) {
  if (!data || data->numVertices < 2 || !data->vertices) return nullptr;
  auto* p = new PolyLineObject;
  p->vertices.assign(data->vertices, data->vertices + data->numVertices);
  for (auto& v : p->vertices) retainObject(v.attributeSet);
  if (data->segmentAttributeSet)
    for (uint32_t i = 0; i + 1 < data->numVertices; ++i)
      p->segmentSets.push_back(retainObject(data->segmentAttributeSet[i]));
  p->lineSet = retainObject(data->polyLineAttributeSet);
  return p;
}

namespace {
// The pixmap as an image, ARGB32 or RGB24 big-endian samples; null when the layout does not fit.
QImage imageOfPixmap(const QByteArray& bytes, uint32_t width, uint32_t height, uint32_t rowBytes,
                     TQ3PixelType type) {
  const uint32_t bpp = type == kQ3PixelTypeARGB32 ? 4 : 3;
  if (width == 0 || height == 0 || rowBytes < width * bpp || uint64_t(rowBytes) * height > uint64_t(bytes.size()))
    return {};
  const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
  if (type == kQ3PixelTypeARGB32) {
    QImage image(int(width), int(height), QImage::Format_ARGB32);
    for (uint32_t r = 0; r < height; ++r) std::memcpy(image.scanLine(int(r)), data + r * rowBytes, width * 4);
    return image;
  }
  QImage image(int(width), int(height), QImage::Format_RGB888);
  for (uint32_t r = 0; r < height; ++r) std::memcpy(image.scanLine(int(r)), data + r * rowBytes, width * 3);
  return image;
}
}  // namespace

TQ3GeometryObject Q3PixmapMarker_New(const TQ3PixmapMarkerData* data) {
  if (!data) return nullptr;
  auto* storage = as<StorageObject>(data->pixmap.image, SceneObject::Kind::Storage);
  if (!storage) return nullptr;
  QImage image = imageOfPixmap(storage->bytes, data->pixmap.width, data->pixmap.height, data->pixmap.rowBytes,
                               data->pixmap.pixelType);
  if (image.isNull()) return nullptr;
  auto* m = new MarkerObject;
  m->position = data->position;
  m->xOffset = data->xOffset;
  m->yOffset = data->yOffset;
  m->texture = new TextureObject;
  m->texture->image = std::move(image);
  return m;
}

TQ3Status Q3PixmapMarker_SetPosition(TQ3GeometryObject marker, const TQ3Point3D* position) {
  auto* m = as<MarkerObject>(marker, SceneObject::Kind::Marker);
  if (!m || !position) return kQ3Failure;
  m->position = *position;
  return kQ3Success;
}

TQ3Status Q3PixmapMarker_GetPosition(TQ3GeometryObject marker, TQ3Point3D* position) {
  auto* m = as<MarkerObject>(marker, SceneObject::Kind::Marker);
  if (!m || !position) return kQ3Failure;
  *position = m->position;
  return kQ3Success;
}

// ---- attributes, shaders, textures

TQ3AttributeSet Q3AttributeSet_New() { return new AttributeSetObject; }

TQ3Status Q3AttributeSet_Add(TQ3AttributeSet set, uint32_t type, const void* data) {
  auto* a = as<AttributeSetObject>(set, SceneObject::Kind::AttributeSet);
  if (!a || !data || type != kQ3AttributeTypeDiffuseColor) return kQ3Failure;
  a->diffuse = *static_cast<const TQ3ColorRGB*>(data);
  a->hasDiffuse = true;
  return kQ3Success;
}

TQ3Status Q3AttributeSet_Get(TQ3AttributeSet set, uint32_t type, void* data) {
  auto* a = as<AttributeSetObject>(set, SceneObject::Kind::AttributeSet);
  if (!a || !data || type != kQ3AttributeTypeDiffuseColor || !a->hasDiffuse) return kQ3Failure;
  *static_cast<TQ3ColorRGB*>(data) = a->diffuse;
  return kQ3Success;
}

TQ3ShaderObject Q3PhongIllumination_New() { return new ShaderObject(ShaderObject::Role::Phong, q3Code("phng")); }
TQ3ShaderObject Q3NULLIllumination_New() { return new ShaderObject(ShaderObject::Role::Null, q3Code("nuli")); }

TQ3StorageObject Q3MemoryStorage_New(const unsigned char* buffer, uint32_t validSize) {
  if (!buffer && validSize) return nullptr;
  auto* s = new StorageObject;
  s->bytes = QByteArray(reinterpret_cast<const char*>(buffer), int(validSize));
  return s;
}

TQ3TextureObject Q3PixmapTexture_New(const TQ3StoragePixmap* pixmap) {
  if (!pixmap) return nullptr;
  auto* storage = as<StorageObject>(pixmap->image, SceneObject::Kind::Storage);
  if (!storage) return nullptr;
  QImage image = imageOfPixmap(storage->bytes, pixmap->width, pixmap->height, pixmap->rowBytes, pixmap->pixelType);
  if (image.isNull()) return nullptr;
  auto* t = new TextureObject;
  t->image = std::move(image);
  return t;
}

TQ3TextureObject Q3MipmapTexture_New(const TQ3Mipmap* mipmap) {
  if (!mipmap) return nullptr;
  auto* storage = as<StorageObject>(mipmap->image, SceneObject::Kind::Storage);
  if (!storage) return nullptr;
  const TQ3MipmapImage& level = mipmap->mipmaps[0];
  const QByteArray bytes = storage->bytes.mid(int(level.offset));
  QImage image = imageOfPixmap(bytes, level.width, level.height, level.rowBytes, mipmap->pixelType);
  if (image.isNull()) return nullptr;
  auto* t = new TextureObject;
  t->image = std::move(image);
  t->mipmapped = true;  // a smoothed chain is built on upload
  return t;
}

TQ3ShaderObject Q3TextureShader_New(TQ3TextureObject texture) {
  auto* t = as<TextureObject>(texture, SceneObject::Kind::Texture);
  if (!t) return nullptr;
  auto* s = new ShaderObject(ShaderObject::Role::Texture, q3Code("txsu"));
  s->texture = static_cast<TextureObject*>(retainObject(t));
  return s;
}

QSize q3TextureSize(TQ3Object textureOrShader) {
  if (auto* s = as<ShaderObject>(textureOrShader, SceneObject::Kind::Shader))
    return s->texture ? s->texture->image.size() : QSize(0, 0);
  if (auto* t = as<TextureObject>(textureOrShader, SceneObject::Kind::Texture)) return t->image.size();
  return {0, 0};
}

// ---- transforms

TQ3TransformObject Q3TranslateTransform_New(const TQ3Vector3D* translate) {
  if (!translate) return nullptr;
  auto* t = new TransformObject;
  t->matrix.value[3][0] = translate->x;
  t->matrix.value[3][1] = translate->y;
  t->matrix.value[3][2] = translate->z;
  return t;
}

// ---- mathematics

TQ3Matrix4x4* Q3Matrix4x4_SetIdentity(TQ3Matrix4x4* matrix) {
  *matrix = geom3d::identity();
  return matrix;
}

TQ3Matrix4x4* Q3Matrix4x4_SetRotateAboutPoint(TQ3Matrix4x4* matrix, const TQ3Point3D* origin, float xAngle,
                                              float yAngle, float zAngle) {
  *matrix = geom3d::rotateAboutPoint(*origin, xAngle, yAngle, zAngle);
  return matrix;
}

TQ3Point3D* Q3Point3D_Set(TQ3Point3D* point, float x, float y, float z) {
  *point = {x, y, z};
  return point;
}

TQ3Point3D* Q3Point3D_Transform(const TQ3Point3D* point, const TQ3Matrix4x4* matrix, TQ3Point3D* result) {
  *result = geom3d::transform(*point, *matrix);
  return result;
}

TQ3Vector3D* Q3Vector3D_Set(TQ3Vector3D* vector, float x, float y, float z) {
  *vector = {x, y, z};
  return vector;
}

TQ3Vector3D* Q3Vector3D_Scale(const TQ3Vector3D* vector, float scalar, TQ3Vector3D* result) {
  *result = {vector->x * scalar, vector->y * scalar, vector->z * scalar};
  return result;
}

TQ3Vector3D* Q3Vector3D_Transform(const TQ3Vector3D* vector, const TQ3Matrix4x4* matrix, TQ3Vector3D* result) {
  *result = geom3d::transform(*vector, *matrix);
  return result;
}

TQ3Vector3D* Q3Vector3D_Normalize(const TQ3Vector3D* vector, TQ3Vector3D* result) {
  *result = geom3d::normalize(*vector);
  return result;
}

// ---- submission: styles and transforms

namespace {
ViewObject* renderingView(TQ3ViewObject view, const char* call) {
  auto* v = as<ViewObject>(view, SceneObject::Kind::View);
  if (!v || !v->rendering || q3CallFails(call)) return nullptr;
  return v;
}

void concat(ViewObject& v, const TQ3Matrix4x4& m) {
  // A transform submitted later applies to the geometry first.
  v.state.localToWorld = geom3d::multiply(m, v.state.localToWorld);
}
}  // namespace

TQ3Status Q3FillStyle_Submit(uint32_t fillStyle, TQ3ViewObject view) {
  return (renderingView(view, "Q3FillStyle_Submit") && fillStyle <= 2) ? kQ3Success : kQ3Failure;
}

TQ3Status Q3BackfacingStyle_Submit(uint32_t backfacingStyle, TQ3ViewObject view) {
  auto* v = renderingView(view, "Q3BackfacingStyle_Submit");
  if (!v || backfacingStyle > 2) return kQ3Failure;
  v->state.backfacing = backfacingStyle;
  return kQ3Success;
}

TQ3Status Q3InterpolationStyle_Submit(uint32_t interpolationStyle, TQ3ViewObject view) {
  return (renderingView(view, "Q3InterpolationStyle_Submit") && interpolationStyle <= 2) ? kQ3Success : kQ3Failure;
}

TQ3Status Q3OrientationStyle_Submit(uint32_t frontFacingDirection, TQ3ViewObject view) {
  return (renderingView(view, "Q3OrientationStyle_Submit") && frontFacingDirection <= 1) ? kQ3Success : kQ3Failure;
}

TQ3Status Q3AntiAliasStyle_Submit(const TQ3AntiAliasStyleData* data, TQ3ViewObject view) {
  return (renderingView(view, "Q3AntiAliasStyle_Submit") && data) ? kQ3Success : kQ3Failure;
}

TQ3Status Q3SubdivisionStyle_Submit(const TQ3SubdivisionStyleData* data, TQ3ViewObject view) {
  auto* v = renderingView(view, "Q3SubdivisionStyle_Submit");
  if (!v || !data || data->method > 1 || !(data->c1 > 0)) return kQ3Failure;
  v->state.subdivision = *data;
  return kQ3Success;
}

TQ3Status Q3MatrixTransform_Submit(const TQ3Matrix4x4* matrix, TQ3ViewObject view) {
  auto* v = renderingView(view, "Q3MatrixTransform_Submit");
  if (!v || !matrix) return kQ3Failure;
  concat(*v, *matrix);
  return kQ3Success;
}

TQ3Status Q3ScaleTransform_Submit(const TQ3Vector3D* scale, TQ3ViewObject view) {
  auto* v = renderingView(view, "Q3ScaleTransform_Submit");
  if (!v || !scale) return kQ3Failure;
  TQ3Matrix4x4 m;
  m.value[0][0] = scale->x;
  m.value[1][1] = scale->y;
  m.value[2][2] = scale->z;
  concat(*v, m);
  return kQ3Success;
}

TQ3Status Q3TranslateTransform_Submit(const TQ3Vector3D* translate, TQ3ViewObject view) {
  auto* v = renderingView(view, "Q3TranslateTransform_Submit");
  if (!v || !translate) return kQ3Failure;
  TQ3Matrix4x4 m;
  m.value[3][0] = translate->x;
  m.value[3][1] = translate->y;
  m.value[3][2] = translate->z;
  concat(*v, m);
  return kQ3Success;
}

TQ3Status Q3Shader_Submit(TQ3ShaderObject shader, TQ3ViewObject view) {
  auto* v = renderingView(view, "Q3Shader_Submit");
  auto* s = as<ShaderObject>(shader, SceneObject::Kind::Shader);
  if (!v || !s) return kQ3Failure;
  if (s->role == ShaderObject::Role::Texture)
    v->state.texture = s->texture;
  else
    v->state.illumination = s->role;
  return kQ3Success;
}

// ---- submission: geometry

namespace {

using Vertex = SceneRenderer::Vertex;

Vertex vertex(const TQ3Point3D& p, const TQ3ColorRGB& c, float alpha = 1, TQ3Vector3D n = {0, 0, 1},
              float s = 0, float t = 0) {
  return {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {s, t}, {c.r, c.g, c.b, alpha}};
}

TQ3Point3D add(const TQ3Point3D& p, const TQ3Vector3D& v, float k = 1) {
  return {p.x + k * v.x, p.y + k * v.y, p.z + k * v.z};
}

float len(const TQ3Vector3D& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Segments around a curve of that length under the current subdivision style.
int segmentsFor(const RenderState& s, float arcLength, int constantCount, int minimum, int maximum) {
  int n = constantCount;
  if (s.subdivision.method == kQ3SubdivisionMethodWorldSpace)
    n = int(std::ceil(arcLength / std::max(s.subdivision.c1, 1e-4f)));
  return std::clamp(n, minimum, maximum);
}

TQ3Status drawGeometry(ViewObject& v, SceneRenderer::Primitive primitive, const std::vector<Vertex>& vertices,
                       bool lit, TextureObject* texture = nullptr, bool blended = false) {
  if (!v.gl) return kQ3Failure;
  v.gl->draw(v, primitive, vertices, lit, texture, blended);
  return kQ3Success;
}

bool finite(const TQ3Point3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

bool sameShape(const TQ3EllipsoidData& a, const TQ3EllipsoidData& b) {
  auto eqP = [](const TQ3Point3D& p, const TQ3Point3D& q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
  auto eqV = [](const TQ3Vector3D& p, const TQ3Vector3D& q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
  return eqP(a.origin, b.origin) && eqV(a.orientation, b.orientation) && eqV(a.majorRadius, b.majorRadius) &&
         eqV(a.minorRadius, b.minorRadius) && a.uMin == b.uMin && a.uMax == b.uMax && a.vMin == b.vMin &&
         a.vMax == b.vMax;
}

// Whether the triangle at `first` turns counter-clockwise seen from outside (the axes of an
// ellipsoid may be given in either hand).
bool facesOutward(const std::vector<Vertex>& t, size_t first, const TQ3Point3D& origin) {
  if (first + 2 >= t.size()) return true;
  auto at = [&](size_t i) { return TQ3Vector3D{t[i].pos[0], t[i].pos[1], t[i].pos[2]}; };
  const TQ3Vector3D a = at(first), b = at(first + 1), c = at(first + 2);
  const TQ3Vector3D ab{b.x - a.x, b.y - a.y, b.z - a.z}, ac{c.x - a.x, c.y - a.y, c.z - a.z};
  const TQ3Vector3D n{ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z, ab.x * ac.y - ab.y * ac.x};
  const TQ3Vector3D out{a.x - origin.x, a.y - origin.y, a.z - origin.z};
  return n.x * out.x + n.y * out.y + n.z * out.z >= 0;
}

// Puts a retained mesh's triangles into its own GPU buffer, once per change of shape.
bool storeMesh(EllipsoidMesh& mesh, const std::vector<Vertex>& vertices) {
  auto* f = sceneContext()->extraFunctions();
  if (!mesh.buffer) f->glGenBuffers(1, &mesh.buffer);
  if (!mesh.buffer) return false;
  f->glBindBuffer(GL_ARRAY_BUFFER, mesh.buffer);
  f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STATIC_DRAW);
  mesh.vertexCount = int(vertices.size());
  return true;
}

// Draws an ellipsoid; a retained one keeps its triangles in a GPU buffer between frames.
TQ3Status submitEllipsoid(ViewObject& v, const TQ3EllipsoidData& d, EllipsoidMesh* cache = nullptr) {
  if (!finite(d.origin)) return kQ3Failure;
  const float size = std::max({len(d.majorRadius), len(d.minorRadius), len(d.orientation)});
  const int slices = segmentsFor(v.state, kTwoPi * size, int(v.state.subdivision.c2), 6, 720);
  const int bands = segmentsFor(v.state, kPi * size, int(v.state.subdivision.c1), 4, 360);
  const TQ3ColorRGB colour = colourOf(d.ellipsoidAttributeSet, {1, 1, 1});
  TextureObject* texture = v.state.texture;
  const bool lit = v.state.illumination == ShaderObject::Role::Phong;
  if (cache && cache->buffer && cache->slices == slices && cache->bands == bands && sameShape(cache->shape, d) &&
      cache->colour.r == colour.r && cache->colour.g == colour.g && cache->colour.b == colour.b) {
    if (!v.gl) return kQ3Failure;
    v.gl->drawMesh(v, *cache, lit, texture);
    return kQ3Success;
  }
  std::vector<Vertex> out;
  out.reserve(size_t(slices) * bands * 6);
  auto at = [&](float u, float vv) {
    const float a = kTwoPi * u, b = kPi * vv;
    const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    const TQ3Vector3D radial{ca * d.majorRadius.x + sa * d.minorRadius.x, ca * d.majorRadius.y + sa * d.minorRadius.y,
                             ca * d.majorRadius.z + sa * d.minorRadius.z};
    TQ3Point3D p = add(add(d.origin, d.orientation, -cb), radial, sb);
    TQ3Vector3D n = geom3d::normalize({p.x - d.origin.x, p.y - d.origin.y, p.z - d.origin.z});
    return vertex(p, colour, 1, n, u, 1 - vv);
  };
  const float u0 = d.uMin, u1 = d.uMax > d.uMin ? d.uMax : d.uMin + 1;
  const float v0 = d.vMin, v1 = d.vMax > d.vMin ? d.vMax : d.vMin + 1;
  for (int j = 0; j < bands; ++j)
    for (int i = 0; i < slices; ++i) {
      const float ua = u0 + (u1 - u0) * i / slices, ub = u0 + (u1 - u0) * (i + 1) / slices;
      const float va = v0 + (v1 - v0) * j / bands, vb = v0 + (v1 - v0) * (j + 1) / bands;
      const Vertex a = at(ua, va), b = at(ub, va), c = at(ub, vb), e = at(ua, vb);
      out.insert(out.end(), {a, b, c, a, c, e});
    }
  if (cache && v.gl && storeMesh(*cache, out)) {
    cache->closed = u1 - u0 >= 1 && v1 - v0 >= 1;
    cache->counterClockwise = facesOutward(out, size_t(bands / 2) * slices * 6, d.origin);
    cache->slices = slices;
    cache->bands = bands;
    cache->shape = d;
    cache->colour = colour;
    v.gl->drawMesh(v, *cache, lit, texture);
    return kQ3Success;
  }
  return drawGeometry(v, SceneRenderer::Primitive::Triangles, out, lit, texture);
}

}  // namespace

TQ3Status Q3Point_Submit(const TQ3PointData* data, TQ3ViewObject view) {
  auto* v = renderingView(view, "Q3Point_Submit");
  if (!v || !data || !finite(data->point)) return kQ3Failure;
  return drawGeometry(*v, SceneRenderer::Primitive::Points,
                      {vertex(data->point, colourOf(data->pointAttributeSet, {1, 1, 1}))}, false);
}

TQ3Status Q3Line_Submit(const TQ3LineData* data, TQ3ViewObject view) {
  auto* v = renderingView(view, "Q3Line_Submit");
  if (!v || !data) return kQ3Failure;
  const TQ3ColorRGB line = colourOf(data->lineAttributeSet, {1, 1, 1});
  return drawGeometry(*v, SceneRenderer::Primitive::Lines,
                      {vertex(data->vertices[0].point, colourOf(data->vertices[0].attributeSet, line)),
                       vertex(data->vertices[1].point, colourOf(data->vertices[1].attributeSet, line))},
                      false);
}

TQ3Status Q3PolyLine_Submit(const TQ3PolyLineData* data, TQ3ViewObject view) {
  auto* v = renderingView(view, "Q3PolyLine_Submit");
  if (!v || !data || data->numVertices < 2 || !data->vertices) return kQ3Failure;
  const TQ3ColorRGB line = colourOf(data->polyLineAttributeSet, {1, 1, 1});
  std::vector<Vertex> out;
  out.reserve(data->numVertices * 2);
  for (uint32_t i = 0; i + 1 < data->numVertices; ++i) {
    const TQ3ColorRGB seg = data->segmentAttributeSet ? colourOf(data->segmentAttributeSet[i], line) : line;
    out.push_back(vertex(data->vertices[i].point, colourOf(data->vertices[i].attributeSet, seg)));
    out.push_back(vertex(data->vertices[i + 1].point, colourOf(data->vertices[i + 1].attributeSet, seg)));
  }
  return drawGeometry(*v, SceneRenderer::Primitive::Lines, out, false);
}

TQ3Status Q3Ellipse_Submit(const TQ3EllipseData* data, TQ3ViewObject view) {
  auto* v = renderingView(view, "Q3Ellipse_Submit");
  if (!v || !data || !finite(data->origin)) return kQ3Failure;
  const float span = data->uMax - data->uMin;
  const float size = std::max(len(data->majorRadius), len(data->minorRadius));
  const int n = segmentsFor(v->state, kTwoPi * size * std::fabs(span), 64, 8, 720);
  const TQ3ColorRGB colour = colourOf(data->ellipseAttributeSet, {1, 1, 1});
  std::vector<Vertex> out;
  out.reserve(size_t(n) + 1);
  for (int i = 0; i <= n; ++i) {
    const float a = kTwoPi * (data->uMin + span * i / n);
    out.push_back(vertex(add(add(data->origin, data->majorRadius, std::cos(a)), data->minorRadius, std::sin(a)),
                         colour));
  }
  return drawGeometry(*v, SceneRenderer::Primitive::LineStrip, out, false);
}

TQ3Status Q3Ellipsoid_Submit(const TQ3EllipsoidData* data, TQ3ViewObject view) {
  auto* v = renderingView(view, "Q3Ellipsoid_Submit");
  if (!v || !data) return kQ3Failure;
  return submitEllipsoid(*v, *data);
}

TQ3Status Q3Cone_Submit(const TQ3ConeData* data, TQ3ViewObject view) {
  auto* v = renderingView(view, "Q3Cone_Submit");
  if (!v || !data || !finite(data->origin)) return kQ3Failure;
  const TQ3ColorRGB colour = colourOf(data->faceAttributeSet, colourOf(data->coneAttributeSet, {1, 1, 1}));
  const TQ3Point3D apex = add(data->origin, data->orientation);
  const int n = 48;
  std::vector<Vertex> out;
  for (int i = 0; i < n; ++i) {
    const float a = kTwoPi * i / n, b = kTwoPi * (i + 1) / n;
    const TQ3Point3D p = add(add(data->origin, data->majorRadius, std::cos(a)), data->minorRadius, std::sin(a));
    const TQ3Point3D q = add(add(data->origin, data->majorRadius, std::cos(b)), data->minorRadius, std::sin(b));
    out.insert(out.end(), {vertex(apex, colour, 0.35f), vertex(p, colour, 0.35f), vertex(q, colour, 0.35f)});
  }
  // A translucent beam: blended, without writing depth.
  return drawGeometry(*v, SceneRenderer::Primitive::Triangles, out, false, nullptr, true);
}

TQ3Status Q3DisplayGroup_Submit(TQ3GroupObject group, TQ3ViewObject view) {
  auto* v = renderingView(view, "Q3DisplayGroup_Submit");
  auto* g = as<GroupObject>(group, SceneObject::Kind::Group);
  if (!v || !g) return kQ3Failure;
  v->stack.push_back(v->state);
  TQ3Status status = kQ3Success;
  for (TQ3Object o : g->items)
    if (Q3Object_Submit(o, view) != kQ3Success) status = kQ3Failure;
  v->state = v->stack.back();
  v->stack.pop_back();
  return status;
}

TQ3Status Q3Object_Submit(TQ3Object object, TQ3ViewObject view) {
  auto* v = renderingView(view, "Q3Object_Submit");
  if (!v || !object) return kQ3Failure;
  switch (object->kind) {
    case SceneObject::Kind::Group:
      return Q3DisplayGroup_Submit(object, view);
    case SceneObject::Kind::Ellipsoid:
    {
      auto* e = static_cast<EllipsoidObject*>(object);
      return submitEllipsoid(*v, e->data, &e->mesh);
    }
    case SceneObject::Kind::PolyLine: {
      auto* p = static_cast<PolyLineObject*>(object);
      TQ3PolyLineData d;
      d.numVertices = uint32_t(p->vertices.size());
      d.vertices = p->vertices.data();
      d.segmentAttributeSet = p->segmentSets.empty() ? nullptr : p->segmentSets.data();
      d.polyLineAttributeSet = p->lineSet;
      return Q3PolyLine_Submit(&d, view);
    }
    case SceneObject::Kind::Marker:
      if (!v->gl) return kQ3Failure;
      v->gl->drawMarker(*v, *static_cast<MarkerObject*>(object));
      return kQ3Success;
    case SceneObject::Kind::Shader:
      return Q3Shader_Submit(object, view);
    case SceneObject::Kind::Transform:
      concat(*v, static_cast<TransformObject*>(object)->matrix);
      return kQ3Success;
    default:
      return kQ3Failure;
  }
}

}  // namespace zm
