#pragma once
// Inside of the scene library: the object kinds behind the handles. Only the library's own files
// (Scene*.cpp) include this.

#include "maps/globe/SceneLibrary.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWindow>

#include <memory>
#include <vector>

class QOpenGLContext;
class QOffscreenSurface;
class QOpenGLFramebufferObject;
class QOpenGLShaderProgram;

namespace zm {

struct SceneObject {
  enum class Kind { AttributeSet, Group, Ellipsoid, PolyLine, Marker, Shader, Texture, Storage, Transform, Light,
                    Camera, DrawContext, View };
  SceneObject(Kind k, TQ3ObjectType t);
  virtual ~SceneObject();
  Kind kind;
  TQ3ObjectType type;
  int refs = 1;
};

// The object behind a handle when it is of that kind, else null.
template <typename T>
T* as(TQ3Object o, SceneObject::Kind k) {
  return (o && o->kind == k) ? static_cast<T*>(o) : nullptr;
}

// A counted reference kept inside another object.
TQ3Object retainObject(TQ3Object object);
void releaseObject(TQ3Object object);

// One counted reference that an object keeps to another, of a known kind: taken with retained()
// (a new reference to a borrowed handle) or adopted() (one the holder already owns), given back
// when the holder goes or is given another. Move-only.
template <typename T = SceneObject>
class Held {
 public:
  Held() = default;
  static Held retained(T* object) {
    retainObject(object);
    return Held(object);
  }
  static Held adopted(T* object) { return Held(object); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  Held(Held&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
  Held& operator=(Held&& other) noexcept {
    if (this != &other) {
      T* old = object_;
      object_ = other.object_;
      other.object_ = nullptr;
      releaseObject(old);
    }
    return *this;
  }
  ~Held() { releaseObject(object_); }
  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  explicit Held(T* object) : object_(object) {}
  T* object_ = nullptr;
};

struct AttributeSetObject : SceneObject {
  AttributeSetObject() : SceneObject(Kind::AttributeSet, q3Code("attr")) {}
  bool hasDiffuse = false;
  TQ3ColorRGB diffuse{1, 1, 1};
};

// The diffuse colour of an attribute set, or the fallback.
inline TQ3ColorRGB colourOf(TQ3AttributeSet set, TQ3ColorRGB fallback) {
  auto* a = as<AttributeSetObject>(set, SceneObject::Kind::AttributeSet);
  return (a && a->hasDiffuse) ? a->diffuse : fallback;
}

struct GroupObject : SceneObject {
  explicit GroupObject(TQ3ObjectType t) : SceneObject(Kind::Group, t) {}
  std::vector<Held<>> items;
};

// The triangles of a retained ellipsoid, kept in a GPU buffer while its shape and division stay the
// same, so a frame draws them without building or sending them again.
struct EllipsoidMesh {
  EllipsoidMesh() = default;
  EllipsoidMesh(const EllipsoidMesh&) = delete;
  EllipsoidMesh& operator=(const EllipsoidMesh&) = delete;
  ~EllipsoidMesh();
  int slices = 0, bands = 0;
  TQ3EllipsoidData shape;
  TQ3ColorRGB colour;
  unsigned buffer = 0;  // OpenGL buffer of SceneRenderer::Vertex records
  int vertexCount = 0;
  bool closed = false;           // the whole surface
  bool counterClockwise = true;  // its triangles' turn seen from outside
};

struct EllipsoidObject : SceneObject {
  EllipsoidObject() : SceneObject(Kind::Ellipsoid, kQ3GeometryTypeEllipsoid) {}
  TQ3EllipsoidData data;  // its attribute sets are the two held below
  Held<> ellipsoidSet, interiorSet;
  EllipsoidMesh mesh;
};

struct PolyLineObject : SceneObject {
  PolyLineObject() : SceneObject(Kind::PolyLine, q3Code("plin")) {}
  // The vertices' and segments' sets in the layout a submission takes; their references are in
  // heldSets.
  std::vector<TQ3Vertex3D> vertices;
  std::vector<TQ3AttributeSet> segmentSets;
  std::vector<Held<>> heldSets;
  Held<> lineSet;
};

struct TextureObject : SceneObject {
  TextureObject() : SceneObject(Kind::Texture, q3Code("txpm")) {}
  ~TextureObject() override;
  void setImage(QImage picture) {
    size = picture.size();
    image = std::move(picture);
  }
  QImage image;  // top row first; let go once uploaded, the OpenGL texture holds the pixels then
  QSize size;    // the picture's, kept
  unsigned glTexture = 0;
  bool mipmapped = false;
};

struct MarkerObject : SceneObject {
  MarkerObject() : SceneObject(Kind::Marker, q3Code("mkpx")) {}
  TQ3Point3D position;
  int32_t xOffset = 0, yOffset = 0;
  Held<TextureObject> texture;
};

struct ShaderObject : SceneObject {
  enum class Role { Phong, Null, Texture };
  ShaderObject(Role r, TQ3ObjectType t) : SceneObject(Kind::Shader, t), role(r) {}
  Role role;
  Held<TextureObject> texture;  // texture shaders only
};

struct StorageObject : SceneObject {
  StorageObject() : SceneObject(Kind::Storage, q3Code("mems")) {}
  QByteArray bytes;
};

struct TransformObject : SceneObject {
  TransformObject() : SceneObject(Kind::Transform, q3Code("trns")) {}
  TQ3Matrix4x4 matrix;
};

struct LightObject : SceneObject {
  explicit LightObject(TQ3ObjectType t) : SceneObject(Kind::Light, t) {}
  TQ3SpotLightData spot;  // the common fields of every kind live here
};

struct CameraObject : SceneObject {
  CameraObject() : SceneObject(Kind::Camera, q3Code("vwan")) {}
  TQ3ViewAngleAspectCameraData data;
};

struct DrawContextObject : SceneObject {
  DrawContextObject() : SceneObject(Kind::DrawContext, q3Code("dcco")) {}
  TQ3CocoaDrawContextData data;
  QHash<TQ3ObjectType, QByteArray> properties;
  QPointer<QWindow> surface;  // where finished frames are shown, when set and exposed
};

// The state that submissions change while a pass runs.
struct RenderState {
  TQ3Matrix4x4 localToWorld;
  ShaderObject::Role illumination = ShaderObject::Role::Phong;
  TextureObject* texture = nullptr;  // borrowed while the pass runs
  TQ3SubdivisionStyleData subdivision{kQ3SubdivisionMethodConstant, 16, 32};
  uint32_t backfacing = 0;
};

struct ViewObject;
// The OpenGL side of a view: frame buffers and the drawing of submitted geometry.
class SceneRenderer {
 public:
  SceneRenderer();
  ~SceneRenderer();
  bool begin(ViewObject& view);
  void end(ViewObject& view);

  struct Vertex {
    float pos[3];
    float normal[3];
    float tex[2];
    float color[4];
  };
  enum class Primitive { Points, LineStrip, Lines, Triangles };
  // Draws vertices given in local coordinates with the current state.
  void draw(const ViewObject& view, Primitive primitive, const std::vector<Vertex>& vertices, bool lit,
            TextureObject* texture, bool blended);
  // Draws a retained mesh straight from its GPU buffer.
  void drawMesh(const ViewObject& view, const EllipsoidMesh& mesh, bool lit, TextureObject* texture);
  // Screen-aligned image at a projected point.
  void drawMarker(const ViewObject& view, const MarkerObject& marker);
  // The finished frame, read back from the GPU on the first ask after each pass; null when the pass
  // went straight to the window (see captureNextFrame).
  QImage lastFrame();
  // The next pass is drawn off screen so that its picture can be read, and then shown.
  void captureNextFrame() { captureNext_ = true; }

  int width = 0, height = 0;
  long triangles = 0, lastTriangles = 0;

 private:
  bool ensureProgram();
  bool ensureTarget(int w, int h);
  unsigned textureId(TextureObject* texture);
  void setUniforms(const ViewObject& view, bool lit, TextureObject* texture);
  void upload(const ViewObject& view, Primitive primitive, const std::vector<Vertex>& vertices, bool lit,
              TextureObject* texture, bool blended);
  void flushLines(const ViewObject& view);
  void drawBound(Primitive primitive, int count, bool blended);
  void present(ViewObject& view);
  bool bindWindow(ViewObject& view, int w, int h);
  std::unique_ptr<QOpenGLFramebufferObject> target_;
  std::unique_ptr<QOpenGLShaderProgram> program_;
  unsigned vao_ = 0, vbo_ = 0;
  std::vector<Vertex> pendingLines_;  // plain lines waiting to be drawn together
  TQ3Matrix4x4 pendingModel_;
  float pendingViewProj_[16] = {};
  QImage lastFrame_;
  bool frameRead_ = true;  // lastFrame_ holds the target's current contents
  bool captureNext_ = false;
  QWindow* direct_ = nullptr;  // the window this pass draws into, when not off screen
};

struct ViewObject : SceneObject {
  ViewObject() : SceneObject(Kind::View, q3Code("view")) {}
  ~ViewObject() override;
  Held<DrawContextObject> drawContext;
  Held<CameraObject> camera;
  Held<GroupObject> lights;
  TQ3ObjectType renderer = 0;
  bool rendering = false;
  RenderState state;
  std::vector<RenderState> stack;
  float viewProj[16] = {};  // column-major world to clip
  std::unique_ptr<SceneRenderer> gl;
};

// The library's one OpenGL context, current on the main thread while rendering.
QOpenGLContext* sceneContext();
// Makes the context current, on the surface it is already current on if any (a view's window keeps
// it between passes).
bool makeSceneContextCurrent();
// Makes the context current on the library's own off-screen surface.
bool parkSceneContext();
// Whether a call of that name is to fail on purpose. Only a test build compiles the scene library with
// ZM_SCENE_FAULTS and links a hook that answers; the program's build has no check at all.
#ifdef ZM_SCENE_FAULTS
bool q3CallFails(const char* name);
static inline bool q3InjectedFault(const char* name) { return q3CallFails(name); }
#else
static inline constexpr bool q3InjectedFault(const char*) { return false; }
#endif

}  // namespace zm
