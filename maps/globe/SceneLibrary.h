#pragma once
// The globe's scene library: reference-counted object handles (groups, geometry, attribute sets,
// shaders, textures, lights, cameras, draw contexts, views) and geometry submitted between
// Q3View_StartRendering and Q3View_EndRendering, drawn with OpenGL 3.3 (through Qt's QOpenGL classes)
// into the view's own frame buffer. Calls answer kQ3Success (1) or kQ3Failure (0). Main thread only.
//
// Geometry: row-vector matrices of geom3d; a parametric ellipse is centre + cos(2πu)·major +
// sin(2πu)·minor; an ellipsoid is origin − cos(πv)·orientation + sin(πv)·(cos(2πu)·major +
// sin(2πu)·minor), textured with (u, v) where v = 0 is the bottom row of the image.

#include "platform/geom3d.h"

#include <QImage>

#include <cstddef>
#include <cstdint>

class QSurfaceFormat;
class QWidget;
class QWindow;

namespace zm {

using TQ3Status = int;
inline constexpr TQ3Status kQ3Failure = 0;
inline constexpr TQ3Status kQ3Success = 1;
using TQ3Boolean = int;
inline constexpr TQ3Boolean kQ3False = 0;
inline constexpr TQ3Boolean kQ3True = 1;

using TQ3Point3D = geom3d::Point3D;
using TQ3Vector3D = geom3d::Vector3D;
using TQ3Matrix4x4 = geom3d::Matrix4x4;
struct TQ3Point2D {
  float x = 0, y = 0;
};
struct TQ3Area {
  TQ3Point2D min, max;
};
struct TQ3ColorRGB {
  float r = 0, g = 0, b = 0;
};
struct TQ3ColorARGB {
  float a = 0, r = 0, g = 0, b = 0;
};

// Every object is one of these; the handle is a plain pointer with its own reference count.
struct SceneObject;
using TQ3Object = SceneObject*;
using TQ3GroupObject = TQ3Object;
using TQ3AttributeSet = TQ3Object;
using TQ3ShaderObject = TQ3Object;
using TQ3TextureObject = TQ3Object;
using TQ3StorageObject = TQ3Object;
using TQ3GeometryObject = TQ3Object;
using TQ3TransformObject = TQ3Object;
using TQ3LightObject = TQ3Object;
using TQ3CameraObject = TQ3Object;
using TQ3DrawContextObject = TQ3Object;
using TQ3ViewObject = TQ3Object;
using TQ3GroupPosition = TQ3Object;

// An owning handle: holds one reference and gives it back when it goes, so a leak or a second
// release cannot be written. Move-only; get() lends the handle, release() hands the reference on.
class Q3Ref {
 public:
  Q3Ref() = default;
  explicit Q3Ref(TQ3Object adopted) : object_(adopted) {}
  Q3Ref(const Q3Ref&) = delete;
  Q3Ref& operator=(const Q3Ref&) = delete;
  Q3Ref(Q3Ref&& other) noexcept : object_(other.release()) {}
  Q3Ref& operator=(Q3Ref&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~Q3Ref() { reset(); }
  TQ3Object get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  TQ3Object release() {
    TQ3Object o = object_;
    object_ = nullptr;
    return o;
  }
  void reset(TQ3Object adopted = nullptr);
  friend bool operator==(const Q3Ref& ref, std::nullptr_t) { return ref.object_ == nullptr; }

 private:
  TQ3Object object_ = nullptr;
};

// Four-character type codes.
constexpr uint32_t q3Code(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
         uint32_t(uint8_t(s[3]));
}
using TQ3ObjectType = uint32_t;
inline constexpr TQ3ObjectType kQ3LightTypeAmbient = q3Code("ambn");
inline constexpr TQ3ObjectType kQ3LightTypePoint = q3Code("pntl");
inline constexpr TQ3ObjectType kQ3LightTypeDirectional = q3Code("drct");
inline constexpr TQ3ObjectType kQ3LightTypeSpot = q3Code("spot");
inline constexpr TQ3ObjectType kQ3GeometryTypeEllipsoid = q3Code("elpd");
inline constexpr TQ3ObjectType kQ3RendererTypeInteractive = q3Code("ctwn");
inline constexpr TQ3ObjectType kQ3ShapeTypeGroup = q3Code("grup");

inline constexpr uint32_t kQ3AttributeTypeDiffuseColor = 5;

struct TQ3Vertex3D {
  TQ3Point3D point;
  TQ3AttributeSet attributeSet = nullptr;
};
struct TQ3PointData {
  TQ3Point3D point;
  TQ3AttributeSet pointAttributeSet = nullptr;
};
struct TQ3LineData {
  TQ3Vertex3D vertices[2];
  TQ3AttributeSet lineAttributeSet = nullptr;
};
struct TQ3PolyLineData {
  uint32_t numVertices = 0;
  TQ3Vertex3D* vertices = nullptr;
  TQ3AttributeSet* segmentAttributeSet = nullptr;
  TQ3AttributeSet polyLineAttributeSet = nullptr;
};
struct TQ3EllipseData {
  TQ3Point3D origin;
  TQ3Vector3D majorRadius, minorRadius;
  float uMin = 0, uMax = 0;
  TQ3AttributeSet ellipseAttributeSet = nullptr;
};
enum TQ3EndCap : uint32_t { kQ3EndCapNone = 0 };
struct TQ3EllipsoidData {
  TQ3Point3D origin;
  TQ3Vector3D orientation, majorRadius, minorRadius;
  float uMin = 0, uMax = 0, vMin = 0, vMax = 0;
  uint32_t caps = kQ3EndCapNone;
  TQ3AttributeSet interiorAttributeSet = nullptr;
  TQ3AttributeSet ellipsoidAttributeSet = nullptr;
};
struct TQ3CylinderData {
  TQ3Point3D origin;
  TQ3Vector3D orientation, majorRadius, minorRadius;
  float uMin = 0, uMax = 0, vMin = 0, vMax = 0;
  uint32_t caps = kQ3EndCapNone;
  TQ3AttributeSet interiorAttributeSet = nullptr, topAttributeSet = nullptr, faceAttributeSet = nullptr,
                  bottomAttributeSet = nullptr, cylinderAttributeSet = nullptr;
};
struct TQ3ConeData {
  TQ3Point3D origin;
  TQ3Vector3D orientation, majorRadius, minorRadius;
  float uMin = 0, uMax = 0, vMin = 0, vMax = 0;
  uint32_t caps = kQ3EndCapNone;
  TQ3AttributeSet interiorAttributeSet = nullptr, faceAttributeSet = nullptr, bottomAttributeSet = nullptr,
                  coneAttributeSet = nullptr;
};

enum TQ3PixelType : uint32_t { kQ3PixelTypeARGB32 = 1, kQ3PixelTypeRGB24 = 5 };
enum TQ3Endian : uint32_t { kQ3EndianBig = 0, kQ3EndianLittle = 1 };
struct TQ3StoragePixmap {
  TQ3StorageObject image = nullptr;
  uint32_t width = 0, height = 0, rowBytes = 0, pixelSize = 0;
  TQ3PixelType pixelType = kQ3PixelTypeRGB24;
  TQ3Endian bitOrder = kQ3EndianBig, byteOrder = kQ3EndianBig;
};
struct TQ3MipmapImage {
  uint32_t width = 0, height = 0, rowBytes = 0, offset = 0;
};
struct TQ3Mipmap {
  TQ3StorageObject image = nullptr;
  TQ3Boolean useMipmapping = kQ3False;
  TQ3PixelType pixelType = kQ3PixelTypeRGB24;
  TQ3Endian bitOrder = kQ3EndianBig, byteOrder = kQ3EndianBig;
  uint32_t reserved = 0;
  TQ3MipmapImage mipmaps[1];
};
// Pixel type 1: 32-bit words 0xAARRGGBB in the machine's byte order.
struct TQ3PixmapMarkerData {
  TQ3Point3D position;
  int32_t xOffset = 0, yOffset = 0;  // pixels from the projected position to the image's top-left
  TQ3StoragePixmap pixmap;
  TQ3AttributeSet pixmapMarkerAttributeSet = nullptr;
};

enum TQ3SubdivisionMethod : uint32_t { kQ3SubdivisionMethodConstant = 0, kQ3SubdivisionMethodWorldSpace = 1 };
struct TQ3SubdivisionStyleData {
  uint32_t method = kQ3SubdivisionMethodConstant;
  float c1 = 0, c2 = 0;
};
struct TQ3AntiAliasStyleData {
  uint32_t state = 0, mode = 0;
  float quality = 0;
};

struct TQ3CameraPlacement {
  TQ3Point3D cameraLocation, pointOfInterest;
  TQ3Vector3D upVector;
};
struct TQ3CameraRange {
  float hither = 0, yon = 0;
};
struct TQ3CameraViewPort {
  TQ3Point2D origin;
  float width = 0, height = 0;
};
struct TQ3CameraData {
  TQ3CameraPlacement placement;
  TQ3CameraRange range;
  TQ3CameraViewPort viewPort;
};
struct TQ3ViewAngleAspectCameraData {
  TQ3CameraData cameraData;
  float fov = 0;  // radians, across the narrower side of the pane
  float aspectRatioXToY = 1;
};

struct TQ3LightData {
  TQ3Boolean isOn = kQ3True;
  float brightness = 1;
  TQ3ColorRGB color{1, 1, 1};
};
enum TQ3AttenuationType : uint32_t { kQ3AttenuationTypeNone = 0 };
enum TQ3FallOffType : uint32_t { kQ3FallOffTypeNone = 0, kQ3FallOffTypeLinear = 1, kQ3FallOffTypeExponential = 2,
                                 kQ3FallOffTypeCosine = 3 };
struct TQ3PointLightData {
  TQ3LightData lightData;
  TQ3Boolean castsShadows = kQ3False;
  uint32_t attenuation = kQ3AttenuationTypeNone;
  TQ3Point3D location;
};
struct TQ3DirectionalLightData {
  TQ3LightData lightData;
  TQ3Boolean castsShadows = kQ3False;
  TQ3Vector3D direction;
};
struct TQ3SpotLightData {
  TQ3LightData lightData;
  TQ3Boolean castsShadows = kQ3False;
  uint32_t attenuation = kQ3AttenuationTypeNone;
  TQ3Point3D location;
  TQ3Vector3D direction;
  float hotAngle = 0, outerAngle = 0;
  uint32_t fallOff = kQ3FallOffTypeNone;
};

struct TQ3DrawContextData {
  uint32_t clearImageMethod = 1;  // 1: clear with the colour
  TQ3ColorARGB clearImageColor{1, 0, 0, 0};
  TQ3Area pane;
  TQ3Boolean paneState = kQ3False;
  TQ3Boolean maskState = kQ3False;
  TQ3Boolean doubleBufferState = kQ3True;
};
// The draw context's data plus the widget it serves (may be null for off-screen use).
struct TQ3CocoaDrawContextData {
  TQ3DrawContextData drawContextData;
  QWidget* nsView = nullptr;
};

enum TQ3ViewStatus : uint32_t { kQ3ViewStatusDone = 0, kQ3ViewStatusRetraverse = 1, kQ3ViewStatusError = 2,
                                kQ3ViewStatusCancelled = 3 };

// Set-up. The library is "initialised" once an OpenGL 3.3 context could be made.
TQ3Status Q3Initialize();
TQ3Boolean Q3IsInitialized();
// Why Q3Initialize failed (empty after success).
QString q3InitializeError();

// Objects.
TQ3Status Q3Object_Dispose(TQ3Object object);
TQ3Object Q3Shared_GetReference(TQ3Object object);
TQ3Status Q3Object_Submit(TQ3Object object, TQ3ViewObject view);
TQ3ObjectType Q3Object_GetLeafType(TQ3Object object);
TQ3Status Q3Object_SetProperty(TQ3Object object, TQ3ObjectType propType, uint32_t dataSize, const void* data);
// Live objects of the library, for leak checks.
int q3LiveObjectCount();

// Draw contexts and views.
TQ3DrawContextObject Q3CocoaDrawContext_New(const TQ3CocoaDrawContextData* data);
TQ3Status Q3DrawContext_GetData(TQ3DrawContextObject context, TQ3DrawContextData* data);
TQ3Status Q3DrawContext_GetPane(TQ3DrawContextObject context, TQ3Area* pane);
TQ3Status Q3DrawContext_SetPane(TQ3DrawContextObject context, const TQ3Area* pane);
TQ3Status Q3DrawContext_SetClearImageColor(TQ3DrawContextObject context, const TQ3ColorARGB* color);
TQ3ViewObject Q3View_New();
TQ3Status Q3View_SetDrawContext(TQ3ViewObject view, TQ3DrawContextObject context);
TQ3Status Q3View_GetDrawContext(TQ3ViewObject view, TQ3DrawContextObject* context);  // new reference
TQ3Status Q3View_SetRendererByType(TQ3ViewObject view, TQ3ObjectType type);
TQ3Status Q3View_SetCamera(TQ3ViewObject view, TQ3CameraObject camera);
TQ3Status Q3View_GetCamera(TQ3ViewObject view, TQ3CameraObject* camera);  // new reference
TQ3Status Q3View_GetLightGroup(TQ3ViewObject view, TQ3GroupObject* group);  // new reference or null
TQ3Status Q3View_SetLightGroup(TQ3ViewObject view, TQ3GroupObject group);
TQ3Status Q3View_StartRendering(TQ3ViewObject view);
TQ3ViewStatus Q3View_EndRendering(TQ3ViewObject view);
// A window of OpenGL surface type that shows each finished frame of the context's views (none: frames
// stay off screen). It must have the format of q3SurfaceFormat().
TQ3Status q3DrawContextSetSurface(TQ3DrawContextObject context, QWindow* surface);
QSurfaceFormat q3SurfaceFormat();
// The last finished frame, upright RGB; read from the GPU when asked. Null before the first frame and
// after a frame drawn straight into a shown surface: ask for the next one with q3ViewCaptureNextFrame.
QImage q3ViewLastFrame(TQ3ViewObject view);
// The view's next frame is drawn off screen, so q3ViewLastFrame can give its picture (it is shown too).
TQ3Status q3ViewCaptureNextFrame(TQ3ViewObject view);
// Triangles drawn in the last pass (how finely the curved surfaces were divided).
long q3ViewTrianglesDrawn(TQ3ViewObject view);

// Camera and lights.
TQ3CameraObject Q3ViewAngleAspectCamera_New(const TQ3ViewAngleAspectCameraData* data);
TQ3Status Q3ViewAngleAspectCamera_GetData(TQ3CameraObject camera, TQ3ViewAngleAspectCameraData* data);
TQ3Status Q3ViewAngleAspectCamera_SetData(TQ3CameraObject camera, const TQ3ViewAngleAspectCameraData* data);
TQ3Status Q3ViewAngleAspectCamera_SetAspectRatio(TQ3CameraObject camera, float aspectRatioXToY);
TQ3GroupObject Q3LightGroup_New();
TQ3LightObject Q3AmbientLight_New(const TQ3LightData* data);
TQ3LightObject Q3DirectionalLight_New(const TQ3DirectionalLightData* data);
TQ3LightObject Q3PointLight_New(const TQ3PointLightData* data);
TQ3LightObject Q3SpotLight_New(const TQ3SpotLightData* data);
TQ3Status Q3Light_SetBrightness(TQ3LightObject light, float brightness);
TQ3Status Q3Light_GetBrightness(TQ3LightObject light, float* brightness);
TQ3Status Q3PointLight_SetLocation(TQ3LightObject light, const TQ3Point3D* location);
TQ3Status Q3PointLight_GetLocation(TQ3LightObject light, TQ3Point3D* location);
TQ3Status Q3DirectionalLight_SetDirection(TQ3LightObject light, const TQ3Vector3D* direction);
TQ3Status Q3DirectionalLight_GetDirection(TQ3LightObject light, TQ3Vector3D* direction);
TQ3Status Q3SpotLight_GetData(TQ3LightObject light, TQ3SpotLightData* data);
TQ3Status Q3SpotLight_SetData(TQ3LightObject light, const TQ3SpotLightData* data);

// Groups.
TQ3GroupObject Q3DisplayGroup_New();
TQ3GroupPosition Q3Group_AddObject(TQ3GroupObject group, TQ3Object object);
TQ3Status Q3Group_GetFirstPositionOfType(TQ3GroupObject group, TQ3ObjectType type, TQ3GroupPosition* position);
TQ3Status Q3Group_GetPositionObject(TQ3GroupObject group, TQ3GroupPosition position, TQ3Object* object);
TQ3Status Q3DisplayGroup_Submit(TQ3GroupObject group, TQ3ViewObject view);
uint32_t q3GroupCount(TQ3GroupObject group);

// Geometry.
void* Q3Memory_AllocateClear(uint32_t size);
void Q3Memory_Free(void* pointer);
TQ3GeometryObject Q3Ellipsoid_New(const TQ3EllipsoidData* data);
TQ3Status Q3Ellipsoid_GetData(TQ3GeometryObject ellipsoid, TQ3EllipsoidData* data);  // borrowed sets
TQ3Status Q3Ellipsoid_SetOrigin(TQ3GeometryObject ellipsoid, const TQ3Point3D* origin);
TQ3GeometryObject Q3PolyLine_New(const TQ3PolyLineData* data);
TQ3GeometryObject Q3PixmapMarker_New(const TQ3PixmapMarkerData* data);
TQ3Status Q3PixmapMarker_SetPosition(TQ3GeometryObject marker, const TQ3Point3D* position);
TQ3Status Q3PixmapMarker_GetPosition(TQ3GeometryObject marker, TQ3Point3D* position);
TQ3Status Q3Point_Submit(const TQ3PointData* data, TQ3ViewObject view);
TQ3Status Q3Line_Submit(const TQ3LineData* data, TQ3ViewObject view);
TQ3Status Q3PolyLine_Submit(const TQ3PolyLineData* data, TQ3ViewObject view);
TQ3Status Q3Ellipse_Submit(const TQ3EllipseData* data, TQ3ViewObject view);
TQ3Status Q3Ellipsoid_Submit(const TQ3EllipsoidData* data, TQ3ViewObject view);
TQ3Status Q3Cone_Submit(const TQ3ConeData* data, TQ3ViewObject view);

// Attributes, shaders and textures.
TQ3AttributeSet Q3AttributeSet_New();
TQ3Status Q3AttributeSet_Add(TQ3AttributeSet set, uint32_t type, const void* data);
TQ3Status Q3AttributeSet_Get(TQ3AttributeSet set, uint32_t type, void* data);
TQ3ShaderObject Q3PhongIllumination_New();
TQ3ShaderObject Q3NULLIllumination_New();
TQ3Status Q3Shader_Submit(TQ3ShaderObject shader, TQ3ViewObject view);
// The storage keeps a copy of the bytes.
TQ3StorageObject Q3MemoryStorage_New(const unsigned char* buffer, uint32_t validSize);
TQ3TextureObject Q3PixmapTexture_New(const TQ3StoragePixmap* pixmap);
TQ3TextureObject Q3MipmapTexture_New(const TQ3Mipmap* mipmap);
TQ3ShaderObject Q3TextureShader_New(TQ3TextureObject texture);
// Size of the texture a texture shader or texture object holds (0 x 0 when none).
QSize q3TextureSize(TQ3Object textureOrShader);

// Styles and transforms.
TQ3Status Q3FillStyle_Submit(uint32_t fillStyle, TQ3ViewObject view);
TQ3Status Q3BackfacingStyle_Submit(uint32_t backfacingStyle, TQ3ViewObject view);
TQ3Status Q3InterpolationStyle_Submit(uint32_t interpolationStyle, TQ3ViewObject view);
TQ3Status Q3OrientationStyle_Submit(uint32_t frontFacingDirection, TQ3ViewObject view);
TQ3Status Q3AntiAliasStyle_Submit(const TQ3AntiAliasStyleData* data, TQ3ViewObject view);
TQ3Status Q3SubdivisionStyle_Submit(const TQ3SubdivisionStyleData* data, TQ3ViewObject view);
TQ3Status Q3MatrixTransform_Submit(const TQ3Matrix4x4* matrix, TQ3ViewObject view);
TQ3Status Q3ScaleTransform_Submit(const TQ3Vector3D* scale, TQ3ViewObject view);
TQ3Status Q3TranslateTransform_Submit(const TQ3Vector3D* translate, TQ3ViewObject view);
TQ3TransformObject Q3TranslateTransform_New(const TQ3Vector3D* translate);

// Mathematics (row vectors; see geom3d).
TQ3Matrix4x4* Q3Matrix4x4_SetIdentity(TQ3Matrix4x4* matrix);
TQ3Matrix4x4* Q3Matrix4x4_SetRotateAboutPoint(TQ3Matrix4x4* matrix, const TQ3Point3D* origin, float xAngle,
                                              float yAngle, float zAngle);
TQ3Point3D* Q3Point3D_Set(TQ3Point3D* point, float x, float y, float z);
TQ3Point3D* Q3Point3D_Transform(const TQ3Point3D* point, const TQ3Matrix4x4* matrix, TQ3Point3D* result);
TQ3Vector3D* Q3Vector3D_Set(TQ3Vector3D* vector, float x, float y, float z);
TQ3Vector3D* Q3Vector3D_Scale(const TQ3Vector3D* vector, float scalar, TQ3Vector3D* result);
TQ3Vector3D* Q3Vector3D_Transform(const TQ3Vector3D* vector, const TQ3Matrix4x4* matrix, TQ3Vector3D* result);
TQ3Vector3D* Q3Vector3D_Normalize(const TQ3Vector3D* vector, TQ3Vector3D* result);

}  // namespace zm
