// The scene library's context, objects, groups, geometry objects, attributes, textures, transforms and
// mathematics; cameras and lights are in SceneLights.cpp, submissions in SceneSubmit.cpp, the
// OpenGL drawing in SceneView.cpp.

#include "maps/globe/SceneLibrary.h"

#include "maps/globe/SceneObjects.h"

#include <QCoreApplication>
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

// The pointers are usable only while ready is true: Q3Initialize sets it after storing them, and
// releaseSceneContext clears it before letting them go.
struct SceneContext {
  std::unique_ptr<QOpenGLContext> context;
  std::unique_ptr<QOffscreenSurface> surface;
  QString error;
  bool ready = false;
};

// Made on first use and never destroyed, so handles that go during static destruction can still
// ask whether a context is left.
SceneContext& theContext() {
  static SceneContext* c = new SceneContext;  // lives until the process ends, like the GL driver
  return *c;
}

// Runs as the application goes, before it closes its display connection. A context still alive
// then is torn down by the display's close while its last frame may still be queued to the
// software rasterizer, whose worker threads can then wait on each other for ever (the process
// hangs at exit). So the frame is finished and the context and its surface go first; objects
// that go later find no context and leave their OpenGL names to the driver.
void releaseSceneContext() {
  auto& c = theContext();
  if (!c.ready) return;
  // Cleared before the teardown, so makeSceneContextCurrent fails from here on and the texture and
  // view destructors leave OpenGL alone.
  c.ready = false;
  if (c.context->makeCurrent(c.surface.get())) {
    c.context->functions()->glFinish();
    c.context->doneCurrent();
  }
  c.context.reset();
  c.surface.reset();
}

}  // namespace

SceneObject::SceneObject(Kind k, TQ3ObjectType t) : kind(k), type(t) { ++gLiveObjects; }
SceneObject::~SceneObject() { --gLiveObjects; }

TQ3Object retainObject(TQ3Object object) {
  if (object) ++object->refs;
  return object;
}

// The last release deletes the object, whose Held members then give back their own references, so
// one call can free a chain. A new texture has one reference, a shader around it makes two, its
// maker's dispose leaves one, and deleting the shader frees it.
void releaseObject(TQ3Object object) {
  if (object && --object->refs == 0) delete object;
}

TextureObject::~TextureObject() {
  // A texture never uploaded has name 0 and needs no context; any other name can only be deleted
  // with the context current.
  if (glTexture && makeSceneContextCurrent()) {
    sceneContext()->functions()->glDeleteTextures(1, &glTexture);
  }
}
ViewObject::~ViewObject() {
  // The renderer's OpenGL objects go while the context is current.
  if (gl && makeSceneContextCurrent()) gl.reset();
}

QOpenGLContext* sceneContext() { return theContext().context.get(); }

// Leaves the target alone when the context is already current, whereas parkSceneContext switches
// to the off-screen surface. Work that may fall in the middle of a pass, such as deleting a
// texture, has to come through here.
bool makeSceneContextCurrent() {
  auto& c = theContext();
  // Already current: on the library's surface, or on the window a pass is drawing into, which must
  // stay the target until the pass ends.
  if (c.ready && QOpenGLContext::currentContext() == c.context.get()) return true;
  return parkSceneContext();
}

bool parkSceneContext() {
  auto& c = theContext();
  return c.ready && c.context->makeCurrent(c.surface.get());
}

int q3LiveObjectCount() { return gLiveObjects; }

// ---- set-up

TQ3Status Q3Initialize() {
  auto& c = theContext();
  if (c.ready) return kQ3Failure;  // already initialised
  // The context and surface need the GUI application, so it must exist before this call. A failure
  // leaves ready false, and the call may be repeated.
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
  // The driver may give another version than the one requested, so the result is checked: 3.2 is
  // refused, 3.3 and 4.1 pass since the minor number counts only for major version 3, and OpenGL
  // ES is refused at any version.
  const QSurfaceFormat got = context->format();
  if (got.majorVersion() < 3 || (got.majorVersion() == 3 && got.minorVersion() < 3) ||
      context->isOpenGLES()) {
    c.error = QStringLiteral("OpenGL %1.%2 instead of 3.3").arg(got.majorVersion()).arg(got.minorVersion());
    return kQ3Failure;
  }
  auto surface = std::make_unique<QOffscreenSurface>();
  // Takes the format actually obtained, not the requested one, because a context can only be made
  // current on a surface of compatible format.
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
  // Qt runs this routine while the application object is being destroyed; it is registered only
  // after success, when there is a context to release.
  qAddPostRoutine(releaseSceneContext);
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

// Takes over the caller's reference without adding one. The new handle is stored before the old
// one is disposed of, so whatever the disposal sets off already finds the new value.
void Q3Ref::reset(TQ3Object adopted) {
  TQ3Object old = object_;
  object_ = adopted;
  if (old) Q3Object_Dispose(old);
}

TQ3ObjectType Q3Object_GetLeafType(TQ3Object object) { return object ? object->type : 0; }

TQ3Status Q3Object_SetProperty(TQ3Object object, TQ3ObjectType propType, uint32_t dataSize, const void* data) {
  auto* dc = as<DrawContextObject>(object, SceneObject::Kind::DrawContext);
  // A null pointer is accepted only with a size of zero, which stores an empty value. The bytes
  // are copied, so the caller's buffer may go afterwards.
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
  // Null is allowed and takes the window away; a window of another surface type is refused, since
  // OpenGL could not draw into it.
  if (!dc || (surface && surface->surfaceType() != QSurface::OpenGLSurface)) return kQ3Failure;
  dc->surface = surface;
  return kQ3Success;
}

QSurfaceFormat q3SurfaceFormat() {
  auto& c = theContext();
  // Before a successful Q3Initialize this is only Qt's default format, so a window meant to show
  // frames must ask for it afterwards.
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
  v->drawContext = Held<DrawContextObject>::retained(dc);
  return kQ3Success;
}

// Hands out an added reference that the caller must dispose of; fails without touching the result
// while no draw context is set.
TQ3Status Q3View_GetDrawContext(TQ3ViewObject view, TQ3DrawContextObject* context) {
  auto* v = as<ViewObject>(view, SceneObject::Kind::View);
  if (!v || !context || !v->drawContext) return kQ3Failure;
  *context = retainObject(v->drawContext.get());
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
  v->camera = Held<CameraObject>::retained(c);
  return kQ3Success;
}

TQ3Status Q3View_GetCamera(TQ3ViewObject view, TQ3CameraObject* camera) {
  auto* v = as<ViewObject>(view, SceneObject::Kind::View);
  if (!v || !camera || !v->camera) return kQ3Failure;
  *camera = retainObject(v->camera.get());
  return kQ3Success;
}

// Succeeds even when the view has no lights and then gives null, unlike Q3View_GetCamera, which
// fails without a camera; so test the handle as well as the status.
TQ3Status Q3View_GetLightGroup(TQ3ViewObject view, TQ3GroupObject* group) {
  auto* v = as<ViewObject>(view, SceneObject::Kind::View);
  if (!v || !group) return kQ3Failure;
  *group = retainObject(v->lights.get());
  return kQ3Success;
}

TQ3Status Q3View_SetLightGroup(TQ3ViewObject view, TQ3GroupObject group) {
  auto* v = as<ViewObject>(view, SceneObject::Kind::View);
  auto* g = as<GroupObject>(group, SceneObject::Kind::Group);
  if (!v || !g) return kQ3Failure;
  if (g != v->lights.get()) v->lights = Held<GroupObject>::retained(g);
  return kQ3Success;
}

// ---- groups

TQ3GroupObject Q3DisplayGroup_New() { return new GroupObject(kQ3ShapeTypeGroup); }

// The position is the object's own pointer, so an object added twice gives the same position both
// times. The group adds a reference and the caller keeps its own. A group may not hold itself,
// since its count could then never reach zero.
TQ3GroupPosition Q3Group_AddObject(TQ3GroupObject group, TQ3Object object) {
  auto* g = as<GroupObject>(group, SceneObject::Kind::Group);
  if (!g || !object || object == group) return nullptr;
  g->items.push_back(Held<>::retained(object));
  return object;
}

// Matches the exact type among the group's direct items, in the order they were added, without
// looking into nested groups. Finding none is still a success, with a null position, so callers
// must test the position.
TQ3Status Q3Group_GetFirstPositionOfType(TQ3GroupObject group, TQ3ObjectType type, TQ3GroupPosition* position) {
  auto* g = as<GroupObject>(group, SceneObject::Kind::Group);
  if (!g || !position) return kQ3Failure;
  *position = nullptr;
  for (const Held<>& o : g->items)
    if (o->type == type) {
      *position = o.get();
      break;
    }
  return kQ3Success;
}

TQ3Status Q3Group_GetPositionObject(TQ3GroupObject group, TQ3GroupPosition position, TQ3Object* object) {
  auto* g = as<GroupObject>(group, SceneObject::Kind::Group);
  if (!g || !position || !object) return kQ3Failure;
  // The pointer is compared with the items before anything follows it, so a position that belongs
  // to another group is refused.
  if (std::none_of(g->items.begin(), g->items.end(), [&](const Held<>& o) { return o.get() == position; }))
    return kQ3Failure;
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
  // The copied data keeps the caller's raw attribute-set pointers; these two members are what
  // keeps the sets alive as long as the ellipsoid.
  e->ellipsoidSet = Held<>::retained(data->ellipsoidAttributeSet);
  e->interiorSet = Held<>::retained(data->interiorAttributeSet);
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
  // A line needs two ends, so fewer than two vertices give null; this also keeps numVertices - 1
  // below from wrapping.
  if (!data || data->numVertices < 2 || !data->vertices) return nullptr;
  auto* p = new PolyLineObject;
  p->vertices.assign(data->vertices, data->vertices + data->numVertices);
  // Room for the largest possible number of sets: four vertices with segment sets give 4 + 3 = 7,
  // as a line has one segment fewer than vertices.
  p->heldSets.reserve(data->numVertices + (data->segmentAttributeSet ? data->numVertices - 1 : 0));
  if (data->segmentAttributeSet)
    p->segmentSets.assign(data->segmentAttributeSet, data->segmentAttributeSet + (data->numVertices - 1));
  // The vertices and segmentSets hold raw pointers, nulls included, so that an index still fits
  // its segment; heldSets skips the nulls and keeps the sets alive.
  for (const TQ3Vertex3D& v : p->vertices)
    if (v.attributeSet) p->heldSets.push_back(Held<>::retained(v.attributeSet));
  for (TQ3AttributeSet s : p->segmentSets)
    if (s) p->heldSets.push_back(Held<>::retained(s));
  p->lineSet = Held<>::retained(data->polyLineAttributeSet);
  return p;
}

namespace {
// The pixmap as an image, ARGB32 or RGB24 big-endian samples; null when the layout does not fit.
QImage imageOfPixmap(const QByteArray& bytes, uint32_t width, uint32_t height, uint32_t rowBytes,
                     TQ3PixelType type) {
  const uint32_t bpp = type == kQ3PixelTypeARGB32 ? 4 : 3;
  // A row may be padded but not short, and the storage must cover every row. A 100 x 50 RGB24
  // pixmap with 304-byte rows passes with 304 >= 300 and needs 15200 bytes. That product is taken
  // in 64 bits so that it cannot wrap.
  if (width == 0 || height == 0 || rowBytes < width * bpp || uint64_t(rowBytes) * height > uint64_t(bytes.size()))
    return {};
  const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
  if (type == kQ3PixelTypeARGB32) {
    QImage image(int(width), int(height), QImage::Format_ARGB32);
    for (uint32_t r = 0; r < height; ++r) std::memcpy(image.scanLine(int(r)), data + r * rowBytes, width * 4);
    return image;
  }
  QImage image(int(width), int(height), QImage::Format_RGB888);
  // QImage aligns each line to four bytes: a row of 3 pixels is 9 bytes in a 12-byte line, so one
  // copy of the whole block would shear the picture.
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
  // Adopted, not retained: the new texture's first reference goes straight to the marker, and an
  // added one would never be given back.
  m->texture = Held<TextureObject>::adopted(new TextureObject);
  m->texture->setImage(std::move(image));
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
  // Only the diffuse colour is supported, and data must then point to a TQ3ColorRGB. A second call
  // replaces the colour.
  if (!a || !data || type != kQ3AttributeTypeDiffuseColor) return kQ3Failure;
  a->diffuse = *static_cast<const TQ3ColorRGB*>(data);
  a->hasDiffuse = true;
  return kQ3Success;
}

TQ3Status Q3AttributeSet_Get(TQ3AttributeSet set, uint32_t type, void* data) {
  auto* a = as<AttributeSetObject>(set, SceneObject::Kind::AttributeSet);
  // Fails when no colour was ever added, leaving the caller's value as it was, so a default can be
  // set beforehand.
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
  t->setImage(std::move(image));
  return t;
}

TQ3TextureObject Q3MipmapTexture_New(const TQ3Mipmap* mipmap) {
  if (!mipmap) return nullptr;
  auto* storage = as<StorageObject>(mipmap->image, SceneObject::Kind::Storage);
  if (!storage) return nullptr;
  // Only the first level is read. Its bytes run from offset to the end of the storage: offset 16
  // in 316 bytes leaves 300, just enough for 10 x 10 RGB24 pixels in 30-byte rows. An offset past
  // the end leaves nothing, which imageOfPixmap refuses.
  const TQ3MipmapImage& level = mipmap->mipmaps[0];
  const QByteArray bytes = storage->bytes.mid(int(level.offset));
  QImage image = imageOfPixmap(bytes, level.width, level.height, level.rowBytes, mipmap->pixelType);
  if (image.isNull()) return nullptr;
  auto* t = new TextureObject;
  t->setImage(std::move(image));
  t->mipmapped = true;  // a smoothed chain is built on upload
  return t;
}

TQ3ShaderObject Q3TextureShader_New(TQ3TextureObject texture) {
  auto* t = as<TextureObject>(texture, SceneObject::Kind::Texture);
  if (!t) return nullptr;
  auto* s = new ShaderObject(ShaderObject::Role::Texture, q3Code("txsu"));
  // The shader adds its own reference, so the caller may dispose of its texture handle once the
  // shader is made.
  s->texture = Held<TextureObject>::retained(t);
  return s;
}

QSize q3TextureSize(TQ3Object textureOrShader) {
  if (auto* s = as<ShaderObject>(textureOrShader, SceneObject::Kind::Shader))
    return s->texture ? s->texture->size : QSize(0, 0);
  if (auto* t = as<TextureObject>(textureOrShader, SceneObject::Kind::Texture)) return t->size;
  return {0, 0};
}

// ---- transforms

TQ3TransformObject Q3TranslateTransform_New(const TQ3Vector3D* translate) {
  if (!translate) return nullptr;
  auto* t = new TransformObject;
  // With row vectors the translation sits in the last row: the origin times this matrix is (x, y,
  // z). Only that row is written, so the rest must already be the identity.
  t->matrix.value[3][0] = translate->x;
  t->matrix.value[3][1] = translate->y;
  t->matrix.value[3][2] = translate->z;
  return t;
}

// ---- mathematics

TQ3Matrix4x4* Q3Matrix4x4_SetIdentity(TQ3Matrix4x4* matrix) {
  *matrix = geom3d::identity();
  // The mathematics calls return their result pointer so that they can be nested; they do not
  // check their pointers, which must be valid.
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
  // Works in place too: (1, 2, 3) scaled by 2 into itself gives (2, 4, 6), as all three products
  // are formed before the assignment.
  return result;
}

TQ3Vector3D* Q3Vector3D_Transform(const TQ3Vector3D* vector, const TQ3Matrix4x4* matrix, TQ3Vector3D* result) {
  *result = geom3d::transform(*vector, *matrix);
  return result;
}

TQ3Vector3D* Q3Vector3D_Normalize(const TQ3Vector3D* vector, TQ3Vector3D* result) {
  *result = geom3d::normalize(*vector);
  // What a zero-length vector gives is decided by geom3d::normalize; nothing is tested here.
  return result;
}

}  // namespace zm
